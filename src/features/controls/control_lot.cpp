#include "features/controls/control_lot.h"

#include "features/controls/row_reader.h"

namespace qc {

ControlLot ControlLot::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "control_lots");
    ControlLot lot;
    lot.id = r.requiredInt("id");
    lot.lotNumber = r.requiredText("lot_number");
    lot.startDate = r.optionalInt("start_date");
    lot.expireDate = r.optionalInt("expire_date");
    lot.status = LotStatusX::fromDb(r.optionalText("status").value_or(QStringLiteral("building")));
    lot.createdAt = r.optionalInt("created_at");
    r.requiredInt("material_id");
    r.optionalInt("end_date");
    r.optionalInt("use_reference");
    return lot;
}

} // namespace qc
