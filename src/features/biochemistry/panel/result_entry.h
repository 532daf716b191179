// The rules of entering one control result that need no screen: who may be chosen as recorder,
// and how a corrective-action text is joined from ticked suggestions and free text.
#pragma once

#include "core/utils/westgard.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qc {

// The answer of the violation confirmation dialog; cancelling gives none.
struct ViolationDecision {
    bool rejected = false; // the user did not confirm the value
    QString action;        // joined corrective-action text; may be empty when confirmed
};

// The ticked suggestions in the order of the suggestion list (not the order of ticking),
// followed by the trimmed free text when it is not empty, joined by the Arabic semicolon and a blank.
QString composeAction(const QStringList &tickedSuggestions, const QString &freeText);

// The suggestions that the ticked set contains, in the order of the suggestions.
QStringList tickedInOrder(const QStringList &suggestions, const QSet<QString> &ticked);

struct RecorderChoice {
    QStringList names;             // the signed-in user's name first, then the active users, each once
    std::optional<QString> chosen; // none only when the list is empty
};

// The recorder list and the preselected name: the remembered name when it is offered, else the
// signed-in user's name, else (nobody signed in) the first name.
RecorderChoice chooseRecorders(const std::optional<QString> &signedInName, const QStringList &activeNames,
                               const std::optional<QString> &remembered);

// The message shown after a value that went through the confirmation dialog has been stored.
struct OutcomeMessage {
    QString text;
    QColor color;
};

// decision: the dialog's answer (none when the value had no hit and no dialog was shown);
// stored: the result of the stored entry itself, looked up by its id in the series returned after
// storing (none when that entry is not in it).
std::optional<OutcomeMessage> outcomeMessage(const std::optional<ViolationDecision> &decision,
                                             const std::optional<WestgardResult> &stored);

} // namespace qc
