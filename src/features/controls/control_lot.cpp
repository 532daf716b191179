#include "features/controls/control_lot.h"

#include "features/controls/row_reader.h"

namespace qc {

ControlLot ControlLot::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "control_lots");
    ControlLot lot;
    lot.id = r.requiredInt(QStringLiteral("id"));
    lot.lotNumber = r.requiredText(QStringLiteral("lot_number"));
    lot.startDate = r.optionalInt(QStringLiteral("start_date"));
    lot.expireDate = r.optionalInt(QStringLiteral("expire_date"));
    lot.status = LotStatusX::fromDb(r.optionalText(QStringLiteral("status")).value_or(QStringLiteral("building")));
    lot.createdAt = r.optionalInt(QStringLiteral("created_at"));
    r.requiredInt(QStringLiteral("material_id"));
    r.optionalInt(QStringLiteral("end_date"));
    r.optionalInt(QStringLiteral("use_reference"));
    return lot;
}

} // namespace qc
