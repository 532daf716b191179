/*
 * Shows one analyte of one control lot as a column of cards: a form for a new value, a profile
 * notice and statistics tiles, a Levey-Jennings chart, a violations card with a corrective-action
 * panel, and the list of recorded entries. All data lives in an AnalyteDetailState that the widget
 * creates as its child. The state's signals drive the refresh methods, and buttons start state
 * coroutines through startDetached. rebuildCards compares text signatures so that the top and
 * violations cards are rebuilt only when their content changes; otherwise values are updated in
 * place. Row actions and corrective-action saves go through ScrollKeeper so the part acted on
 * keeps its place on screen while the panel reloads.
 */
#include "features/biochemistry/panel/analyte_detail_panel.h"

#include "core/widgets/combo_box.h"
#include "core/widgets/reread_when_gone.h"
#include "core/constants/westgard_rules.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icons.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/widget_pieces.h"
#include "features/biochemistry/panel/corrective_action_fields.h"
#include "features/biochemistry/panel/entry_list_view.h"
#include "features/biochemistry/chart/lj_chart.h"
#include "features/biochemistry/chart/lj_chart_model.h"

#include <QAction>
#include <QComboBox>
#include <QEasingCurve>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace qc {

namespace {

// Spacing between cards, used by the content column and by the top and bottom card containers.
constexpr int kGap = 12;


// A flat button with a primary-tinted icon. It is marked with the dynamic property variant=text
// and shows a pointing-hand cursor.
QPushButton *textButton(const QString &text, const QString &icon, QWidget *parent)
{
    auto *b = new QPushButton(tintedIcon(icon, colors::primary), text, parent);
    b->setProperty("variant", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A grid of tiles 2.4 times as wide as high: 4 columns above 900 pixels, 3 above 600, else 2.
class TileGrid : public QWidget {
public:
    explicit TileGrid(QWidget *parent) : QWidget(parent) {}
    // Only reparents and records the tile. Positions are assigned in resizeEvent, not here.
    void add(QWidget *tile)
    {
        tile->setParent(this);
        m_tiles << tile;
    }
    // Both thresholds are strict: a width of 900 gives 3 columns and 901 gives 4; 600 gives 2 and
    // 601 gives 3.
    static int columnsFor(int width) { return width > 900 ? 4 : (width > 600 ? 3 : 2); }
    bool hasHeightForWidth() const override { return true; }
    // Worked example at w=600 with 5 tiles: cols=2, rows=3, tileW=(600-10)/2=295,
    // tileH=int(295/2.4)=122, height=3*122+2*10=386. With no tiles rows is 0 and the max keeps the
    // spacing term at 0, so the height is 0.
    int heightForWidth(int w) const override
    {
        const int cols = columnsFor(w);
        const int rows = (int(m_tiles.size()) + cols - 1) / cols;
        const int tileW = (w - (cols - 1) * 10) / cols;
        const int tileH = int(tileW / 2.4);
        return rows * tileH + std::max(0, rows - 1) * 10;
    }
    // A nominal width of 600 gives the preferred height. The minimum is 200 wide and has no fixed
    // height, because the height follows the width.
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }
    QSize minimumSizeHint() const override { return QSize(200, 0); }

protected:
    // Repeats the arithmetic of heightForWidth, so the placed tiles fill exactly the height that
    // heightForWidth reports for this width.
    void resizeEvent(QResizeEvent *) override
    {
        const int w = width();
        const int cols = columnsFor(w);
        const int tileW = (w - (cols - 1) * 10) / cols;
        const int tileH = int(tileW / 2.4);
        for (int i = 0; i < int(m_tiles.size()); ++i) {
            const int r = i / cols, c = i % cols;
            // Right to left: the first tile at the right.
            const int x = layoutDirection() == Qt::RightToLeft ? w - (c + 1) * tileW - c * 10 : c * (tileW + 10);
            m_tiles[i]->setGeometry(x, r * (tileH + 10), tileW, tileH);
        }
        // A width change that changes the column count changes the needed height. updateGeometry
        // makes the parent layout ask heightForWidth again so the grid can grow or shrink.
        if (height() != heightForWidth(w))
            updateGeometry();
    }

private:
    QList<QWidget *> m_tiles;
};

// One statistic as a card: a 40-pixel square with the tile's icon, plus a label over a value. The
// value label is named "statValue" so statsGrid can find it and rebuildCards can later change its
// text without rebuilding the card.
QWidget *statTile(const StatTile &t, QWidget *parent)
{
    auto *card = new AppCard(nullptr, 12, parent);
    card->setObjectName(QStringLiteral("stat-") + t.key);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *square = new QLabel(card);
    square->setFixedSize(40, 40);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(iconPixmap(t.icon, t.color, 22, card->devicePixelRatioF()));
    // The square's background is the tile colour at 12% opacity, written as #AARRGGBB for the
    // style sheet.
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(withAlpha(t.color, 0.12).name(QColor::HexArgb)));
    row->addWidget(square, 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    auto *label = plainTextLabel(t.label, TextStyle::bodySmall, card);
    label->setObjectName(QStringLiteral("statLabel"));
    auto *value = plainTextLabel(t.value, TextStyle::titleLarge, card);
    value->setObjectName(QStringLiteral("statValue"));
    // Under its label, on the same side: a number would otherwise stand at the other end.
    alignToStart(label);
    alignToStart(value);
    // The stretches above and below centre the label and value vertically beside the icon square.
    col->addStretch(1);
    col->addWidget(label);
    col->addWidget(value);
    col->addStretch(1);
    row->addLayout(col, 1);
    card->body()->addLayout(row);
    return card;
}

} // namespace

// Joins the ids with a hyphen, e.g. lot 7 and analyte 12 give "7-12". The constructor uses it as
// the widget's object name.
QString AnalyteDetail::identity(qint64 lotId, qint64 analyteId)
{
    return QString::number(lotId) + QLatin1Char('-') + QString::number(analyteId);
}

// The state is created with this widget as its parent and gets a back-pointer in view. Everything
// below is built once; later changes arrive only through the state's signals.
AnalyteDetail::AnalyteDetail(ControlLot lot, Analyte analyte, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(identity(lot.id, analyte.id));
    m_state = new AnalyteDetailState(std::move(lot), std::move(analyte), this);
    m_state->onChanged = std::move(onChanged);
    m_state->view = this;
    // A write on a result deleted elsewhere: the series is read again without it.
    rereadWhenRowGone(this, [state = QPointer<AnalyteDetailState>(m_state)] {
        if (state)
            startDetached(state->view, AnalyteDetailState::refreshNotDone(), state->reload(true));
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The loading ring, the failure panel and the content are stacked in one column. rebuildCards
    // decides which of them is visible.
    m_loadingRing = new ProgressRing(36, std::nullopt, this);
    outer->addWidget(m_loadingRing, 0, Qt::AlignHCenter);
    m_failure = new ReadFailurePanel(this);
    // When the failure panel starts or stops failing, the cards are re-evaluated so the ring is
    // hidden while the failure shows.
    connect(m_failure, &ReadFailurePanel::failingChanged, this, &AnalyteDetail::rebuildCards);
    outer->addWidget(m_failure);
    m_content = new QWidget(this);
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kGap);
    outer->addWidget(m_content);

    // Cards are added in screen order: entry form, top cards, chart, bottom cards, entries list.
    buildEntryCard();
    col->addWidget(m_entryCard);
    m_topCards = new QWidget(m_content);
    auto *top = new QVBoxLayout(m_topCards);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(kGap);
    col->addWidget(m_topCards);

    // The chart card stays, so that the chart animates from one evaluation to the next.
    m_chartCard = new AppCard(nullptr, 18, m_content);
    m_chartCard->setObjectName(QStringLiteral("chartCard"));
    auto *head = new QHBoxLayout;
    head->addWidget(iconLabel(QStringLiteral("show_chart"), colors::primary, 22, m_chartCard));
    head->addWidget(plainTextLabel(QStringLiteral("نمودار Levey-Jennings"), TextStyle::titleMedium, m_chartCard), 1);
    auto *profileButton = textButton(QStringLiteral("پروفایل"), QStringLiteral("tune"), m_chartCard);
    profileButton->setObjectName(QStringLiteral("profileButton"));
    connect(profileButton, &QPushButton::clicked, this, [this] { startDetached(m_state->defineProfile()); });
    head->addWidget(profileButton);
    m_chartCard->body()->addLayout(head);
    m_chart = new LeveyJenningsChart(m_chartCard);
    m_chart->setOnPointTap([this](const EvaluatedPoint &point) { m_state->jumpToEntry(point); });
    m_chartCard->body()->addWidget(m_chart);
    col->addWidget(m_chartCard);

    m_bottomCards = new QWidget(m_content);
    // m_cards and m_cardsLayout both refer to the bottom container, which holds only the
    // violations card.
    m_cards = m_bottomCards;
    m_cardsLayout = new QVBoxLayout(m_bottomCards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(kGap);
    col->addWidget(m_bottomCards);
    // Must run before rebuildCards, which shows or hides m_entriesCard.
    buildEntriesCard();
    col->addWidget(m_entriesCard);
    col->addStretch(1);

    // The map from state signals to refreshes. changed rebuilds the cards, busyChanged updates the
    // save buttons and recorder, actionsChanged updates the corrective panel, and highlightChanged
    // updates the list highlight.
    connect(m_state, &AnalyteDetailState::changed, this, &AnalyteDetail::rebuildCards);
    connect(m_state, &AnalyteDetailState::busyChanged, this, &AnalyteDetail::refreshEntryCard);
    connect(m_state, &AnalyteDetailState::actionsChanged, this, &AnalyteDetail::refreshActions);
    connect(m_state, &AnalyteDetailState::highlightChanged, this, &AnalyteDetail::refreshHighlight);
    // A change in the entries alone refreshes only the list, and only once an evaluation exists.
    connect(m_state, &AnalyteDetailState::entriesChanged, this, [this] {
        if (m_state->qc)
            refreshEntries(*m_state->qc);
    });
    // The scroll runs on the next event-loop turn, after the current slot returns. The QPointer
    // skips it if the panel was deleted in between.
    connect(m_state, &AnalyteDetailState::scrollToEntry, this, [this](qint64 id) {
        QPointer<AnalyteDetail> self(this);
        QTimer::singleShot(0, this, [self, id] {
            if (self)
                self->scrollTo(id);
        });
    });

    // The first pass shows the state's initial loading view. After it, the recorder names load and
    // the results are read.
    rebuildCards();
    startDetached(m_state->loadUsers());
    // A first reading that fails says so where the cards would be, with a button to read again.
    startReadThroughPanel(m_failure, QStringLiteral("results"), AnalyteDetailState::resultsNotRead(),
                          [this] { return m_state->reload(); });
}

AnalyteDetail::~AnalyteDetail() = default;

// Hands the records to the state, then rebuilds the value label from the analyte name and unit. An
// absent or empty unit adds no parentheses.
void AnalyteDetail::setRecords(ControlLot lot, Analyte analyte)
{
    m_state->setRecords(std::move(lot), std::move(analyte));
    // The name and the unit are isolated: a long name cut with "…" keeps it at the name's own end.
    QString label = QStringLiteral("مقدار جدید ") + nameSpan(m_state->analyte().name);
    const QString unit = m_state->analyte().unit.value_or(QString());
    if (!unit.isEmpty())
        label += QStringLiteral(" (") + nameSpan(unit) + QStringLiteral(")");
    m_valueLabel->setFullText(rtlLine(label));
}

// ---- entry card ----

void AnalyteDetail::buildEntryCard()
{
    // Builds the new-value form: value field, recorder choice and save button in a grid that
    // layoutEntryCard arranges by width.
    m_entryCard = new AppCard(nullptr, 18, this);
    m_entryCard->setObjectName(QStringLiteral("entryCard"));
    auto *grid = new QWidget(m_entryCard);
    m_entryGrid = new QGridLayout(grid);
    m_entryGrid->setContentsMargins(0, 0, 0, 0);
    m_entryGrid->setHorizontalSpacing(12);
    m_entryGrid->setVerticalSpacing(12);
    m_entryCard->body()->addWidget(grid);

    auto *valueBlock = new QWidget(grid);
    auto *vcol = new QVBoxLayout(valueBlock);
    vcol->setContentsMargins(0, 0, 0, 0);
    vcol->setSpacing(4);
    // The analyte's name in the label may be long: cut with "…", so the recorder and "ثبت" stay.
    m_valueLabel = new ElidedLabel(QString(), valueBlock);
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    setTextStyle(m_valueLabel, TextStyle::labelMedium);
    // The number field stays left to right and left aligned inside the right-to-left page. The
    // input-method hint asks for formatted numbers.
    m_value = new QLineEdit(valueBlock);
    m_value->setObjectName(QStringLiteral("valueField"));
    m_value->setLayoutDirection(Qt::LeftToRight);
    m_value->setAlignment(Qt::AlignLeft);
    m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_value->setProperty("filled", true);
    m_value->setMinimumHeight(52);
    // Leading person-style icon in the muted theme colour; keepIconTinted keeps the tint tied to
    // the theme.
    keepIconTinted(m_value->addAction(QIcon(), QLineEdit::LeadingPosition), m_value, QStringLiteral("add_chart"),
                   themeColor(&AppTheme::muted));
    vcol->addWidget(m_valueLabel);
    vcol->addWidget(m_value);
    // The state reads the typed value from this field when adding an entry.
    m_state->valueField = m_value;
    // Pressing Enter in the field and clicking the save button both start the same addEntry
    // coroutine.
    connect(m_value, &QLineEdit::returnPressed, this, [this] { startDetached(m_state->addEntry()); });

    m_recorderBlock = new QWidget(grid);
    auto *rcol = new QVBoxLayout(m_recorderBlock);
    rcol->setContentsMargins(0, 0, 0, 0);
    rcol->setSpacing(4);
    rcol->addWidget(plainTextLabel(QStringLiteral("ثبت\u200cکننده (کاربر) *"), TextStyle::labelMedium, m_recorderBlock));
    // A read-only placeholder shown instead of the drop-down while there are no recorder names.
    // refreshRecorder switches between the two.
    m_recorderEmpty = new QLineEdit(QStringLiteral("…"), m_recorderBlock);
    m_recorderEmpty->setObjectName(QStringLiteral("recorderEmpty"));
    m_recorderEmpty->setReadOnly(true);
    m_recorderEmpty->setMinimumHeight(52);
    keepIconTinted(m_recorderEmpty->addAction(QIcon(), QLineEdit::LeadingPosition), m_recorderEmpty,
                   QStringLiteral("person"), themeColor(&AppTheme::muted));
    m_recorderBox = new ComboBox(m_recorderBlock);
    m_recorderBox->setObjectName(QStringLiteral("recorderBox"));
    m_recorderBox->setMinimumHeight(52);
    m_recorderBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_recorderBox->setMinimumContentsLength(8);
    keepItemIconsTinted(m_recorderBox, QStringLiteral("person"), themeColor(&AppTheme::muted));
    rcol->addWidget(m_recorderEmpty);
    rcol->addWidget(m_recorderBox);
    // m_recorderNames mirrors the box's items in order, so the index is checked against it before
    // the name is passed to the state.
    connect(m_recorderBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_recorderNames.size())
            m_state->chooseRecorder(m_recorderNames[index]);
    });

    m_save = new QPushButton(tintedIcon(QStringLiteral("save"), Qt::white), QStringLiteral("ثبت"), grid);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setFixedHeight(52);
    m_save->setCursor(Qt::PointingHandCursor);
    // The BusyButton shows the save button's busy look. refreshEntryCard drives it from the
    // state's saving flag.
    m_saveBusy = new BusyButton(m_save, QStringLiteral("save"), Qt::white, Qt::white);
    connect(m_save, &QPushButton::clicked, this, [this] { startDetached(m_state->addEntry()); });

    // Fills the value label, chooses the first grid arrangement and syncs the recorder and busy
    // state before the card is shown.
    setRecords(m_state->lot(), m_state->analyte());
    layoutEntryCard();
    refreshRecorder();
    refreshEntryCard();
    // Focus is given after construction finishes. The QPointer skips it if the field is gone.
    QTimer::singleShot(0, m_value, [v = QPointer<QLineEdit>(m_value)] {
        if (v)
            v->setFocus();
    });
}

// Wide when the card has no width yet or when its inner width is at least 620. For example, a card
// 660 wide with padding 18 has inner width 624 and is wide; one 650 wide has 614 and is narrow.
void AnalyteDetail::layoutEntryCard()
{
    const int inner = m_entryCard->width() - 2 * m_entryCard->padding();
    const int wide = (m_entryCard->width() <= 0 || inner >= 620) ? 1 : 0;
    // Widgets are moved only when the arrangement flips, not on every resize.
    if (wide == m_entryWide)
        return;
    m_entryWide = wide;
    QWidget *valueBlock = m_value->parentWidget();
    m_entryGrid->removeWidget(valueBlock);
    m_entryGrid->removeWidget(m_recorderBlock);
    m_entryGrid->removeWidget(m_save);
    // Clears the stretch of all three columns, because the narrow arrangement uses only two.
    for (int c = 0; c < 3; ++c)
        m_entryGrid->setColumnStretch(c, 0);
    // Wide puts value, recorder and save in one row with value and recorder stretched 3:2. Narrow
    // puts value and save on the first row and the recorder across both columns below.
    if (wide) {
        m_entryGrid->addWidget(valueBlock, 0, 0);
        m_entryGrid->addWidget(m_recorderBlock, 0, 1);
        m_entryGrid->addWidget(m_save, 0, 2, Qt::AlignBottom);
        m_entryGrid->setColumnStretch(0, 3);
        m_entryGrid->setColumnStretch(1, 2);
    } else {
        m_entryGrid->addWidget(valueBlock, 0, 0);
        m_entryGrid->addWidget(m_save, 0, 1, Qt::AlignBottom);
        m_entryGrid->addWidget(m_recorderBlock, 1, 0, 1, 2);
        m_entryGrid->setColumnStretch(0, 1);
    }
}

// Besides reflowing the form, the entry rows switch between wide and narrow delegates at a
// bottom-container width of 640. The list refreshes only when that mode changes.
void AnalyteDetail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutEntryCard();
    if (m_state->qc) {
        const bool wide = m_bottomCards->width() >= 640;
        if (wide != m_rowsWide) {
            m_rowsWide = wide;
            refreshEntries(*m_state->qc);
        }
    }
}

// Shows the placeholder or the drop-down by whether any names exist. The items are rebuilt only
// when the name list differs from the one already shown.
void AnalyteDetail::refreshRecorder()
{
    const QStringList names = m_state->recorders;
    m_recorderEmpty->setVisible(names.isEmpty());
    m_recorderBox->setVisible(!names.isEmpty());
    if (names != m_recorderNames) {
        // A changed list makes a fresh drop-down.
        m_recorderNames = names;
        // The blocker keeps the clearing and refilling from emitting the box's signals.
        const QSignalBlocker block(m_recorderBox);
        m_recorderBox->clear();
        // The drop-down cuts a long name with "…" in its field and its list.
        for (const QString &n : names) {
            m_recorderBox->addItem(tintedIcon(QStringLiteral("person"), AppTheme::current().muted()), n);
            // The full name is kept as the item's tooltip.
            m_recorderBox->setItemData(m_recorderBox->count() - 1, n, Qt::ToolTipRole);
        }
    }
    const QSignalBlocker block(m_recorderBox);
    // The selection follows the state's recorder. No recorder, or a name not in the list (indexOf
    // returns -1), leaves nothing selected.
    m_recorderBox->setCurrentIndex(m_state->recorder ? int(m_recorderNames.indexOf(*m_state->recorder)) : -1);
}

void AnalyteDetail::refreshEntryCard()
{
    // Busy looks follow the state: the form's save button follows saving, and the panel's save
    // button, when it exists, follows savingAction.
    m_saveBusy->setBusy(m_state->saving);
    refreshRecorder();
    if (m_panelBusy)
        m_panelBusy->setBusy(m_state->savingAction);
    // The action stored is the one the panel shows: its ticks and text wait for the store.
    if (!m_state->savingAction || !m_panelFields) {
        // When no corrective action is being saved, or the panel is gone, the hold is released.
        m_panelHold.reset();
        m_panelHeld = nullptr;
    } else if (m_panelHeld != m_panelFields) {
        m_panelHold = std::make_unique<FieldHold>(m_panelFields.data());
        m_panelHeld = m_panelFields.data();
    }
}

// ---- the other cards ----

void AnalyteDetail::rebuildCards()
{
    // The ring shows only while loading and not failing. The content is hidden for the whole load.
    const bool loading = m_state->loading;
    m_loadingRing->setVisible(loading && !m_failure->failing());
    m_content->setVisible(!loading);
    refreshEntryCard();
    // Clearing the top also clears its signature and stored value labels, so the next pass
    // rebuilds instead of updating in place.
    auto clearTop = [this] {
        clearLayoutLater(m_topCards->layout());
        m_topSignature.clear();
        m_statValues.clear();
    };
    // Clearing the bottom drops the pointers to the panel widgets, so refreshActions and
    // refreshEntryCard stop touching the widgets being removed.
    auto clearBottom = [this] {
        clearLayoutLater(m_bottomCards->layout());
        m_violationsSignature.clear();
        m_panelFields = nullptr;
        m_panelCounter = nullptr;
        m_panelSave = nullptr;
        m_panelBusy = nullptr;
    };
    // Without an evaluation, both containers are emptied and the chart and entries cards are
    // hidden.
    if (!m_state->qc) {
        clearTop();
        clearBottom();
        m_chartCard->hide();
        m_entriesCard->hide();
        return;
    }
    m_entriesCard->show();
    const AnalyteQc &qc = *m_state->qc;
    m_chartCard->show();
    const QList<StatTile> tiles = AnalyteDetailState::statTiles(qc, m_state->analyte());
    // The signature covers the profile state and each tile's key, label, icon and colour, but not
    // its value. A change in values alone keeps the cards. Example shape: "building 3|key label
    // icon #AARRGGBB|…".
    QString top = qc.hasProfile ? QStringLiteral("profile") : QStringLiteral("building ") + QString::number(qc.remaining);
    for (const StatTile &t : tiles)
        top += QLatin1Char('|') + t.key + QLatin1Char(' ') + t.label + QLatin1Char(' ') + t.icon + QLatin1Char(' ') +
               t.color.name(QColor::HexArgb);
    // Reuse also needs the same tile count and every stored label still alive. A null QPointer
    // means the label was already deleted.
    const bool keptValues = top == m_topSignature && m_statValues.size() == tiles.size() &&
                            std::all_of(m_statValues.cbegin(), m_statValues.cend(),
                                        [](const QPointer<QLabel> &l) { return !l.isNull(); });
    if (keptValues) {
        for (qsizetype i = 0; i < tiles.size(); ++i)
            if (m_statValues[i]->text() != tiles[i].value)
                m_statValues[i]->setText(tiles[i].value);
    } else {
        clearTop();
        auto *topLayout = static_cast<QVBoxLayout *>(m_topCards->layout());
        // The profile notice appears only until a profile exists.
        if (!qc.hasProfile)
            topLayout->addWidget(profileNotice());
        topLayout->addWidget(statsGrid(tiles));
        m_topSignature = top;
    }
    // The chart card is never rebuilt, so each new evaluation is handed to the same chart.
    m_chart->setQc(qc);
    const QString violations = violationsSignature(qc);
    // The violations card is rebuilt only when its signature changes. An unchanged card, including
    // its corrective-action fields, stays as it is across reloads.
    if (violations != m_violationsSignature) {
        clearBottom();
        m_cardsLayout->addWidget(violationsCard(qc));
        m_violationsSignature = violations;
    }
    // A bottom container with no width yet counts as wide.
    m_rowsWide = m_bottomCards->width() <= 0 || m_bottomCards->width() >= 640;
    refreshEntries(qc);
    // Runs again after the bottom rebuild so the busy look and the FieldHold attach to the new
    // panel widgets.
    refreshEntryCard();
}

// A warning-coloured card with the number of values still needed before the profile is complete
// and a button to define it by hand. It reads m_state->qc, so it is only called once an evaluation
// exists.
QWidget *AnalyteDetail::profileNotice()
{
    auto *card = new AppCard(nullptr, 14, m_topCards);
    card->setObjectName(QStringLiteral("profileNotice"));
    card->setColor(withAlpha(colors::warning, 0.08));
    card->setBorderColor(colors::warning);
    auto *row = new QHBoxLayout;
    row->addWidget(iconLabel(QStringLiteral("build"), colors::warning, 22, card));
    auto *text = plainTextLabel(QStringLiteral("در حال ساخت پروفایل ") + ltrSpan(QStringLiteral("QC")) + QStringLiteral(" — ") +
                               QString::number(m_state->qc->remaining) +
                               QStringLiteral(" داده دیگر تا تکمیل ") + QString::number(BiochemService::profileSize) +
                               QStringLiteral(" داده اولیه."),
                           TextStyle::bodyMedium, card, true);
    text->setObjectName(QStringLiteral("profileNoticeText"));
    row->addWidget(text, 1);
    auto *manual = textButton(QStringLiteral("تعریف دستی"), QStringLiteral("tune"), card);
    manual->setObjectName(QStringLiteral("manualProfileButton"));
    connect(manual, &QPushButton::clicked, this, [this] { startDetached(m_state->defineProfile()); });
    row->addWidget(manual);
    card->body()->addLayout(row);
    return card;
}

// Collects each tile's value label into m_statValues in tile order. rebuildCards relies on index i
// of that list matching index i of the tiles.
QWidget *AnalyteDetail::statsGrid(const QList<StatTile> &tiles)
{
    auto *grid = new TileGrid(m_topCards);
    grid->setObjectName(QStringLiteral("statsGrid"));
    for (const StatTile &t : tiles) {
        QWidget *tile = statTile(t, grid);
        m_statValues << tile->findChild<QLabel *>(QStringLiteral("statValue"));
        grid->add(tile);
    }
    return grid;
}

// Any visible part of the card goes into the signature: the hit count, the reject flag, each
// distinct hit's rule, verdict and description, and, for the panel's target, its id, value, time,
// verdict, decisive rules and suggested actions.
QString AnalyteDetail::violationsSignature(const AnalyteQc &qc)
{
    const AnalyteDetailState::HitSummary &hits = m_state->shownHits();
    QString out = QString::number(hits.count) + (hits.anyReject ? QStringLiteral(" reject") : QString());
    for (const WestgardHit &h : hits.distinct)
        out += QLatin1Char('|') + h.rule + QLatin1Char(' ') + QString::number(int(h.verdict)) + QLatin1Char(' ') +
               h.description;
    // A target id that is no longer in the series adds nothing, as if there were no target.
    const std::optional<EvaluatedPoint> target =
        m_state->panelTargetId ? AnalyteDetailState::pointOf(qc, *m_state->panelTargetId) : std::nullopt;
    if (target) {
        out += QStringLiteral("|target ") + QString::number(target->entry.id) + QLatin1Char(' ') +
               Numbers::format(target->entry.value) + QLatin1Char(' ') + QString::number(target->entry.enteredAt) +
               QLatin1Char(' ') + QString::number(int(target->result.verdict)) + QLatin1Char(' ') +
               target->result.decisiveRules().join(QLatin1Char(',')) + QLatin1Char(' ') +
               Westgard::suggestedActions(target->result.hits).join(QLatin1Char('\n'));
    }
    return out;
}

// With no hits, the card is a green "under control" notice and no panel widgets are created.
QWidget *AnalyteDetail::violationsCard(const AnalyteQc &qc)
{
    const AnalyteDetailState::HitSummary &hits = m_state->shownHits();
    auto *card = new AppCard(nullptr, 18, m_bottomCards);
    card->setObjectName(QStringLiteral("violationsCard"));
    if (hits.count == 0) {
        card->setColor(withAlpha(colors::success, 0.06));
        card->setBorderColor(withAlpha(colors::success, 0.40));
        auto *row = new QHBoxLayout;
        row->addWidget(iconLabel(QStringLiteral("verified"), colors::success, 22, card));
        auto *text = plainTextLabel(QStringLiteral("هیچ نقض قانون وستگاردی ثبت نشده — تحت کنترل"), TextStyle::titleSmall, card);
        text->setObjectName(QStringLiteral("noViolations"));
        row->addWidget(text, 1);
        card->body()->addLayout(row);
        return card;
    }
    auto *title = new QHBoxLayout;
    title->addWidget(iconLabel(QStringLiteral("rule"), colors::error, 22, card));
    auto *titleText = plainTextLabel(QStringLiteral("قوانین نقض\u200cشده (") + QString::number(hits.count) + QStringLiteral(")"),
                                TextStyle::titleMedium, card);
    titleText->setObjectName(QStringLiteral("violationsTitle"));
    title->addWidget(titleText, 1);
    card->body()->addLayout(title);
    auto *badges = new QWidget(card);
    auto *flow = new QVBoxLayout(badges);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(6);
    // One badge per distinct hit: error colour for a reject verdict, warning colour otherwise.
    for (const WestgardHit &h : hits.distinct) {
        auto *badge = new StatusBadge(westgardRuleLabel(h.rule) + QStringLiteral(" — ") + h.description,
                                      h.verdict == QcVerdict::reject ? colors::error : colors::warning,
                                      QStringLiteral("error_outline"), badges);
        badge->setObjectName(QStringLiteral("ruleBadge"));
        flow->addWidget(badge, 0, Qt::AlignLeading);
    }
    card->body()->addWidget(badges);

    const std::optional<EvaluatedPoint> target =
        m_state->panelTargetId ? AnalyteDetailState::pointOf(qc, *m_state->panelTargetId) : std::nullopt;
    const bool anyReject = hits.anyReject;
    // With a target, the corrective panel is added. With no target but some reject, a notice says
    // all rejected values have actions. With only warnings, the card ends after the badges.
    if (target) {
        card->body()->addWidget(dividerLine(card));
        const QStringList suggestions = Westgard::suggestedActions(target->result.hits);
        // This count is the denominator of the counter that refreshActions writes.
        m_panelSuggestions = int(suggestions.size());
        auto *head = new QHBoxLayout;
        head->addWidget(iconLabel(QStringLiteral("build"), colors::error, 20, card));
        auto *headText = plainTextLabel(QStringLiteral("اقدام اصلاحی برای داده\u200cی ") + numberSpan(Numbers::format(target->entry.value)) +
                                       QStringLiteral(" — ") + JalaliUtils::formatDateTime(target->entry.enteredAt),
                                   TextStyle::titleSmall, card, true);
        headText->setObjectName(QStringLiteral("panelTitle"));
        head->addWidget(headText, 1);
        // The counter exists only when there are suggestions to tick.
        if (!suggestions.isEmpty()) {
            m_panelCounter = plainTextLabel(QString(), TextStyle::labelMedium, card);
            m_panelCounter->setObjectName(QStringLiteral("panelCounter"));
            head->addWidget(m_panelCounter);
        }
        card->body()->addLayout(head);
        card->body()->addWidget(StatusBadge::verdict(target->result.verdict, target->result.decisiveRules(), card), 0,
                                Qt::AlignLeading);
        // The fields edit the state's checkedActions and actionText directly. Each change runs
        // through the state's redrawActions.
        m_panelFields = correctiveActionFields(
            &m_state->checkedActions, &m_state->actionText, suggestions,
            [this](const std::function<void()> &change) { m_state->redrawActions(change); }, card);
        card->body()->addWidget(m_panelFields);
        auto *buttons = new QHBoxLayout;
        m_panelSave = new QPushButton(tintedIcon(QStringLiteral("check"), Qt::white), QStringLiteral("ثبت اقدام اصلاحی"), card);
        m_panelSave->setObjectName(QStringLiteral("panelSaveButton"));
        m_panelBusy = new BusyButton(m_panelSave, QStringLiteral("check"), Qt::white, Qt::white);
        // The point is copied, so the click saves the action for the entry the panel was built
        // for.
        const EvaluatedPoint t = *target;
        connect(m_panelSave, &QPushButton::clicked, this, [this, t] {
            // The violations card stays where it is on the screen while the panel reloads.
            ScrollKeeper *keeper = ScrollKeeper::of(this);
            ScrollKeeper::Place place;
            if (keeper)
                place = [this, keeper]() -> std::optional<int> {
                    for (QWidget *card : m_bottomCards->findChildren<QWidget *>(QStringLiteral("violationsCard"),
                                                                                 Qt::FindDirectChildrenOnly)) {
                        if (card->isVisibleTo(m_bottomCards))
                            return keeper->placeOf(card)();
                    }
                    return std::nullopt;
                };
            startDetached(ScrollKeeper::keepingPlace(this, place, [this, t] { return m_state->saveCorrectiveAction(t); }));
        });
        auto *reset = textButton(QStringLiteral("بازنشانی"), QStringLiteral("restart_alt"), card);
        reset->setObjectName(QStringLiteral("panelResetButton"));
        // Resetting is refused while a save is running, with a busy message instead.
        connect(reset, &QPushButton::clicked, this, [this] {
            if (m_state->savingAction) {
                tellStoreBusy(this);
                return;
            }
            m_state->resetActionPanel();
        });
        buttons->addWidget(m_panelSave);
        buttons->addWidget(reset);
        buttons->addStretch(1);
        card->body()->addLayout(buttons);
        // Fills the counter and fields once at build time; after that actionsChanged keeps them
        // current.
        refreshActions();
    } else if (anyReject) {
        card->body()->addWidget(dividerLine(card));
        auto *row = new QHBoxLayout;
        row->addWidget(iconLabel(QStringLiteral("check_circle"), colors::success, 20, card));
        auto *done = plainTextLabel(QStringLiteral("برای همه\u200cی داده\u200cهای مردود اقدام اصلاحی ثبت شده است."),
                               TextStyle::bodyMedium, card);
        done->setObjectName(QStringLiteral("allActionsDone"));
        row->addWidget(done, 1);
        card->body()->addLayout(row);
    }
    return card;
}

// Writes the counter as ticked over suggested, e.g. 2 of 5 gives "2/5", followed by the label
// text.
void AnalyteDetail::refreshActions()
{
    if (m_panelCounter)
        m_panelCounter->setText(QString::number(m_state->checkedActions.size()) + QStringLiteral("/") +
                                QString::number(m_panelSuggestions) + QStringLiteral(" انجام\u200cشده"));
    if (m_panelFields)
        m_panelFields->refresh();
}

// The empty state, title, list and "show all" button all live in this one card. refreshEntries
// decides which are visible.
void AnalyteDetail::buildEntriesCard()
{
    // One card for the whole life of the panel: a new evaluation only hands its series to the model.
    m_entriesCard = new AppCard(nullptr, 18, m_content);
    m_entriesCard->setObjectName(QStringLiteral("entriesCard"));
    m_entriesEmpty = new EmptyState(QStringLiteral("table_rows"), QStringLiteral("هنوز داده\u200cای ثبت نشده"), nullptr,
                                    m_entriesCard);
    m_entriesCard->body()->addWidget(m_entriesEmpty);
    m_entriesTitle = plainTextLabel(QStringLiteral("داده\u200cهای ثبت\u200cشده"), TextStyle::titleMedium, m_entriesCard);
    m_entriesCard->body()->addWidget(m_entriesTitle);
    m_entryList = new EntryListView(m_entriesCard);
    m_entryList->setObjectName(QStringLiteral("entryList"));
    m_entriesCard->body()->addWidget(m_entryList);
    m_showAll = textButton(QString(), QStringLiteral("expand_more"), m_entriesCard);
    m_showAll->setObjectName(QStringLiteral("showAllButton"));
    connect(m_showAll, &QPushButton::clicked, this, [this] { m_state->showAll(); });
    m_entriesCard->body()->addWidget(m_showAll, 0, Qt::AlignHCenter);
    // The click carries only an entry id. It is looked up in the current evaluation, and a row
    // whose entry is no longer there is ignored.
    connect(m_entryList, &EntryListView::buttonClicked, this, [this](qint64 entryId, EntryRowDelegate::Button button) {
        if (!m_state->qc)
            return;
        const std::optional<EvaluatedPoint> found = AnalyteDetailState::pointOf(*m_state->qc, entryId);
        if (!found)
            return;
        const EvaluatedPoint p = *found;
        std::function<QCoro::Task<>()> action;
        // Each button maps to one state coroutine, bound to a copy of the point.
        switch (button) {
        case EntryRowDelegate::Button::exclude:
            action = [this, p] { return m_state->toggleExcluded(p); };
            break;
        case EntryRowDelegate::Button::action:
            action = [this, p] { return m_state->editCorrectiveAction(p); };
            break;
        case EntryRowDelegate::Button::edit:
            action = [this, p] { return m_state->editEntry(p); };
            break;
        case EntryRowDelegate::Button::remove:
            action = [this, p] { return m_state->deleteEntry(p); };
            break;
        }
        // The row acted on stays where it is on the screen while the panel reloads around it.
        startDetached(ScrollKeeper::keepingPlace(this, rowPlace(entryId), std::move(action)));
    });
}

// An empty series shows only the empty state. Otherwise the model gets the series, the state's
// shownCount and the unit, with an absent unit passed as an empty string.
void AnalyteDetail::refreshEntries(const AnalyteQc &qc)
{
    const bool none = qc.points.isEmpty();
    m_entriesEmpty->setVisible(none);
    m_entriesTitle->setVisible(!none);
    m_entryList->setVisible(!none);
    m_entryList->delegate()->setWide(m_rowsWide);
    m_entryList->model()->setSeries(qc.points, m_state->shownCount, m_state->analyte().unit.value_or(QString()));
    m_entryList->setHighlighted(m_state->highlightId);
    const int count = int(qc.points.size());
    // Example: 30 points with shownCount 20 shows the button with 10 more in its text. With 20 or
    // fewer the button is hidden.
    m_showAll->setVisible(count > m_state->shownCount);
    m_showAll->setText(QStringLiteral("نمایش همه\u200cی داده\u200cها (") + QString::number(count - m_state->shownCount) +
                       QStringLiteral(" مورد دیگر)"));
}

// With no ScrollKeeper above this widget, the place is empty. Otherwise it measures the row by
// entry id each time it is asked, so after a reload it finds the same entry at its new row.
ScrollKeeper::Place AnalyteDetail::rowPlace(qint64 entryId) const
{
    ScrollKeeper *keeper = ScrollKeeper::of(this);
    if (!keeper)
        return {};
    QPointer<EntryListView> list(m_entryList);
    return keeper->placeOf(m_entryList, [list, entryId]() -> std::optional<int> {
        // Gives no place if the list was deleted or the entry is no longer in the model.
        if (!list)
            return std::nullopt;
        const std::optional<int> row = list->model()->rowOf(entryId);
        if (!row)
            return std::nullopt;
        return list->rowRect(*row).top();
    });
}

void AnalyteDetail::refreshHighlight()
{
    m_entryList->setHighlighted(m_state->highlightId);
}

// Does nothing if the entry has no row or no enclosing QScrollArea with a widget is found.
void AnalyteDetail::scrollTo(qint64 entryId)
{
    const std::optional<int> row = m_entryList->model()->rowOf(entryId);
    if (!row)
        return;
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if ((area = qobject_cast<QScrollArea *>(w)))
            break;
    if (!area || !area->widget())
        return;
    QScrollBar *bar = area->verticalScrollBar();
    // The row's top is mapped into the scroll area's content coordinates, the same space as the
    // scroll bar's value.
    const int y = m_entryList->mapTo(area->widget(), m_entryList->rowRect(*row).topLeft()).y();
    // Leaves the row 30% down the viewport. For example, y=1200 in a 500-high viewport gives 1050,
    // then clamped to the bar's range.
    const int target = std::clamp(y - int(area->viewport()->height() * 0.3), bar->minimum(), bar->maximum());
    // The animation is a child of the bar and deletes itself when stopped, so repeated scrolls
    // leave nothing behind.
    auto *anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(450);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace qc
