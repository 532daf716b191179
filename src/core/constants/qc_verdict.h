// Quality-control verdicts: one vocabulary for memory, the database and the screen.
#pragma once

#include <QString>
#include <QStringList>

namespace qc {

// Ordered by severity: a higher value is a worse verdict (callers compare with < and >).
enum class QcVerdict { accept = 0, warning = 1, reject = 2 };

namespace QcVerdictX {

// Stored name: "accept", "warning" or "reject".
QString name(QcVerdict v);
// Persian label shown on screen and on paper.
QString label(QcVerdict v);
// The verdict with exactly this stored name (case-sensitive); accept for any other text.
QcVerdict fromName(const QString &text);
// The distinct labels of the rules, in order of their first code ("1:3s", "R:4s").
QStringList ruleLabels(const QStringList &ruleCodes);
// The label, and for warning/reject the distinct rule labels in parentheses:
// "مردود (1:3s، R:4s)". Accept is always its label alone.
QString labelWithRules(QcVerdict v, const QStringList &ruleCodes);
// labelWithRules as a badge or a line shows it: the rules read from the right, each one whole.
QString shownLabelWithRules(QcVerdict v, const QStringList &ruleCodes);

// A result its own tool holds not valid (too few values for it, no line to judge): that is its
// verdict wherever it is shown, listed or printed, in place of a pass or a fail.
QString notValidLabel();
// The label with the tool's reason: "نتیجه معتبر نیست — {reason}" (the label alone without one).
QString notValidWithReason(const QString &reason);

} // namespace QcVerdictX
} // namespace qc
