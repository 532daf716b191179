// One lot of a control material (one row of control_lots).
#pragma once

#include "core/constants/lot_status.h"
#include "features/controls/row_reader.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qc {

struct ControlLot {
    qint64 id = 0;
    QString lotNumber;
    std::optional<qint64> startDate;
    std::optional<qint64> expireDate;
    LotStatus status = LotStatus::building;
    std::optional<qint64> createdAt;

    static ControlLot fromMap(const QVariantMap &row);

    // Reads the rows of one statement straight into records, the columns found once.
    class Reader {
    public:
        explicit Reader(const sqlite::Statement &statement);
        ControlLot read() const;

    private:
        RowReader m_row;
    };
};

} // namespace qc
