/*
 * Joins corrective-action text, keeps ticked suggestions in list order, and builds the recorder
 * list with its preselected name, each function reading only its arguments.
 */
#include "features/biochemistry/result_entry.h"

namespace qc {

QString composeAction(const QStringList &tickedSuggestions, const QString &freeText)
{
    QStringList parts = tickedSuggestions;
    const QString free = freeText.trimmed();
    if (!free.isEmpty())
        parts << free;
    return parts.join(QStringLiteral("؛ "));
}

QStringList tickedInOrder(const QStringList &suggestions, const QSet<QString> &ticked)
{
    QStringList out;
    // Walking the suggestions rather than the set fixes the order and drops ticked names that the
    // list lacks.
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
    // With no signed-in user and no active names, chosen stays empty.
    if (remembered && choice.names.contains(*remembered))
        choice.chosen = *remembered;
    else if (signedInName)
        choice.chosen = *signedInName;
    else if (!choice.names.isEmpty())
        choice.chosen = choice.names.front();
    return choice;
}

} // namespace qc
