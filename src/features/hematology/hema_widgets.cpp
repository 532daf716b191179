/*
 * Builds the shared pieces of the CBC worksheet tabs as AppCards. The info and advice cards use
 * the info colour at two strengths. The advice card turns a HemaAdvice into a title, the analysis
 * and one chevron row per action. The history card lists saved rows, marks the one being edited,
 * and passes load and delete clicks back through the caller's callbacks, by row or by id. Shown
 * texts go through persianSentence or rtlLine first.
 */
#include "features/hematology/hema_widgets.h"

#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/widget_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc {

namespace {

// fill and border are alpha fractions of the info colour: the info card uses 0.12 and 0.35, and
// the advice card uses the lighter 0.06 and 0.25.
AppCard *tinted(qreal fill, qreal border, QWidget *parent)
{
    auto *card = new AppCard(nullptr, 16, parent);
    card->setColor(withAlpha(colors::info, fill));
    card->setBorderColor(withAlpha(colors::info, border));
    return card;
}

// An icon followed by a widget that takes the rest of the row.
QHBoxLayout *iconRow(const QString &icon, const QColor &color, QWidget *content, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // The icon is aligned to the top, so it stays beside the first line when the content wraps
    // onto several lines.
    row->addWidget(iconLabel(icon, color, 22, parent), 0, Qt::AlignTop);
    row->addWidget(content, 1);
    return row;
}

} // namespace

StatusBadge *resultBadge(bool pass, const QString &passText, const QString &failText, QWidget *parent)
{
    auto *badge = pass ? new StatusBadge(passText, colors::success, QStringLiteral("check_circle"), parent)
                       : new StatusBadge(failText, colors::error, QStringLiteral("cancel"), parent);
    // The object name is the same for a pass and a fail, so the badge can be found by name
    // whatever its text or colour.
    badge->setObjectName(QStringLiteral("resultBadge"));
    return badge;
}

AppCard *infoCard(const QString &content, QWidget *parent)
{
    AppCard *card = tinted(0.12, 0.35, parent);
    card->setObjectName(QStringLiteral("infoCard"));
    auto *label = plainTextLabel(persianSentence(content), TextStyle::bodyMedium, card, true);
    label->setObjectName(QStringLiteral("explanation"));
    card->body()->addLayout(iconRow(QStringLiteral("info"), colors::info, label, card));
    return card;
}

AppCard *adviceCard(const HemaAdvice &advice, QWidget *parent)
{
    // An empty analysis gives no card at all, so callers must check for nullptr before adding the
    // result to a layout.
    if (advice.analysis.isEmpty())
        return nullptr;
    AppCard *card = tinted(0.06, 0.25, parent);
    card->setObjectName(QStringLiteral("adviceCard"));
    card->body()->setSpacing(10);
    auto *title = plainTextLabel(QStringLiteral("تحلیل و توصیه\u200cهای بهبود"), TextStyle::titleMedium, card, true);
    card->body()->addLayout(iconRow(QStringLiteral("lightbulb"), colors::info, title, card));
    auto *analysis = plainTextLabel(persianSentence(advice.analysis), TextStyle::bodyMedium, card, true);
    analysis->setObjectName(QStringLiteral("analysis"));
    card->body()->addWidget(analysis);
    // Adds one row per action, in the order of advice.actions; with no actions the card holds only
    // the title and the analysis.
    for (const QString &action : advice.actions) {
        auto *line = plainTextLabel(persianSentence(action), TextStyle::bodyMedium, card, true);
        line->setObjectName(QStringLiteral("action"));
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(iconLabel(QStringLiteral("chevron_left"), colors::info, 20, card), 0, Qt::AlignTop);
        row->addWidget(line, 1);
        card->body()->addLayout(row);
    }
    return card;
}

QString historyLabel(const HemaWorksheetRow &row)
{
    // The creation time wins when it is set. Otherwise the title is used, and with neither the
    // label is an empty string.
    if (row.createdAt)
        return rtlLine(JalaliUtils::formatDateTime(*row.createdAt));
    return row.title.value_or(QString());
}

AppCard *historySection(std::optional<qint64> editingId, const std::function<void(qint64)> &onDelete,
                        const std::function<void(const HemaWorksheetRow &)> &onLoad,
                        const std::vector<HemaWorksheetRow> &rows, QWidget *parent)
{
    const AppTheme &theme = AppTheme::current();
    auto *card = new AppCard(nullptr, 16, parent);
    card->setObjectName(QStringLiteral("historyCard"));
    card->body()->setSpacing(8);
    auto *title = plainTextLabel(QStringLiteral("سوابق ذخیره\u200cشده"), TextStyle::titleMedium, card, true);
    card->body()->addLayout(iconRow(QStringLiteral("history"), theme.icon(), title, card));
    // With no rows the card still shows its title, plus a note that nothing is saved, and returns
    // before the loop.
    if (rows.empty()) {
        auto *none = plainTextLabel(QStringLiteral("سابقه\u200cای ثبت نشده."), TextStyle::bodySmall, card, true);
        none->setObjectName(QStringLiteral("historyEmpty"));
        card->body()->addWidget(none);
        return card;
    }
    for (const HemaWorksheetRow &row : rows) {
        // A row counts as the edited one only when editingId is set and equals the row's id.
        const bool editing = editingId && *editingId == row.id;
        auto *line = new QFrame(card);
        line->setObjectName(QStringLiteral("historyRow"));
        // rowId is the property that ScrollKeeper::keepingRow in the worksheet tab searches for,
        // to keep the acted-on row in place.
        line->setProperty("rowId", row.id);
        line->setProperty("editing", editing);
        if (editing) {
            // The style sheet is scoped to the frame's object name, so the highlight does not
            // spread to the labels and buttons inside it.
            line->setStyleSheet(QStringLiteral("QFrame#historyRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                    .arg(withAlpha(colors::primary, 0.10).name(QColor::HexArgb), colors::primary.name()));
        }
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(10, 4, 10, 4);
        h->setSpacing(10);
        h->addWidget(iconLabel(QStringLiteral("description"), editing ? colors::primary : theme.icon(), 20, line));
        auto *label = plainTextLabel(historyLabel(row), TextStyle::bodyMedium, line, true);
        label->setObjectName(QStringLiteral("historyLabel"));
        // Labels do not wrap, so each time stays on one line. The stretch added after them pushes
        // the buttons to the far end of the row.
        label->setWordWrap(false);
        h->addWidget(label);
        if (editing) {
            auto *mark = plainTextLabel(QStringLiteral("در حال ویرایش"), TextStyle::bodySmall, line, true);
            mark->setObjectName(QStringLiteral("editingMark"));
            mark->setWordWrap(false);
            mark->setStyleSheet(QStringLiteral("color: %1;").arg(colors::primary.name()));
            h->addWidget(mark);
        }
        h->addStretch(1);
        QPushButton *load = flatIconButton(QStringLiteral("edit"), theme.icon(), QStringLiteral("بارگذاری برای ویرایش"), line);
        load->setObjectName(QStringLiteral("loadRowButton"));
        load->setAccessibleName(load->toolTip());
        // The whole row is captured by value, so onLoad gets the row as it was when this card was
        // built. The frame is the connection's context, so the connection ends when the card is
        // rebuilt.
        QObject::connect(load, &QPushButton::clicked, line, [onLoad, row] { onLoad(row); });
        h->addWidget(load);
        QPushButton *remove = flatIconButton(QStringLiteral("delete"), colors::error, QStringLiteral("حذف"), line);
        remove->setObjectName(QStringLiteral("deleteRowButton"));
        remove->setAccessibleName(remove->toolTip());
        // Delete needs only the id, which is captured on its own.
        QObject::connect(remove, &QPushButton::clicked, line, [onDelete, id = row.id] { onDelete(id); });
        h->addWidget(remove);
        card->body()->addWidget(line);
    }
    return card;
}

} // namespace qc
