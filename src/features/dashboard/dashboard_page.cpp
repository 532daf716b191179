/*
 * Builds the dashboard page and fills it from a DashboardPageState. The constructor lays out a
 * scroll area with the header, a loading ring, a read-failure panel and a body holding the stat
 * grid, the trend chart card and the recent-violations card, then calls redraw() and load(). The
 * state's changed signal, the panel's failingChanged signal and session changes all lead to
 * redraw(), which refreshes the texts and shows either the ring or the body. StatGrid places its
 * cards by hand in a column count chosen from its width, mirrored for right-to-left.
 */
#include "features/dashboard/dashboard_page.h"

#include "core/widgets/failure_notice.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/fade_slide_in.h"
#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/section_header.h"
#include "core/widgets/widget_pieces.h"
#include "features/auth/session_controller.h"
#include "features/dashboard/cv_trend_chart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qc {

// One count: its icon on a tinted square, the value above the title.
class StatCard : public AppCard {
public:
    explicit StatCard(const CardData &data, QWidget *parent = nullptr) : AppCard(nullptr, 14, parent)
    {
        setObjectName(QStringLiteral("statCard"));
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *square = new QLabel(this);
        square->setFixedSize(44, 44);
        square->setAlignment(Qt::AlignCenter);
        // The pixmap is made at the device pixel ratio so the icon stays sharp on high-density
        // screens.
        square->setPixmap(iconPixmap(data.icon, data.color, 24, devicePixelRatioF()));
        // The square's tint is the card's own colour at 12% opacity, written as #AARRGGBB because
        // the colour carries alpha.
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;")
                                  .arg(withAlpha(data.color, 0.12).name(QColor::HexArgb)));
        row->addWidget(square, 0, Qt::AlignVCenter);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        // The two stretches centre the value and the title vertically whatever the card's height.
        col->addStretch(1);
        m_value = styledLabel(data.value, TextStyle::headlineMedium, this);
        m_value->setObjectName(QStringLiteral("statValue"));
        col->addWidget(m_value);
        m_title = plainTextLabel(data.label, TextStyle::bodySmall, this, true);
        m_title->setObjectName(QStringLiteral("statTitle"));
        // Limits the title to two lines' height plus 2 px, so a long label cannot push the card
        // taller than the grid's cell.
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
        col->addWidget(m_title);
        col->addStretch(1);
        row->addLayout(col, 1);
        body()->addLayout(row);
    }
    void setValue(const QString &value) { m_value->setText(value); }
    QString value() const { return m_value->text(); }
    QString title() const { return m_title->text(); }

private:
    QLabel *m_value = nullptr;
    QLabel *m_title = nullptr;
};

// ---- the grid ----

StatGrid::StatGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With height-for-width on, the enclosing layout asks heightForWidth for the grid's height at
    // the width it gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatGrid::setCards(const std::vector<CardData> &cards)
{
    // With the same card count only the texts change, so a refresh keeps the existing cards and
    // cells rather than recreating them.
    if (m_cards.size() == qsizetype(cards.size())) {
        for (size_t i = 0; i < cards.size(); ++i)
            m_cards[qsizetype(i)]->setValue(cards[i].value);
        return;
    }
    // A different count rebuilds everything; each new card gets a FadeSlideIn cell that is given
    // its position in the order.
    qDeleteAll(m_cells);
    m_cells.clear();
    m_cards.clear();
    int index = 0;
    for (const CardData &c : cards) {
        auto *card = new StatCard(c);
        m_cards << card;
        auto *cell = new FadeSlideIn(card, index++, this);
        m_cells << cell;
        // Children added to a parent that is already visible stay hidden until shown.
        cell->show();
    }
    // place() sets the new cells' geometry at once; updateGeometry tells the layout that the
    // height for a given width has changed.
    place();
    updateGeometry();
}

QSize StatGrid::cellSize(int width, int columns)
{
    // Gaps come off before the width is split, e.g. width 800 in 3 columns gives (800 − 28) / 3 =
    // 257 wide and int(257 / 2.2) = 116 high.
    const int w = std::max(1, (width - (columns - 1) * kGap) / columns);
    return QSize(w, int(w / 2.2));
}

int StatGrid::heightForWidth(int width) const
{
    // With no cells the height is 0, rather than the −1 gap the formula below would give.
    if (m_cells.isEmpty())
        return 0;
    const int columns = DashboardPageState::columnsFor(width);
    // Rounds up: 8 cards in 3 columns need 3 rows, so width 800 gives 3 × 116 + 2 × 14 = 376.
    const int rows = int((m_cells.size() + columns - 1) / columns);
    return rows * cellSize(width, columns).height() + (rows - 1) * kGap;
}

QSize StatGrid::sizeHint() const
{
    // The hint assumes a width of 800, since sizeHint gets no width to measure against.
    return QSize(800, heightForWidth(800));
}

void StatGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    // Keeps the minimum height equal to the rows at the current width; setting it only when it
    // differs avoids a relayout on every resize.
    const int wanted = heightForWidth(width());
    if (minimumHeight() != wanted)
        setMinimumHeight(wanted);
}

void StatGrid::place()
{
    const int columns = this->columns();
    const QSize cell = cellSize(width(), columns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int r = i / columns, c = i % columns;
        int x = c * (cell.width() + kGap);
        // Mirrors columns for right-to-left, e.g. column 0 of 257 px in an 800-px grid moves from
        // x 0 to 543, at the right edge.
        if (rtl)
            x = width() - x - cell.width();
        m_cells[i]->setGeometry(QRect(QPoint(x, r * (cell.height() + kGap)), cell));
    }
}

// ---- the page ----

DashboardPage::DashboardPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardPage"));
    // The state is a child of the page, so it is destroyed with the page and its load stops at the
    // next await.
    m_state = new DashboardPageState(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    // A resizable widget makes the content follow the viewport's width, so the grid's column count
    // follows the window.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(m_scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);

    // Header: greeting and date at the start, the refresh button at the end.
    auto *head = new QHBoxLayout;
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    // The greeting holds the user's name: cut with "…" when long, so the page never scrolls sideways.
    m_greeting = new ElidedLabel(QString(), content);
    setTextStyle(m_greeting, TextStyle::displayMedium);
    m_greeting->setObjectName(QStringLiteral("greeting"));
    lines->addWidget(m_greeting);
    m_date = styledLabel(QString(), TextStyle::bodyMedium, content);
    m_date->setObjectName(QStringLiteral("dateLine"));
    lines->addWidget(m_date);
    head->addLayout(lines, 1);
    m_refresh = new QPushButton(tintedIcon(QStringLiteral("refresh"), colors::primary), QString(), content);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setToolTip(QStringLiteral("به\u200cروزرسانی"));
    m_refresh->setFixedSize(44, 44);
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 22px; }"
                                            "QPushButton:hover { background: %2; }")
                                 .arg(withAlpha(colors::primary, 0.12).name(QColor::HexArgb),
                                      withAlpha(colors::primary, 0.20).name(QColor::HexArgb)));
    connect(m_refresh, &QPushButton::clicked, this, &DashboardPage::load);
    head->addWidget(m_refresh, 0, Qt::AlignTop);
    col->addLayout(head);

    m_ring = new ProgressRing(36, std::nullopt, content);
    m_ring->setObjectName(QStringLiteral("loadingRing"));
    col->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_failure = new ReadFailurePanel(content);
    // redraw also depends on the panel, because the ring stays hidden while a failure is shown.
    connect(m_failure, &ReadFailurePanel::failingChanged, this, &DashboardPage::redraw);
    col->addWidget(m_failure);

    m_body = new QWidget(content);
    m_body->setObjectName(QStringLiteral("dashboardBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    m_grid = new StatGrid(m_body);
    // The cards are built from the state's initial counts, so the grid has all its cells before
    // the first read returns.
    m_grid->setCards(DashboardPageState::cards(m_state->stats));
    body->addWidget(m_grid);

    body->addWidget(new SectionHeader(QStringLiteral("روند میانگین CV٪ ماهانه"), QString(), QStringLiteral("trending_up"),
                                      {}, m_body));
    auto *chartCard = new AppCard(nullptr, 14, m_body);
    chartCard->setObjectName(QStringLiteral("trendCard"));
    m_chart = new CvTrendChart(chartCard);
    chartCard->body()->addWidget(m_chart);
    // The chart and this empty state share one card; redraw shows exactly one of them.
    m_chartEmpty = new EmptyState(QStringLiteral("show_chart"), QStringLiteral("داده کافی برای محاسبه روند CV وجود ندارد"),
                                  nullptr, chartCard);
    m_chartEmpty->setObjectName(QStringLiteral("trendEmpty"));
    m_chartEmpty->setFixedHeight(CvTrendModel::kEmptyHeight);
    chartCard->body()->addWidget(m_chartEmpty);
    body->addWidget(chartCard);

    body->addWidget(new SectionHeader(QStringLiteral("آخرین هشدارها و نقض قوانین"), QString(),
                                      QStringLiteral("notifications"), {}, m_body));
    m_recentCard = new AppCard(nullptr, 14, m_body);
    m_recentCard->setObjectName(QStringLiteral("recentCard"));
    body->addWidget(m_recentCard);
    col->addWidget(m_body);
    col->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll);

    connect(m_state, &DashboardPageState::changed, this, &DashboardPage::redraw);
    // Without a registry there is no session to follow, and the greeting carries no name.
    if (AppRegistry::hasCurrent())
        connect(&AppRegistry::current().get<SessionController>(), &SessionController::changed, this,
                &DashboardPage::redraw);
    // The state starts with loading set, so this first redraw shows the ring and hides the body
    // until load() finishes.
    redraw();
    load();
}

void DashboardPage::load()
{
    // A failed reading keeps what was shown; after a failed first one, the page says what it
    // could not read where the counts would be, with a button to read again.
    startReadThroughPanel(m_failure, QStringLiteral("stats"), DashboardPageState::notReadText(),
                          [this] { return m_state->load(); });
}

void DashboardPage::redraw()
{
    std::optional<User> user;
    if (AppRegistry::hasCurrent())
        user = AppRegistry::current().get<SessionController>().user();
    m_greeting->setText(DashboardPageState::greeting(user));
    // The date is read again on each redraw, so a refresh after midnight shows the new day.
    m_date->setText(DashboardPageState::dateLine(JalaliUtils::nowMs()));
    const bool loading = m_state->loading;
    m_ring->setVisible(loading && !m_failure->failing());
    m_body->setVisible(!loading);
    // While loading, the grid, chart and list keep what they hold.
    if (loading)
        return;
    m_grid->setCards(DashboardPageState::cards(m_state->stats));
    CvTrendModel model(m_state->trend);
    // Emptiness must be read before the model is moved into the chart below.
    const bool empty = model.isEmpty();
    m_chart->setVisible(!empty);
    m_chartEmpty->setVisible(empty);
    m_chart->setModel(std::move(model));
    // The list is rebuilt on every redraw, including those caused only by a session change.
    rebuildRecent();
}

void DashboardPage::rebuildRecent()
{
    QVBoxLayout *list = m_recentCard->body();
    clearLayoutLater(list);
    // With no violations, the list shows one empty state instead.
    if (m_state->recent.empty()) {
        list->addWidget(new EmptyState(QStringLiteral("verified"),
                                       QStringLiteral("هشداری ثبت نشده — همه\u200cچیز تحت کنترل است"), nullptr,
                                       m_recentCard));
        return;
    }
    for (const sqlite::Row &row : m_state->recent) {
        auto *line = new QWidget(m_recentCard);
        line->setObjectName(QStringLiteral("violationRow"));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(10);
        // A reject gets the cancel icon in the error colour; any other verdict gets the warning
        // icon.
        const bool reject = row.value(QStringLiteral("verdict")).toString() == QLatin1String("reject");
        h->addWidget(iconLabel(reject ? QStringLiteral("cancel") : QStringLiteral("warning_amber"),
                               reject ? colors::error : colors::warning, 20, line));
        // Elided, so a long material or analyte name cannot widen the row past the card.
        auto *text = new ElidedLabel(DashboardPageState::violationText(row), line);
        text->setObjectName(QStringLiteral("violationText"));
        setTextStyle(text, TextStyle::bodyMedium);
        h->addWidget(text, 1);
        // created_at is read as milliseconds since the epoch and shown as a Jalali date.
        h->addWidget(styledLabel(JalaliUtils::formatDate(row.value(QStringLiteral("created_at")).toLongLong()),
                            TextStyle::bodySmall, line));
        list->addWidget(line);
    }
}

} // namespace qc
