/*
 * Builds Entry records from rows of the entries table, either from a name-keyed map or from the
 * current row of a statement, through one shared readEntry so both paths apply the same strict
 * checks. Columns the struct does not keep are still checked for their storage class, so a
 * malformed row throws RecordTypeError instead of loading. A statement Reader keeps its own
 * verdict and recorder caches across rows, while map rows read without caches.
 */
#include "features/controls/entry.h"

#include "core/utils/text.h"

namespace qc {

namespace {

// Each enumerator is the index of its name in kColumns, so both lists must keep the same order.
enum Column { Id, Value, EnteredAt, IsRejected, Verdict, RecordedBy, CorrectiveAction, LotId, AnalyteId, OperatorId,
              DeviceId, Comment };
constexpr const char *kColumns[] = {"id",      "value",      "entered_at", "is_rejected", "verdict",   "recorded_by",
                                    "corrective_action", "lot_id", "analyte_id", "operator_id", "device_id", "comment"};

// Reads run in column order, and the first bad column throws, so no partly filled Entry is
// returned.
Entry readEntry(const RowReader &r, TextCache *verdicts, TextCache *recorders)
{
    Entry e;
    e.id = r.requiredInt(Id);
    e.value = r.requiredNumber(Value);
    e.enteredAt = r.requiredInt(EnteredAt);
    e.isRejected = r.flag(IsRejected);
    e.verdict = r.optionalText(Verdict, verdicts);
    e.recordedBy = r.optionalText(RecordedBy, recorders);
    e.correctiveAction = r.optionalText(CorrectiveAction);
    // lot_id and analyte_id must be non-NULL integers; operator_id and device_id may be NULL.
    r.checkInt(LotId, true);
    r.checkInt(AnalyteId, true);
    r.checkInt(OperatorId, false);
    r.checkInt(DeviceId, false);
    r.checkText(Comment);
    return e;
}

} // namespace

// Whitespace-only text counts as no action, so "  " gives false.
bool Entry::hasCorrectiveAction() const { return correctiveAction && !correctiveAction->trimmed().isEmpty(); }

QString Entry::correctiveActionLine() const
{
    // With no stored action the text after the prefix is empty rather than missing.
    return rtlLine(QStringLiteral("اقدام اصلاحی: ") + userSentence(correctiveAction.value_or(QString()).trimmed()));
}

Entry Entry::fromMap(const QVariantMap &row)
{
    return readEntry(RowReader(row, "entries", kColumns), nullptr, nullptr);
}

Entry::Reader::Reader(const sqlite::Statement &statement) : m_row(statement, "entries", kColumns) {}

// Reads whatever row the statement currently stands on; the caller steps the statement.
Entry Entry::Reader::read() { return readEntry(m_row, &m_verdicts, &m_recorders); }

} // namespace qc
