// An analyte measured on a control material (one row of analytes).
#pragma once

#include "features/controls/row_reader.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qc {

struct Analyte {
    qint64 id = 0;
    QString name;
    std::optional<QString> unit;
    // Total allowable error and acceptable CV, both in percent.
    std::optional<double> tea;
    std::optional<double> acceptableCv;

    static Analyte fromMap(const QVariantMap &row);

    // Reads the rows of one statement straight into records, the columns found once.
    class Reader {
    public:
        explicit Reader(const sqlite::Statement &statement);
        Analyte read() const;

    private:
        RowReader m_row;
    };
};

} // namespace qc
