/*
 * Turns verdicts into stored names and Persian labels and back, and builds labels followed by the
 * distinct labels of Westgard rule codes. Unknown names and values outside the enumeration fall
 * back to accept.
 */
#include "core/constants/qc_verdict.h"

#include "core/constants/westgard_rules.h"
#include "core/utils/text.h"

namespace qc::QcVerdictX {

QString name(QcVerdict v)
{
    switch (v) {
    case QcVerdict::accept: return QStringLiteral("accept");
    case QcVerdict::warning: return QStringLiteral("warning");
    case QcVerdict::reject: return QStringLiteral("reject");
    }
    return QStringLiteral("accept");
}

QString label(QcVerdict v)
{
    switch (v) {
    case QcVerdict::accept: return QStringLiteral("قابل قبول");
    case QcVerdict::warning: return QStringLiteral("هشدار");
    case QcVerdict::reject: return QStringLiteral("مردود");
    }
    return QStringLiteral("قابل قبول");
}

QcVerdict fromName(const QString &text)
{
    for (QcVerdict v : {QcVerdict::accept, QcVerdict::warning, QcVerdict::reject}) {
        if (text == name(v))
            return v;
    }
    return QcVerdict::accept;
}

// Codes are compared after conversion, so "1_3s" and "1:3s" give one "1:3s"; labels keep the order
// of their first code.
QStringList ruleLabels(const QStringList &ruleCodes)
{
    QStringList shown;
    for (const QString &code : ruleCodes) {
        const QString display = westgardRuleLabel(code);
        if (!shown.contains(display))
            shown.append(display);
    }
    return shown;
}

namespace {
QString withRules(QcVerdict v, const QStringList &ruleCodes, bool isolated)
{
    const QStringList shown = ruleLabels(ruleCodes);
    // Accept, or a verdict with no rule codes, is its label alone.
    if (v == QcVerdict::accept || shown.isEmpty())
        return label(v);
    // isolated chooses listedParts for the rule list; otherwise the labels are joined with a
    // Persian comma.
    return label(v) + QStringLiteral(" (") + (isolated ? listedParts(shown) : shown.join(QStringLiteral("، "))) + QLatin1Char(')');
}
} // namespace

QString labelWithRules(QcVerdict v, const QStringList &ruleCodes) { return withRules(v, ruleCodes, false); }

QString notValidLabel()
{
    return QStringLiteral("نتیجه معتبر نیست");
}

QString notValidWithReason(const QString &reason)
{
    // A reason of only spaces counts as none and gives the label alone.
    const QString why = reason.trimmed();
    return why.isEmpty() ? notValidLabel() : notValidLabel() + QStringLiteral(" — ") + why;
}

QString shownLabelWithRules(QcVerdict v, const QStringList &ruleCodes) { return withRules(v, ruleCodes, true); }

} // namespace qc::QcVerdictX
