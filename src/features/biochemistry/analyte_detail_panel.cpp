/*
 * Shows one analyte of one control lot: an entry card for typing a new value and choosing who
 * recorded it, then, once an evaluation exists, a profile notice, stat tiles, the Levey-Jennings
 * chart, a Westgard violations card with a corrective-action panel, and the list of recorded
 * results. Data and actions live in an AnalyteDetailState owned by the widget, whose signals drive
 * the view: changed rebuilds the cards, busyChanged refreshes buttons, actionsChanged refreshes
 * the action panel, highlightChanged makes rows glow, scrollToEntry scrolls. Button clicks start
 * the state's coroutines with startDetached. Only the entry card and chart card persist; the other
 * cards are deleted and rebuilt on each change, so pointers into them are reset first and rows are
 * held as QPointer.
 */
#include "features/biochemistry/analyte_detail_panel.h"

#include "core/widgets/combo_box.h"
#include "core/constants/westgard_rules.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/widget_pieces.h"
#include "features/biochemistry/corrective_action_fields.h"
#include "features/biochemistry/lj_chart.h"
#include "features/biochemistry/lj_chart_model.h"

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

// Spacing between the cards in the content column and in both card hosts.
constexpr int kGap = 12;

// Plain text format makes characters such as "<" in names and values show literally instead of
// being read as rich text.
QLabel *textLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, style);
    return label;
}


// A flat button with an icon tinted in the primary colour; the "variant" dynamic property is
// something style sheets can select on.
QPushButton *textButton(const QString &text, const QString &icon, QWidget *parent)
{
    auto *b = new QPushButton(tintedIcon(icon, colors::primary), text, parent);
    b->setProperty("variant", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// As on the chart, but an accepted result keeps the primary colour here.
QColor verdictColor(QcVerdict v)
{
    return v == QcVerdict::accept ? colors::primary : ljVerdictColor(v);
}

// A grid of tiles 2.4 times as wide as high: 4 columns above 900 pixels, 3 above 600, else 2.
class TileGrid : public QWidget {
public:
    // Tiles are not managed by a layout: add only reparents and records them, and resizeEvent sets
    // each tile's geometry by hand.
    explicit TileGrid(QWidget *parent) : QWidget(parent) {}
    void add(QWidget *tile)
    {
        // Reparenting makes tile geometry relative to the grid and ties each tile's lifetime to
        // the grid.
        tile->setParent(this);
        m_tiles << tile;
    }
    // Examples: 1000 pixels gives 4 columns, 700 gives 3, and exactly 600 gives 2, since both
    // tests are strict.
    static int columnsFor(int width) { return width > 900 ? 4 : (width > 600 ? 3 : 2); }
    // Lets a parent layout ask heightForWidth, so the grid's height follows its width and the
    // number of tiles.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        // Worked example with 5 tiles at w = 700: 3 columns, 2 rows, tileW = (700 - 20) / 3 = 226,
        // tileH = int(226 / 2.4) = 94, height 2 * 94 + 10 = 198. Gaps are 10 pixels both ways.
        const int cols = columnsFor(w);
        const int rows = (int(m_tiles.size()) + cols - 1) / cols;
        const int tileW = (w - (cols - 1) * 10) / cols;
        const int tileH = int(tileW / 2.4);
        return rows * tileH + std::max(0, rows - 1) * 10;
    }
    // The hint is computed at 600 pixels, i.e. with 2 columns.
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }
    // Zero minimum height: the real height comes from heightForWidth once a width is known.
    QSize minimumSizeHint() const override { return QSize(200, 0); }

protected:
    // Uses the same column count, tile size and 10-pixel gaps as heightForWidth, so tiles exactly
    // fill the height reported there.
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
        // When the current height does not match what the width needs, updateGeometry makes the
        // parent layout ask heightForWidth again.
        if (height() != heightForWidth(w))
            updateGeometry();
    }

private:
    // Kept in add order; tile i goes to row i / cols and column i % cols.
    QList<QWidget *> m_tiles;
};

// Builds one stat card: a 40×40 tinted square holding the icon, beside the label stacked over the
// value. Its object name is "stat-" plus the tile's key.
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
    // HexArgb keeps the 12% alpha in the style sheet colour; the default name() format would drop
    // it and paint the square fully opaque.
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(withAlpha(t.color, 0.12).name(QColor::HexArgb)));
    row->addWidget(square, 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    auto *label = textLabel(t.label, TextStyle::bodySmall, card);
    label->setObjectName(QStringLiteral("statLabel"));
    auto *value = textLabel(t.value, TextStyle::titleLarge, card);
    value->setObjectName(QStringLiteral("statValue"));
    // Under its label, on the same side: a number would otherwise stand at the other end.
    alignToStart(label);
    alignToStart(value);
    // The stretches above and below centre the two text lines against the square.
    col->addStretch(1);
    col->addWidget(label);
    col->addWidget(value);
    col->addStretch(1);
    row->addLayout(col, 1);
    card->body()->addLayout(row);
    return card;
}

} // namespace

// Lot 7 and analyte 12 give "7-12"; the constructor uses it as the widget's object name.
QString AnalyteDetail::identity(qint64 lotId, qint64 analyteId)
{
    return QString::number(lotId) + QLatin1Char('-') + QString::number(analyteId);
}

// The state is parented to this widget, so it is deleted with it; the state also gets onChanged
// and a back pointer to the view.
AnalyteDetail::AnalyteDetail(ControlLot lot, Analyte analyte, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(identity(lot.id, analyte.id));
    m_state = new AnalyteDetailState(std::move(lot), std::move(analyte), this);
    m_state->onChanged = std::move(onChanged);
    m_state->view = this;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Shown instead of m_content while the state is loading; rebuildCards toggles the two.
    m_loadingRing = new ProgressRing(36, std::nullopt, this);
    outer->addWidget(m_loadingRing, 0, Qt::AlignHCenter);
    m_content = new QWidget(this);
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kGap);
    outer->addWidget(m_content);

    // Must run before the next line adds m_entryCard, because it creates that card. It also reads
    // m_state, so the state must already exist.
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
    head->addWidget(textLabel(QStringLiteral("نمودار Levey-Jennings"), TextStyle::titleMedium, m_chartCard), 1);
    auto *profileButton = textButton(QStringLiteral("پروفایل"), QStringLiteral("tune"), m_chartCard);
    profileButton->setObjectName(QStringLiteral("profileButton"));
    // The profile coroutine is started and not awaited; its effects reach the view only through
    // the state's signals.
    connect(profileButton, &QPushButton::clicked, this, [this] { startDetached(m_state->defineProfile()); });
    head->addWidget(profileButton);
    m_chartCard->body()->addLayout(head);
    m_chart = new LeveyJenningsChart(m_chartCard);
    // A tapped chart point is handed to the state's jumpToEntry.
    m_chart->setOnPointTap([this](const EvaluatedPoint &point) { m_state->jumpToEntry(point); });
    m_chartCard->body()->addWidget(m_chart);
    col->addWidget(m_chartCard);

    m_bottomCards = new QWidget(m_content);
    // m_cards and m_bottomCards name the same host widget.
    m_cards = m_bottomCards;
    m_cardsLayout = new QVBoxLayout(m_bottomCards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(kGap);
    col->addWidget(m_bottomCards);
    col->addStretch(1);

    connect(m_state, &AnalyteDetailState::changed, this, &AnalyteDetail::rebuildCards);
    connect(m_state, &AnalyteDetailState::busyChanged, this, &AnalyteDetail::refreshEntryCard);
    connect(m_state, &AnalyteDetailState::actionsChanged, this, &AnalyteDetail::refreshActions);
    connect(m_state, &AnalyteDetailState::highlightChanged, this, &AnalyteDetail::refreshHighlight);
    // Scrolling is delayed to the next event-loop pass so queued layout work can run first and the
    // row has its final position. The QPointer check skips it if the view has been deleted by
    // then.
    connect(m_state, &AnalyteDetailState::scrollToEntry, this, [this](qint64 id) {
        QPointer<AnalyteDetail> self(this);
        QTimer::singleShot(0, this, [self, id] {
            if (self)
                self->scrollTo(id);
        });
    });

    // The first rebuild runs before any data arrives, then users and the evaluation are loaded
    // without awaiting.
    rebuildCards();
    startDetached(m_state->loadUsers());
    startDetached(m_state->reload());
}

// Child widgets and the state are deleted through Qt's parent ownership.
AnalyteDetail::~AnalyteDetail() = default;

// Label example: analyte name "Glucose" with unit "mg/dL" gets " (mg/dL)" appended after the name;
// an absent or empty unit appends nothing.
void AnalyteDetail::setRecords(ControlLot lot, Analyte analyte)
{
    m_state->setRecords(std::move(lot), std::move(analyte));
    QString label = QStringLiteral("مقدار جدید ") + m_state->analyte().name;
    const QString unit = m_state->analyte().unit.value_or(QString());
    if (!unit.isEmpty())
        label += QStringLiteral(" (") + unit + QStringLiteral(")");
    m_valueLabel->setFullText(label);
}

// ---- entry card ----

void AnalyteDetail::buildEntryCard()
{
    // Created with this as parent; adding it to the content column later reparents it into
    // m_content.
    m_entryCard = new AppCard(nullptr, 18, this);
    m_entryCard->setObjectName(QStringLiteral("entryCard"));
    auto *grid = new QWidget(m_entryCard);
    m_entryGrid = new QGridLayout(grid);
    m_entryGrid->setContentsMargins(0, 0, 0, 0);
    m_entryGrid->setHorizontalSpacing(12);
    m_entryGrid->setVerticalSpacing(12);
    m_entryCard->body()->addWidget(grid);

    // The value block stacks the analyte label over the input field; layoutEntryCard finds it
    // again as m_value's parent.
    auto *valueBlock = new QWidget(grid);
    auto *vcol = new QVBoxLayout(valueBlock);
    vcol->setContentsMargins(0, 0, 0, 0);
    vcol->setSpacing(4);
    // The analyte's name in the label may be long: cut with "…", so the recorder and "ثبت" stay.
    m_valueLabel = new ElidedLabel(QString(), valueBlock);
    setTextStyle(m_valueLabel, TextStyle::labelMedium);
    m_value = new QLineEdit(valueBlock);
    m_value->setObjectName(QStringLiteral("valueField"));
    // Left-to-right so numbers are typed and shown in order inside the right-to-left interface.
    m_value->setLayoutDirection(Qt::LeftToRight);
    m_value->setAlignment(Qt::AlignLeft);
    // Only a hint to the input method; it does not reject other text.
    m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_value->setProperty("filled", true);
    m_value->setMinimumHeight(52);
    m_value->addAction(tintedIcon(QStringLiteral("add_chart"), AppTheme::current().muted()), QLineEdit::LeadingPosition);
    vcol->addWidget(m_valueLabel);
    vcol->addWidget(m_value);
    // The state keeps a pointer to the field itself.
    m_state->valueField = m_value;
    // Enter in the field and the save button start the same addEntry coroutine.
    connect(m_value, &QLineEdit::returnPressed, this, [this] { startDetached(m_state->addEntry()); });

    m_recorderBlock = new QWidget(grid);
    auto *rcol = new QVBoxLayout(m_recorderBlock);
    rcol->setContentsMargins(0, 0, 0, 0);
    rcol->setSpacing(4);
    rcol->addWidget(textLabel(QStringLiteral("ثبت\u200cکننده (کاربر) *"), TextStyle::labelMedium, m_recorderBlock));
    m_recorderEmpty = new QLineEdit(QStringLiteral("…"), m_recorderBlock);
    m_recorderEmpty->setObjectName(QStringLiteral("recorderEmpty"));
    m_recorderEmpty->setReadOnly(true);
    m_recorderEmpty->setMinimumHeight(52);
    m_recorderEmpty->addAction(tintedIcon(QStringLiteral("person"), AppTheme::current().muted()), QLineEdit::LeadingPosition);
    m_recorderBox = new ComboBox(m_recorderBlock);
    m_recorderBox->setObjectName(QStringLiteral("recorderBox"));
    m_recorderBox->setMinimumHeight(52);
    m_recorderBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_recorderBox->setMinimumContentsLength(8);
    rcol->addWidget(m_recorderEmpty);
    rcol->addWidget(m_recorderBox);
    // activated fires only on a user choice, so setting the index in code from refreshRecorder
    // does not call chooseRecorder. The bounds check drops indexes beyond the stored names,
    // including -1.
    connect(m_recorderBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_recorderNames.size())
            m_state->chooseRecorder(m_recorderNames[index]);
    });

    m_save = new QPushButton(tintedIcon(QStringLiteral("save"), Qt::white), QStringLiteral("ثبت"), grid);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setFixedHeight(52);
    m_save->setCursor(Qt::PointingHandCursor);
    // A child of the save button, shown while saving instead of the button's icon;
    // refreshEntryCard positions it.
    m_saveRing = new ProgressRing(18, QColor(Qt::white), m_save);
    m_saveRing->hide();
    connect(m_save, &QPushButton::clicked, this, [this] { startDetached(m_state->addEntry()); });

    // Fills the value label from the initial records; m_valueLabel must already exist, so this
    // follows its creation.
    setRecords(m_state->lot(), m_state->analyte());
    layoutEntryCard();
    refreshRecorder();
    refreshEntryCard();
    // Focus is set on the next event-loop pass, after the widget can be shown; the QPointer skips
    // it if the field was deleted meanwhile.
    QTimer::singleShot(0, m_value, [v = QPointer<QLineEdit>(m_value)] {
        if (v)
            v->setFocus();
    });
}

void AnalyteDetail::layoutEntryCard()
{
    // A width of 0 or less, before the first layout, counts as wide. Example: if the padding is p,
    // a 700-pixel card is wide while 700 - 2p is at least 620.
    const int inner = m_entryCard->width() - 2 * m_entryCard->padding();
    const int wide = (m_entryCard->width() <= 0 || inner >= 620) ? 1 : 0;
    // Rearranges only when the mode flips, so ordinary resizes leave the grid alone.
    if (wide == m_entryWide)
        return;
    m_entryWide = wide;
    QWidget *valueBlock = m_value->parentWidget();
    // Taking all three out first keeps each widget in a single cell; clearing all three stretches
    // drops leftovers from the other mode, which uses a different column count.
    m_entryGrid->removeWidget(valueBlock);
    m_entryGrid->removeWidget(m_recorderBlock);
    m_entryGrid->removeWidget(m_save);
    for (int c = 0; c < 3; ++c)
        m_entryGrid->setColumnStretch(c, 0);
    // Wide: value, recorder and save in one row, stretched 3:2. Narrow: value and save on top,
    // recorder spanning both columns below.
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

void AnalyteDetail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutEntryCard();
    // Rows are built differently when wide, so crossing 640 pixels needs a full rebuild; without
    // an evaluation there are no rows.
    if (m_state->qc) {
        const bool wide = m_bottomCards->width() >= 640;
        if (wide != m_rowsWide)
            rebuildCards();
    }
}

void AnalyteDetail::refreshRecorder()
{
    const QStringList names = m_state->recorders;
    m_recorderEmpty->setVisible(names.isEmpty());
    m_recorderBox->setVisible(!names.isEmpty());
    // The drop-down is refilled only when the list actually changes; signals are blocked so
    // clearing and adding items emit nothing.
    if (names != m_recorderNames) {
        // A changed list makes a fresh drop-down.
        m_recorderNames = names;
        const QSignalBlocker block(m_recorderBox);
        m_recorderBox->clear();
        // The drop-down cuts a long name with "…" in its field and its list.
        for (const QString &n : names) {
            m_recorderBox->addItem(tintedIcon(QStringLiteral("person"), AppTheme::current().muted()), n);
            // The full name as tooltip, because the drop-down may elide it.
            m_recorderBox->setItemData(m_recorderBox->count() - 1, n, Qt::ToolTipRole);
        }
    }
    const QSignalBlocker block(m_recorderBox);
    // No chosen recorder, or a name missing from the list, gives indexOf -1, which leaves nothing
    // selected.
    m_recorderBox->setCurrentIndex(m_state->recorder ? int(m_recorderNames.indexOf(*m_state->recorder)) : -1);
}

void AnalyteDetail::refreshEntryCard()
{
    // While saving, the button is disabled and its icon is replaced by the ring.
    const bool busy = m_state->saving;
    m_save->setEnabled(!busy);
    m_save->setIcon(busy ? QIcon() : tintedIcon(QStringLiteral("save"), Qt::white));
    m_saveRing->setVisible(busy);
    if (busy)
        m_saveRing->move(m_save->width() - 18 - 16, (m_save->height() - 18) / 2);
    // Runs on every busyChanged, so the recorder list and selection are re-synced with each busy
    // change as well.
    refreshRecorder();
    // The corrective-action save button exists only while a panel is built; rebuildCards nulls it
    // otherwise.
    if (m_panelSave) {
        m_panelSave->setEnabled(!m_state->savingAction);
        m_panelSave->setIcon(m_state->savingAction ? QIcon() : tintedIcon(QStringLiteral("check"), Qt::white));
        if (m_panelRing)
            m_panelRing->setVisible(m_state->savingAction);
    }
}

// ---- the other cards ----

void AnalyteDetail::rebuildCards()
{
    // While loading, only the ring shows; the cards are still cleared and rebuilt below.
    const bool loading = m_state->loading;
    m_loadingRing->setVisible(loading);
    m_content->setVisible(!loading);
    refreshEntryCard();
    // Hides each widget at once and deletes it later, so it disappears now but is not destroyed
    // while a signal it sent, such as a click, may still be on the stack. Deleting the item frees
    // only the layout entry.
    auto clear = [](QWidget *host) {
        QLayout *layout = host->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    };
    clear(m_topCards);
    clear(m_bottomCards);
    m_rows.clear();
    // These point into the cards being deleted; refreshActions and refreshEntryCard test them for
    // null.
    m_panelFields = nullptr;
    m_panelCounter = nullptr;
    m_panelSave = nullptr;
    m_panelRing = nullptr;
    // Without an evaluation, only the entry card stays visible.
    if (!m_state->qc) {
        m_chartCard->hide();
        return;
    }
    const AnalyteQc &qc = *m_state->qc;
    m_chartCard->show();
    auto *top = static_cast<QVBoxLayout *>(m_topCards->layout());
    if (!qc.hasProfile)
        top->addWidget(profileNotice());
    top->addWidget(statsGrid(qc));
    // The chart keeps its widget and receives the new evaluation here.
    m_chart->setQc(qc);
    m_cardsLayout->addWidget(violationsCard(qc));
    // Must be set before entriesCard, which builds rows with it; a host with no width yet counts
    // as wide. resizeEvent compares against this value.
    m_rowsWide = m_bottomCards->width() <= 0 || m_bottomCards->width() >= 640;
    m_cardsLayout->addWidget(entriesCard(qc));
    // Called again so the new panel save button gets the current busy state.
    refreshEntryCard();
}

QWidget *AnalyteDetail::profileNotice()
{
    auto *card = new AppCard(nullptr, 14, m_topCards);
    card->setObjectName(QStringLiteral("profileNotice"));
    card->setColor(withAlpha(colors::warning, 0.08));
    card->setBorderColor(colors::warning);
    auto *row = new QHBoxLayout;
    row->addWidget(iconLabel(QStringLiteral("build"), colors::warning, 22, card));
    // Reports how many results are still missing before the automatic profile of
    // BiochemService::profileSize results is complete.
    auto *text = textLabel(QStringLiteral("در حال ساخت پروفایل ") + ltrSpan(QStringLiteral("QC")) + QStringLiteral(" — ") +
                               QString::number(m_state->qc->remaining) +
                               QStringLiteral(" داده دیگر تا تکمیل ") + QString::number(BiochemService::profileSize) +
                               QStringLiteral(" داده اولیه."),
                           TextStyle::bodyMedium, card);
    text->setObjectName(QStringLiteral("profileNoticeText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *manual = textButton(QStringLiteral("تعریف دستی"), QStringLiteral("tune"), card);
    manual->setObjectName(QStringLiteral("manualProfileButton"));
    connect(manual, &QPushButton::clicked, this, [this] { startDetached(m_state->defineProfile()); });
    row->addWidget(manual);
    card->body()->addLayout(row);
    return card;
}

QWidget *AnalyteDetail::statsGrid(const AnalyteQc &qc)
{
    auto *grid = new TileGrid(m_topCards);
    grid->setObjectName(QStringLiteral("statsGrid"));
    // The tile contents come from the state's static statTiles, built from the evaluation and the
    // analyte.
    for (const StatTile &t : AnalyteDetailState::statTiles(qc, m_state->analyte()))
        grid->add(statTile(t, grid));
    return grid;
}

QWidget *AnalyteDetail::violationsCard(const AnalyteQc &qc)
{
    const QList<WestgardHit> hits = AnalyteDetailState::allHits(qc);
    auto *card = new AppCard(nullptr, 18, m_bottomCards);
    card->setObjectName(QStringLiteral("violationsCard"));
    // With no Westgard hits, the card is only a green "in control" line.
    if (hits.isEmpty()) {
        card->setColor(withAlpha(colors::success, 0.06));
        card->setBorderColor(withAlpha(colors::success, 0.40));
        auto *row = new QHBoxLayout;
        row->addWidget(iconLabel(QStringLiteral("verified"), colors::success, 22, card));
        auto *text = textLabel(QStringLiteral("هیچ نقض قانون وستگاردی ثبت نشده — تحت کنترل"), TextStyle::titleSmall, card);
        text->setObjectName(QStringLiteral("noViolations"));
        row->addWidget(text, 1);
        card->body()->addLayout(row);
        return card;
    }
    auto *title = new QHBoxLayout;
    title->addWidget(iconLabel(QStringLiteral("rule"), colors::error, 22, card));
    // The count in the title is every hit; the badges below show only distinctHits.
    auto *titleText = textLabel(QStringLiteral("قوانین نقض\u200cشده (") + QString::number(hits.size()) + QStringLiteral(")"),
                                TextStyle::titleMedium, card);
    titleText->setObjectName(QStringLiteral("violationsTitle"));
    title->addWidget(titleText, 1);
    card->body()->addLayout(title);
    auto *badges = new QWidget(card);
    auto *flow = new QVBoxLayout(badges);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(6);
    for (const WestgardHit &h : AnalyteDetailState::distinctHits(hits)) {
        auto *badge = new StatusBadge(westgardRuleLabel(h.rule) + QStringLiteral(" — ") + h.description,
                                      h.verdict == QcVerdict::reject ? colors::error : colors::warning,
                                      QStringLiteral("error_outline"), badges);
        badge->setObjectName(QStringLiteral("ruleBadge"));
        flow->addWidget(badge, 0, Qt::AlignLeading);
    }
    card->body()->addWidget(badges);

    // A panel is built only while a panel target id is set and pointOf still finds that point in
    // this evaluation.
    const std::optional<EvaluatedPoint> target =
        m_state->panelTargetId ? AnalyteDetailState::pointOf(qc, *m_state->panelTargetId) : std::nullopt;
    // Used only when there is no panel target: any rejected point then shows the line saying
    // corrective actions are recorded.
    const bool anyReject = std::any_of(qc.points.begin(), qc.points.end(),
                                       [](const EvaluatedPoint &p) { return p.result.verdict == QcVerdict::reject; });
    if (target) {
        card->body()->addWidget(dividerLine(card));
        const QStringList suggestions = Westgard::suggestedActions(target->result.hits);
        // Stored for refreshActions, which shows how many of these suggestions are checked.
        m_panelSuggestions = int(suggestions.size());
        auto *head = new QHBoxLayout;
        head->addWidget(iconLabel(QStringLiteral("build"), colors::error, 20, card));
        auto *headText = textLabel(QStringLiteral("اقدام اصلاحی برای داده\u200cی ") + Numbers::format(target->entry.value) +
                                       QStringLiteral(" — ") + JalaliUtils::formatDateTime(target->entry.enteredAt),
                                   TextStyle::titleSmall, card);
        headText->setObjectName(QStringLiteral("panelTitle"));
        headText->setWordWrap(true);
        head->addWidget(headText, 1);
        if (!suggestions.isEmpty()) {
            m_panelCounter = textLabel(QString(), TextStyle::labelMedium, card);
            m_panelCounter->setObjectName(QStringLiteral("panelCounter"));
            head->addWidget(m_panelCounter);
        }
        card->body()->addLayout(head);
        card->body()->addWidget(StatusBadge::verdict(target->result.verdict, target->result.decisiveRules(), card), 0,
                                Qt::AlignLeading);
        // The fields are bound by pointer to the state's checked actions and text; each change is
        // passed to the state's redrawActions.
        m_panelFields = correctiveActionFields(
            &m_state->checkedActions, &m_state->actionText, suggestions,
            [this](const std::function<void()> &change) { m_state->redrawActions(change); }, card);
        card->body()->addWidget(m_panelFields);
        auto *buttons = new QHBoxLayout;
        m_panelSave = new QPushButton(tintedIcon(QStringLiteral("check"), Qt::white), QStringLiteral("ثبت اقدام اصلاحی"), card);
        m_panelSave->setObjectName(QStringLiteral("panelSaveButton"));
        m_panelRing = new ProgressRing(18, QColor(Qt::white), m_panelSave);
        m_panelRing->move(10, 8);
        m_panelRing->hide();
        // Copied so the click handler has its own point after target goes out of scope.
        const EvaluatedPoint t = *target;
        connect(m_panelSave, &QPushButton::clicked, this, [this, t] { startDetached(m_state->saveCorrectiveAction(t)); });
        auto *reset = textButton(QStringLiteral("بازنشانی"), QStringLiteral("restart_alt"), card);
        reset->setObjectName(QStringLiteral("panelResetButton"));
        connect(reset, &QPushButton::clicked, this, [this] { m_state->resetActionPanel(); });
        buttons->addWidget(m_panelSave);
        buttons->addWidget(reset);
        buttons->addStretch(1);
        card->body()->addLayout(buttons);
        // Fills the counter and fields right away, not only on the next actionsChanged.
        refreshActions();
    } else if (anyReject) {
        card->body()->addWidget(dividerLine(card));
        auto *row = new QHBoxLayout;
        row->addWidget(iconLabel(QStringLiteral("check_circle"), colors::success, 20, card));
        auto *done = textLabel(QStringLiteral("برای همه\u200cی داده\u200cهای مردود اقدام اصلاحی ثبت شده است."),
                               TextStyle::bodyMedium, card);
        done->setObjectName(QStringLiteral("allActionsDone"));
        row->addWidget(done, 1);
        card->body()->addLayout(row);
    }
    return card;
}

void AnalyteDetail::refreshActions()
{
    // Two checked of five suggestions shows "2/5" followed by the done label.
    if (m_panelCounter)
        m_panelCounter->setText(QString::number(m_state->checkedActions.size()) + QStringLiteral("/") +
                                QString::number(m_panelSuggestions) + QStringLiteral(" انجام\u200cشده"));
    if (m_panelFields)
        m_panelFields->refresh();
}

QWidget *AnalyteDetail::entriesCard(const AnalyteQc &qc)
{
    auto *card = new AppCard(nullptr, 18, m_bottomCards);
    card->setObjectName(QStringLiteral("entriesCard"));
    if (qc.points.isEmpty()) {
        card->body()->addWidget(new EmptyState(QStringLiteral("table_rows"), QStringLiteral("هنوز داده\u200cای ثبت نشده"),
                                               nullptr, card));
        return card;
    }
    card->body()->addWidget(textLabel(QStringLiteral("داده\u200cهای ثبت\u200cشده"), TextStyle::titleMedium, card));
    const QString unit = m_state->analyte().unit.value_or(QString());
    const int count = int(qc.points.size());
    // Example: 25 points with shownCount 10 gives rows for points 24 down to 15, newest first, and
    // a button offering the other 15.
    const int shown = std::min(count, m_state->shownCount);
    for (int i = 0; i < shown; ++i) {
        const EvaluatedPoint &p = qc.points[count - 1 - i];
        auto *row = new EntryRow(p, unit, m_rowsWide, card);
        row->setHighlighted(m_state->highlightId == p.entry.id);
        // Each handler captures its own copy of the point, so it still refers to the right entry
        // when clicked.
        connect(row, &EntryRow::excludeClicked, this, [this, p] { startDetached(m_state->toggleExcluded(p)); });
        connect(row, &EntryRow::actionClicked, this, [this, p] { startDetached(m_state->editCorrectiveAction(p)); });
        connect(row, &EntryRow::editClicked, this, [this, p] { startDetached(m_state->editEntry(p)); });
        connect(row, &EntryRow::deleteClicked, this, [this, p] { startDetached(m_state->deleteEntry(p)); });
        card->body()->addWidget(row);
        // Held as QPointer, so rows() can skip rows already deleted.
        m_rows << row;
    }
    if (count > shown) {
        auto *more = textButton(QStringLiteral("نمایش همه\u200cی داده\u200cها (") + QString::number(count - m_state->shownCount) +
                                    QStringLiteral(" مورد دیگر)"),
                                QStringLiteral("expand_more"), card);
        more->setObjectName(QStringLiteral("showAllButton"));
        connect(more, &QPushButton::clicked, this, [this] { m_state->showAll(); });
        card->body()->addWidget(more, 0, Qt::AlignHCenter);
    }
    return card;
}

// Returns the shown rows that still exist.
QList<EntryRow *> AnalyteDetail::rows() const
{
    QList<EntryRow *> out;
    for (const QPointer<EntryRow> &r : m_rows)
        if (r)
            out << r;
    return out;
}

// Linear search; returns nullptr for an entry not shown, for example one beyond shownCount.
EntryRow *AnalyteDetail::rowOf(qint64 entryId) const
{
    for (EntryRow *r : rows())
        if (r->point().entry.id == entryId)
            return r;
    return nullptr;
}

void AnalyteDetail::refreshHighlight()
{
    for (EntryRow *r : rows())
        r->setHighlighted(m_state->highlightId == r->point().entry.id);
}

// Scrolls the nearest enclosing scroll area so the row's top sits 30% down the viewport. Example:
// row at y = 1200 with a 600-pixel viewport targets 1020, clamped to the bar's range. Nothing
// happens if the row or a scroll area with content is missing.
void AnalyteDetail::scrollTo(qint64 entryId)
{
    EntryRow *row = rowOf(entryId);
    if (!row)
        return;
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if ((area = qobject_cast<QScrollArea *>(w)))
            break;
    if (!area || !area->widget())
        return;
    QScrollBar *bar = area->verticalScrollBar();
    const int y = row->mapTo(area->widget(), QPoint(0, 0)).y();
    const int target = std::clamp(y - int(area->viewport()->height() * 0.3), bar->minimum(), bar->maximum());
    // Owned by the scroll bar and deleted when it stops; it slides the value over 450 ms.
    auto *anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(450);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- one result row ----

EntryRow::EntryRow(EvaluatedPoint point, QString unit, bool wide, QWidget *parent)
    : QWidget(parent), m_point(std::move(point))
{
    // isRejected is the entry's own flag, separate from the Westgard verdict held in r.
    const Entry &e = m_point.entry;
    const WestgardResult &r = m_point.result;
    setObjectName(QStringLiteral("entry-") + QString::number(e.id));
    // Drives m_glow between 0 and 1 over 300 ms, repainting on each step; paintEvent reads it.
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(300);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_glow = v.toReal();
        update();
    });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(6);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    auto *value = textLabel(Numbers::format(e.value) + QStringLiteral(" ") + unit, TextStyle::titleMedium, this);
    value->setObjectName(QStringLiteral("rowValue"));
    value->setFixedWidth(90);
    value->setLayoutDirection(Qt::LeftToRight);
    // A flagged entry's value is drawn muted and smaller.
    if (e.isRejected)
        value->setStyleSheet(QStringLiteral("color: %1; font-size: 12.5px;").arg(AppTheme::current().muted().name()));
    first->addWidget(value);
    auto *timeCol = new QVBoxLayout;
    timeCol->setSpacing(2);
    timeCol->addWidget(textLabel(JalaliUtils::formatDateTime(e.enteredAt), TextStyle::bodyMedium, this));
    // A blank or missing recorder shows no recorder line; a long name is elided to 180 pixels with
    // the full name in the tooltip.
    const QString by = e.recordedBy.value_or(QString()).trimmed();
    if (!by.isEmpty()) {
        auto *who = new QHBoxLayout;
        who->setSpacing(4);
        who->addWidget(iconLabel(QStringLiteral("person"), AppTheme::current().muted(), 14, this));
        auto *name = textLabel(by, TextStyle::bodySmall, this);
        name->setObjectName(QStringLiteral("rowRecorder"));
        name->setMaximumWidth(180);
        name->setText(QFontMetrics(name->font()).elidedText(by, Qt::ElideRight, 180));
        name->setToolTip(by);
        who->addWidget(name);
        who->addStretch(1);
        timeCol->addLayout(who);
    }
    first->addLayout(timeCol);
    auto *z = textLabel(QStringLiteral("Z=") + QString::number(m_point.z, 'f', 2), TextStyle::bodySmall, this);
    z->setObjectName(QStringLiteral("rowZ"));
    z->setLayoutDirection(Qt::LeftToRight);
    first->addWidget(z);
    QList<QWidget *> badges;
    // A verdict badge only for a non-clean result: on the first line when wide, otherwise on a
    // second line with the other badges.
    if (!r.isClean()) {
        auto *badge = StatusBadge::verdict(r.verdict, r.decisiveRules(), this);
        badge->setObjectName(QStringLiteral("rowVerdict"));
        if (wide)
            first->addWidget(badge);
        else
            badges << badge;
    }
    if (e.isRejected) {
        auto *badge = new StatusBadge(QStringLiteral("تأییدنشده — خارج از محاسبات"), colors::blueGrey,
                                      QStringLiteral("block"), this);
        badge->setObjectName(QStringLiteral("rowNotConfirmed"));
        badges << badge;
    }
    first->addStretch(1);
    // The exclude toggle appears for flagged entries (restore) or non-clean results (block); its
    // click is forwarded as excludeClicked.
    if (e.isRejected || !r.isClean()) {
        m_exclude = e.isRejected
                        ? flatIconButton(QStringLiteral("restore"), colors::success, QStringLiteral("بازگرداندن به محاسبات"), this, 34)
                        : flatIconButton(QStringLiteral("block"), colors::blueGrey, QStringLiteral("خارج کردن از محاسبات"), this, 34);
        m_exclude->setObjectName(QStringLiteral("excludeButton"));
        connect(m_exclude, &QPushButton::clicked, this, &EntryRow::excludeClicked);
        first->addWidget(m_exclude);
    }
    if (!r.isClean()) {
        // The icon and tooltip depend on whether a corrective action is already recorded.
        m_action = e.hasCorrectiveAction()
                       ? flatIconButton(QStringLiteral("build_circle"), colors::success, QStringLiteral("ویرایش اقدام اصلاحی"), this, 34)
                       : flatIconButton(QStringLiteral("build"), colors::warning, QStringLiteral("ثبت اقدام اصلاحی"), this, 34);
        m_action->setObjectName(QStringLiteral("actionButton"));
        connect(m_action, &QPushButton::clicked, this, &EntryRow::actionClicked);
        first->addWidget(m_action);
    }
    m_edit = flatIconButton(QStringLiteral("edit"), AppTheme::current().muted(), QStringLiteral("ویرایش"), this, 34);
    m_edit->setObjectName(QStringLiteral("editButton"));
    connect(m_edit, &QPushButton::clicked, this, &EntryRow::editClicked);
    first->addWidget(m_edit);
    m_delete = flatIconButton(QStringLiteral("delete"), colors::error, QStringLiteral("حذف"), this, 34);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    connect(m_delete, &QPushButton::clicked, this, &EntryRow::deleteClicked);
    first->addWidget(m_delete);
    col->addLayout(first);
    if (!badges.isEmpty()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        for (QWidget *b : badges)
            line->addWidget(b);
        line->addStretch(1);
        col->addLayout(line);
    }
    // A recorded corrective action is shown trimmed in a light green box under the row.
    if (e.hasCorrectiveAction()) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("rowAction"));
        box->setAttribute(Qt::WA_StyledBackground, true);
        box->setStyleSheet(QStringLiteral("#rowAction { background: %1; border-radius: 8px; }")
                               .arg(withAlpha(colors::success, 0.08).name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(8, 6, 8, 6);
        row->addWidget(iconLabel(QStringLiteral("handyman"), colors::success, 14, box), 0, Qt::AlignTop);
        auto *text = textLabel(QStringLiteral("اقدام اصلاحی: ") + e.correctiveAction->trimmed(), TextStyle::bodySmall, box);
        text->setObjectName(QStringLiteral("rowActionText"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        col->addWidget(box);
    }
}

void EntryRow::setHighlighted(bool on)
{
    // Re-setting the same state does nothing, so an animation in progress is not restarted.
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    m_anim->stop();
    // Starting from the current glow keeps a reversal mid-animation smooth instead of jumping to 0
    // or 1.
    m_anim->setStartValue(m_glow);
    m_anim->setEndValue(on ? 1.0 : 0.0);
    m_anim->start();
}

void EntryRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor verdict = verdictColor(m_point.result.verdict);
    const QColor base = AppTheme::current().background();
    // m_glow is the mixing weight between the plain background and a 12% verdict tint.
    const QColor fill = mixColors(base, mixColors(base, verdict, 0.12), m_glow);
    QColor border = verdict;
    // The border's alpha is m_glow: invisible when not highlighted, fully opaque when highlighted.
    border.setAlphaF(m_glow);
    QPainterPath path;
    // Inset by 1 pixel so the 2-pixel border is not clipped at the widget's edges.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 2));
    p.drawPath(path);
}

} // namespace qc
