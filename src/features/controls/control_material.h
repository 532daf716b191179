// A control material of the biochemistry section (one row of control_materials).
#pragma once

#include "features/controls/row_reader.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qc {

struct ControlMaterial {
    qint64 id = 0;
    QString name;
    std::optional<QString> company;
    std::optional<QString> level;
    bool isPinned = false;

    static ControlMaterial fromMap(const QVariantMap &row);

    // Reads the rows of one statement straight into records, the columns found once.
    class Reader {
    public:
        explicit Reader(const sqlite::Statement &statement);
        ControlMaterial read() const;

    private:
        RowReader m_row;
    };
};

} // namespace qc
