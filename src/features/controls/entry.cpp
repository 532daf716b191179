#include "features/controls/entry.h"

#include "features/controls/row_reader.h"

namespace qc {

bool Entry::hasCorrectiveAction() const { return correctiveAction && !correctiveAction->trimmed().isEmpty(); }

Entry Entry::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "entries");
    Entry e;
    e.id = r.requiredInt("id");
    e.value = r.requiredNumber("value");
    e.enteredAt = r.requiredInt("entered_at");
    e.isRejected = r.flag("is_rejected");
    e.verdict = r.optionalText("verdict");
    e.recordedBy = r.optionalText("recorded_by");
    e.correctiveAction = r.optionalText("corrective_action");
    r.requiredInt("lot_id");
    r.requiredInt("analyte_id");
    r.optionalInt("operator_id");
    r.optionalInt("device_id");
    r.optionalText("comment");
    return e;
}

} // namespace qc
