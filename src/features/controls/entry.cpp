#include "features/controls/entry.h"

#include "features/controls/row_reader.h"

namespace qc {

bool Entry::hasCorrectiveAction() const { return correctiveAction && !correctiveAction->trimmed().isEmpty(); }

Entry Entry::fromMap(const QVariantMap &row)
{
    const RowReader r(row, "entries");
    Entry e;
    e.id = r.requiredInt(QStringLiteral("id"));
    e.value = r.requiredNumber(QStringLiteral("value"));
    e.enteredAt = r.requiredInt(QStringLiteral("entered_at"));
    e.isRejected = r.flag(QStringLiteral("is_rejected"));
    e.verdict = r.optionalText(QStringLiteral("verdict"));
    e.recordedBy = r.optionalText(QStringLiteral("recorded_by"));
    e.correctiveAction = r.optionalText(QStringLiteral("corrective_action"));
    r.requiredInt(QStringLiteral("lot_id"));
    r.requiredInt(QStringLiteral("analyte_id"));
    r.optionalInt(QStringLiteral("operator_id"));
    r.optionalInt(QStringLiteral("device_id"));
    r.optionalText(QStringLiteral("comment"));
    return e;
}

} // namespace qc
