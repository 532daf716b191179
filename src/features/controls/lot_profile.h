// The statistical profile of one analyte in one lot (one row of lot_profiles).
#pragma once

#include "features/controls/row_reader.h"

#include <QVariantMap>

#include <optional>

namespace qc {

struct LotProfile {
    qint64 id = 0;
    std::optional<double> mean;
    std::optional<double> sd;
    std::optional<double> target;
    bool isManual = false;

    static LotProfile fromMap(const QVariantMap &row);

    // Reads the rows of one statement straight into records, the columns found once.
    class Reader {
    public:
        explicit Reader(const sqlite::Statement &statement);
        LotProfile read() const;

    private:
        RowReader m_row;
    };
};

} // namespace qc
