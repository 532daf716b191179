// Pieces of the CBC worksheet tabs: the pass/fail badge, the tinted information card, the
// advice card and the history card.
#pragma once

#include "features/hematology/hema_recommendations.h"
#include "features/hematology/hema_worksheet_row.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;
class QWidget;

namespace qc {

class AppCard;
class StatusBadge;

// Green with a check for a pass, red with a cross for a fail.
StatusBadge *resultBadge(bool pass, const QString &passText = QStringLiteral("قبول"),
                         const QString &failText = QStringLiteral("مردود"), QWidget *parent = nullptr);

// A card tinted with the neutral blue, an information icon and the text.
AppCard *infoCard(const QString &text, QWidget *parent);

// The advice: a lighter blue card with a light bulb, the analysis and one line per action.
// nullptr when the analysis is empty.
AppCard *adviceCard(const HemaAdvice &advice, QWidget *parent);

// The saved sheets of a tab, newest first; the edited one is framed and marked.
AppCard *historySection(std::optional<qint64> editingId, const std::function<void(qint64)> &onDelete,
                        const std::function<void(const HemaWorksheetRow &)> &onLoad,
                        const std::vector<HemaWorksheetRow> &rows, QWidget *parent);

// The label of a history row: its creation time (read right to left), else its title, else "".
QString historyLabel(const HemaWorksheetRow &row);

} // namespace qc
