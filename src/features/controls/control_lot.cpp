/*
 * Turns one row of control_lots into a ControlLot, from either a QVariantMap or a stepped
 * statement. Both paths share readLot over a RowReader built on the same column list. The lot's
 * status text becomes a LotStatus, and a missing status reads as building.
 */
#include "features/controls/control_lot.h"

namespace qc {

namespace {

// Enumerator order must match kColumns, because each enumerator is the index of its column.
enum Column { Id, LotNumber, StartDate, ExpireDate, Status, CreatedAt, MaterialId, EndDate, UseReference };
constexpr const char *kColumns[] = {"id",         "lot_number",  "start_date", "expire_date",  "status",
                                    "created_at", "material_id", "end_date",   "use_reference"};

ControlLot readLot(const RowReader &r)
{
    ControlLot lot;
    lot.id = r.requiredInt(Id);
    lot.lotNumber = r.requiredText(LotNumber);
    lot.startDate = r.optionalInt(StartDate);
    lot.expireDate = r.optionalInt(ExpireDate);
    // A NULL status is replaced by the text "building" before LotStatusX::fromDb converts it.
    lot.status = LotStatusX::fromDb(r.optionalText(Status).value_or(QStringLiteral("building")));
    lot.createdAt = r.optionalInt(CreatedAt);
    // material_id, end_date and use_reference are checked but not stored in the record.
    r.checkInt(MaterialId, true);
    r.checkInt(EndDate, false);
    r.checkInt(UseReference, false);
    return lot;
}

} // namespace

ControlLot ControlLot::fromMap(const QVariantMap &row) { return readLot(RowReader(row, "control_lots", kColumns)); }

ControlLot::Reader::Reader(const sqlite::Statement &statement) : m_row(statement, "control_lots", kColumns) {}

ControlLot ControlLot::Reader::read() const { return readLot(m_row); }

} // namespace qc
