/*
 * Builds the corrective-action page inside a scroll area: a header, a loading ring, a read-failure
 * panel, and a body with the open violations and the action history. CapaPageState holds the rows;
 * its changed signal and the failure panel's failingChanged both call redraw, which shows the ring
 * while loading and otherwise rebuilds the open-violation title, the batch-built card list and the
 * history card. Each violation card's resolve button runs the state's resolve while the scroll
 * keeper holds that card's place, and the state reloads and emits changed afterwards.
 */
#include "features/capa/capa_page.h"

#include "core/widgets/failure_notice.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/fade_slide_in.h"
#include "core/widgets/growing_list.h"
#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/section_header.h"
#include "core/widgets/widget_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qc {

namespace {

void clear(QVBoxLayout *layout)
{
    clearLayoutLater(layout);
}

// An empty icon name leaves the icon out, as the history heading does. The title is moved into the
// row and takes all spare width through stretch 1.
QWidget *headingRow(const QString &icon, const QColor &color, QLabel *title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    if (!icon.isEmpty())
        h->addWidget(iconLabel(icon, color, 24, row));
    title->setParent(row);
    h->addWidget(title, 1);
    return row;
}

// Open violations made at a time: a little more than a tall window shows.
constexpr int kOpenBatch = 12;

// One entry of the action history with the divider under it, painted (no style sheet per row).
class ActionEntry : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws only a one-pixel divider along the bottom edge; the half-pixel offset puts the line
    // inside the widget's last pixel row.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(AppTheme::current().divider(), 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
};

} // namespace

CapaPage::CapaPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CapaPage"));
    // The state is given this page as its view, so resolve can parent its dialog and snack bar to
    // it.
    m_state = new CapaPageState(this);
    m_state->view = this;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("capaScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The keeper is found again through ScrollKeeper::of in redraw and ScrollKeeper::keepingRow in
    // the resolve handler.
    new ScrollKeeper(m_scroll);
    auto *content = new QWidget(m_scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    col->addWidget(new SectionHeader(QStringLiteral("اقدامات اصلاحی (CAPA)"),
                                     QStringLiteral("رسیدگی به نقض\u200cهای وستگارد و ثبت اقدام"), QStringLiteral("build"),
                                     {}, content));
    m_ring = new ProgressRing(36, std::nullopt, content);
    m_ring->setObjectName(QStringLiteral("loadingRing"));
    col->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_failure = new ReadFailurePanel(content);
    // The ring is hidden while a failure is shown, so a change in failing must redraw.
    connect(m_failure, &ReadFailurePanel::failingChanged, this, &CapaPage::redraw);
    col->addWidget(m_failure);

    m_body = new QWidget(content);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    m_openTitle = styledLabel(QString(), TextStyle::titleLarge, nullptr);
    m_openTitle->setObjectName(QStringLiteral("openTitle"));
    body->addWidget(headingRow(QStringLiteral("pending_actions"), colors::warning, m_openTitle, m_body));
    // Open cards are made in batches of kOpenBatch, not all at once, since the list can be long.
    m_openList = new GrowingList(10, m_body, kOpenBatch);
    m_openList->setObjectName(QStringLiteral("openList"));
    body->addWidget(m_openList);
    // Shown in place of the list when there are no open violations; redraw toggles the two.
    auto *emptyCard = new AppCard(nullptr, 18, m_body);
    emptyCard->setObjectName(QStringLiteral("openEmpty"));
    emptyCard->body()->addWidget(new EmptyState(QStringLiteral("verified"), QStringLiteral("نقض حل\u200cنشده\u200cای وجود ندارد"),
                                                nullptr, emptyCard));
    m_openEmpty = emptyCard;
    body->addWidget(m_openEmpty);
    body->addSpacing(14);
    body->addWidget(headingRow(QString(), QColor(), styledLabel(QStringLiteral("تاریخچه اقدامات اصلاحی"), TextStyle::titleLarge, nullptr),
                               m_body));
    auto *actionsCard = new AppCard(nullptr, 14, m_body);
    actionsCard->setObjectName(QStringLiteral("actionsCard"));
    m_actionsBody = actionsCard->body();
    m_actionsBody->setSpacing(6);
    body->addWidget(actionsCard);
    col->addWidget(m_body);
    col->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll);

    // Connected before the first redraw, so a read that finishes later repaints the page.
    connect(m_state, &CapaPageState::changed, this, &CapaPage::redraw);
    redraw();
    // A failed first reading says what it could not read where the lists would be, with a
    // button to read again.
    startReadThroughPanel(m_failure, QStringLiteral("lists"), CapaPageState::notReadText(),
                          [this] { return m_state->load(); });
}

// While loading, only the ring can show (and not during a failure) and the body stays hidden;
// otherwise both lists are rebuilt from the state's current rows.
void CapaPage::redraw()
{
    const bool loading = m_state->loading;
    m_ring->setVisible(loading && !m_failure->failing());
    m_body->setVisible(!loading);
    if (loading)
        return;
    // The scroll keeper brings the position back as the content grows again; the list builds far
    // enough down for it first.
    const int scroll = ScrollKeeper::of(m_scroll) ? ScrollKeeper::of(m_scroll)->kept()
                                                              : m_scroll->verticalScrollBar()->value();
    const sqlite::Rows &open = m_state->open;
    m_openTitle->setText(QStringLiteral("نقض\u200cهای در انتظار رسیدگی (") + QString::number(open.size()) +
                         QStringLiteral(")"));
    m_openEmpty->setVisible(open.empty());
    m_openList->setVisible(!open.empty());
    // The factory reads m_state->open when each card is built instead of copying the rows, so
    // batches built later use the rows held then.
    m_openList->setRows(int(open.size()), [this](int i, QWidget *parent) {
        return violationCard(m_state->open.at(size_t(i)), parent);
    }, m_scroll);
    // Builds enough cards to reach the kept position at about 80 pixels per card: a scroll of 800
    // builds 12 + 10 = 22 cards. With no rows it builds none.
    m_openList->buildUpTo(int(open.size()) > 0 ? kOpenBatch + scroll / 80 : 0);

    // The history is emptied and refilled on every redraw, unlike the open list, which is handed
    // its rows.
    clear(m_actionsBody);
    if (m_state->actions.empty()) {
        m_actionsBody->addWidget(new EmptyState(QStringLiteral("inbox"), QStringLiteral("هنوز اقدامی ثبت نشده"), nullptr,
                                                m_actionsBody->parentWidget()));
    } else {
        for (const sqlite::Row &row : m_state->actions) {
            m_actionsBody->addWidget(actionEntry(row, m_actionsBody->parentWidget()));
        }
    }
}

// The card shows a cancel icon in the error color for a reject verdict and a warning icon
// otherwise, the elided material and analyte title, the detail line and the resolve button.
QWidget *CapaPage::violationCard(const sqlite::Row &row, QWidget *parent)
{
    auto *card = new AppCard(nullptr, 14);
    card->setObjectName(QStringLiteral("openViolation"));
    auto *h = new QHBoxLayout;
    h->setSpacing(12);
    const bool reject = row.value(QStringLiteral("verdict")).toString() == QLatin1String("reject");
    h->addWidget(iconLabel(reject ? QStringLiteral("cancel") : QStringLiteral("warning_amber"),
                           reject ? colors::error : colors::warning, 28, card));
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *title = new ElidedLabel(rtlLine(nameSpan(row.value(QStringLiteral("material_name")).toString()) +
                                          QStringLiteral(" - ") + nameSpan(row.value(QStringLiteral("analyte_name")).toString())),
                                  card);
    setTextStyle(title, TextStyle::titleMedium);
    title->setObjectName(QStringLiteral("violationTitle"));
    text->addWidget(title);
    auto *detail = plainTextLabel(CapaPageState::violationDetail(row), TextStyle::bodySmall, card, true);
    detail->setObjectName(QStringLiteral("violationDetail"));
    text->addWidget(detail);
    h->addLayout(text, 1);
    auto *button = new QPushButton(tintedIcon(QStringLiteral("check"), Qt::white), QStringLiteral("رسیدگی"), card);
    button->setObjectName(QStringLiteral("resolveButton"));
    // The same id is set as the row's property and given to the keeper, which finds the card again
    // by it.
    const QVariant id = row.value(QStringLiteral("id"));
    // The card acted on stays where it is on the screen; once resolved, the card after it takes
    // its place.
    connect(button, &QPushButton::clicked, this, [this, row, id] {
        // The object name and property name given here must match those set on the entrance below,
        // or the keeper cannot find the card acted on.
        startDetached(ScrollKeeper::keepingRow(m_scroll, QStringLiteral("violationRow"), "violationId", id,
                                               [this, row] { return m_state->resolve(row); }));
    });
    h->addWidget(button, 0, Qt::AlignVCenter);
    card->body()->addLayout(h);
    // The returned row is this wrapper, not the card, so the name and id that the keeper searches
    // for go on it.
    auto *entrance = new FadeSlideIn(card, 0, parent);
    entrance->setObjectName(QStringLiteral("violationRow"));
    entrance->setProperty("violationId", id);
    return entrance;
}

// A history row: success icon, elided title and Jalali creation date on the first line, the
// wrapped detail paragraph below.
QWidget *CapaPage::actionEntry(const sqlite::Row &row, QWidget *parent)
{
    auto *entry = new ActionEntry(parent);
    entry->setObjectName(QStringLiteral("actionEntry"));
    auto *col = new QVBoxLayout(entry);
    col->setContentsMargins(0, 4, 0, 8);
    col->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(iconLabel(QStringLiteral("check_circle"), colors::success, 18, entry));
    auto *title = new ElidedLabel(CapaPageState::actionTitle(row), entry);
    setTextStyle(title, TextStyle::bodyMedium);
    title->setObjectName(QStringLiteral("actionTitle"));
    first->addWidget(title, 1);
    first->addWidget(styledLabel(JalaliUtils::formatDate(row.value(QStringLiteral("created_at")).toLongLong()),
                                 TextStyle::bodySmall, entry));
    col->addLayout(first);
    auto *detail = new ParagraphLabel(CapaPageState::actionDetail(row), entry);
    setTextStyle(detail, TextStyle::bodySmall);
    detail->setObjectName(QStringLiteral("actionDetail"));
    // The 26 pixels are the 18-pixel icon plus the first line's 8-pixel spacing, so the detail
    // starts under the title.
    auto *second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->addSpacing(26); // under the text, past the icon
    second->addWidget(detail, 1);
    col->addLayout(second);
    return entry;
}

} // namespace qc
