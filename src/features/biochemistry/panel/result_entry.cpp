/*
 * Holds the rules of entering one control result that need no screen: how a corrective-action text
 * is joined, how ticked suggestions keep list order, who is offered and preselected as recorder,
 * and which message follows a stored value that passed the confirmation dialog.
 */
#include "features/biochemistry/panel/result_entry.h"

#include "core/theme/app_theme.h"

namespace qc {

QString composeAction(const QStringList &tickedSuggestions, const QString &freeText)
{
    QStringList parts = tickedSuggestions;
    const QString free = freeText.trimmed();
    if (!free.isEmpty())
        parts << free;
    // Example: ticked {a, b} with free text "  c " gives "a؛ b؛ c"; blank free text gives "a؛ b",
    // and nothing ticked or typed gives an empty string.
    return parts.join(QStringLiteral("؛ "));
}

QStringList tickedInOrder(const QStringList &suggestions, const QSet<QString> &ticked)
{
    QStringList out;
    for (const QString &s : suggestions)
        if (ticked.contains(s))
            out << s;
    return out;
}

RecorderChoice chooseRecorders(const std::optional<QString> &signedInName, const QStringList &activeNames,
                               const std::optional<QString> &remembered)
{
    RecorderChoice choice;
    auto add = [&](const QString &name) {
        if (!choice.names.contains(name))
            choice.names << name;
    };
    if (signedInName)
        add(*signedInName);
    for (const QString &n : activeNames)
        add(n);
    // A remembered name that is no longer offered is ignored, so the choice falls back to the
    // signed-in name, then to the first name.
    if (remembered && choice.names.contains(*remembered))
        choice.chosen = *remembered;
    else if (signedInName)
        choice.chosen = *signedInName;
    else if (!choice.names.isEmpty())
        choice.chosen = choice.names.front();
    return choice;
}

std::optional<OutcomeMessage> outcomeMessage(const std::optional<ViolationDecision> &decision,
                                             const std::optional<WestgardResult> &stored)
{
    if (!decision)
        return std::nullopt;
    // A rejection gets its fixed grey message whatever was stored, so it is tested before stored
    // is needed.
    if (decision->rejected)
        return OutcomeMessage{QStringLiteral("نتیجه ثبت شد ولی تأیید نشد: فقط در نمودار نمایش داده می\u200cشود و در "
                                             "محاسبات شرکت نمی\u200cکند. اقدام اصلاحی ثبت شد."),
                              colors::blueGrey};
    if (!stored)
        return std::nullopt;
    const bool reject = stored->verdict == QcVerdict::reject;
    QString text = QStringLiteral("نتیجه با تأیید شما ثبت شد: ") + stored->label();
    // Only a reject stored without an action asks for one; a warning verdict keeps the plain text
    // in the warning color.
    if (reject && decision->action.trimmed().isEmpty())
        text += QStringLiteral(" — اقدام اصلاحی را در پنل «قوانین نقض\u200cشده» ثبت کنید.");
    return OutcomeMessage{text, reject ? colors::error : colors::warning};
}

} // namespace qc
