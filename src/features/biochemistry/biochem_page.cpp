/*
 * Shows the control materials in a side list and, for the chosen material, a detail column with
 * its lots, its analytes, two flag toggles and one AnalyteDetail panel. BiochemPageState holds the
 * data. Its changed signal calls redraw, which rebuilds the list, then the detail column, then
 * runs applyLayout to set what is visible. Its flagsChanged signal replaces only the analyte row.
 * Taps on cards, chips and buttons start detached coroutines on the state, and their results come
 * back through those signals. The materials list is rebuilt only when its signature changes, and
 * the analyte panel survives rebuilds while its lot and analyte stay the same.
 */
#include "features/biochemistry/biochem_page.h"

#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/responsive.h"
#include "core/utils/text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/wrapping_label.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/app_card.h"
#include "core/widgets/chip.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/fade_slide_in.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/section_header.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/reread_when_gone.h"
#include "features/auth/session_controller.h"
#include "features/biochemistry/panel/analyte_chip.h"
#include "features/biochemistry/panel/analyte_detail_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qc {

namespace {

// A name in a card or title: cut with "…" when its place is narrow, whole in the tooltip; it
// stands beside its icon whatever its direction.
ElidedLabel *styledName(const QString &text, TextStyle style, QWidget *parent)
{
    // The compact title is also made this way with empty text; applyLayout fills it later through
    // setFullText.
    auto *label = new ElidedLabel(text, parent);
    setTextStyle(label, style);
    alignToStart(label);
    return label;
}

// The label beside a flag's check box: a flat button that turns the flag over too, whose text
// wraps, so that a narrow panel shows it whole without scrolling sideways.
class FlagLabel : public QPushButton {
public:
    // The button keeps no text of its own, so the accessible name carries the label. The
    // stylesheet zeroes the button's padding, and the inner layout adds kPadX and kPadY around the
    // words instead. The words ignore the mouse, so a click on them reaches the button.
    FlagLabel(const QString &label, QWidget *parent) : QPushButton(parent)
    {
        setFlat(true);
        setProperty("variant", QStringLiteral("text"));
        setStyleSheet(QStringLiteral("QPushButton { padding: 0; }"));
        setAccessibleName(label);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto *inside = new QHBoxLayout(this);
        inside->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
        m_words = new WrappingLabel(label, this);
        m_words->setObjectName(QStringLiteral("flagText"));
        m_words->setTextFormat(Qt::PlainText);
        m_words->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextStyle(m_words, TextStyle::labelLarge);
        inside->addWidget(m_words);
    }
    // Both hints add the padding on each side to the words' own hints. For example, words of
    // 120×20 give 128×32.
    QSize sizeHint() const override
    {
        const QSize words = m_words->sizeHint();
        return {words.width() + 2 * kPadX, words.height() + 2 * kPadY};
    }
    QSize minimumSizeHint() const override
    {
        const QSize words = m_words->minimumSizeHint();
        return {words.width() + 2 * kPadX, words.height() + 2 * kPadY};
    }
    // Height follows width, so a narrow panel gets a taller label. At width 200 the words are
    // asked for their height at 192; if they need 40, the label asks for 52.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_words->heightForWidth(width - 2 * kPadX) + 2 * kPadY; }

private:
    // These constants are used both as the layout margins and in every size hint. If the two
    // disagreed, the hints would leave too little room and cut the text.
    static constexpr int kPadX = 4, kPadY = 6;
    WrappingLabel *m_words = nullptr;
};

// In a colour of the theme (kept through a change of theme) or a fixed one.
QPushButton *iconButton(const QString &icon, std::function<QColor()> color, const QString &tip, const QString &name,
                        QWidget *parent)
{
    // This overload calls the colour function again when the theme changes. The object name lets
    // the button be found by name.
    QPushButton *b = flatIconButton(icon, std::move(color), tip, parent);
    b->setObjectName(name);
    return b;
}
// This overload keeps a fixed colour whatever the theme.
QPushButton *iconButton(const QString &icon, const QColor &color, const QString &tip, const QString &name,
                        QWidget *parent)
{
    QPushButton *b = flatIconButton(icon, color, tip, parent);
    b->setObjectName(name);
    return b;
}


// The widget in keep stays in the layout. rebuildDetail passes the live analyte panel here, so it
// survives the clearing.
void clearLayout(QLayout *layout, QWidget *keep)
{
    clearLayoutLater(layout, keep);
}

} // namespace

// The state is a QObject child of the page. Its view back-pointer is what the reread lambda hands
// to startDetached.
BiochemPage::BiochemPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BiochemPage"));
    m_state = new BiochemPageState(this);
    m_state->view = this;
    // A write on a material, lot or analyte deleted elsewhere: the page reads its lists again,
    // the lot and analyte chosen kept where they still exist.
    rereadWhenRowGone(this, [state = QPointer<BiochemPageState>(m_state)] {
        if (!state)
            return;
        auto reread = [](QPointer<BiochemPageState> s) -> QCoro::Task<> {
            // The ids are taken before the reload, because loadMaterials may clear the chosen lot
            // and analyte. After the await, s is checked again, since the state may be gone by the
            // time the read finishes.
            const std::optional<qint64> lotId = s->lot ? std::optional<qint64>(s->lot->id) : std::nullopt;
            const std::optional<qint64> analyteId = s->analyte ? std::optional<qint64>(s->analyte->id) : std::nullopt;
            QCoro::Task<> reload = s->loadMaterials();
            co_await std::move(reload);
            // A material that is gone is no longer chosen, nor are its lots.
            if (s && s->material)
                s->restoreSelection(lotId, analyteId);
        };
        startDetached(state->view, BiochemPageState::refreshNotDone(), reread(state));
    });

    // The page is one row: the materials panel, a 1px divider, and the detail column, which takes
    // all the remaining width through its stretch of 1.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Materials panel.
    m_materials = new QWidget(this);
    m_materials->setObjectName(QStringLiteral("materialsPanel"));
    auto *mcol = new QVBoxLayout(m_materials);
    mcol->setContentsMargins(16, 16, 16, 16);
    mcol->setSpacing(12);
    auto *head = new QHBoxLayout;
    // The title's stretch of 1 pushes the add button to the end of the header.
    head->addWidget(plainTextLabel(QStringLiteral("سرم\u200cهای کنترل"), TextStyle::titleLarge, m_materials), 1);
    auto *add = new QPushButton(tintedIcon(QStringLiteral("add"), Qt::white), QString(), m_materials);
    add->setObjectName(QStringLiteral("addMaterialButton"));
    add->setToolTip(QStringLiteral("افزودن سرم کنترل"));
    add->setFixedSize(40, 40);
    connect(add, &QPushButton::clicked, this, [this] { startDetached(m_state->addMaterial()); });
    head->addWidget(add);
    mcol->addLayout(head);
    // When the failure panel starts or stops failing, the page redraws. rebuildMaterials then
    // switches between the spinning ring and an empty stretch.
    m_failure = new ReadFailurePanel(m_materials);
    m_state->failure = m_failure;
    connect(m_failure, &ReadFailurePanel::failingChanged, this, &BiochemPage::redraw);
    mcol->addWidget(m_failure);
    // Only this body's layout is cleared and refilled by rebuildMaterials; the header and the
    // failure panel above it stay put.
    m_materialsBody = new QWidget(m_materials);
    new QVBoxLayout(m_materialsBody);
    m_materialsBody->layout()->setContentsMargins(0, 0, 0, 0);
    mcol->addWidget(m_materialsBody, 1);
    row->addWidget(m_materials);

    m_divider = dividerLine(this, Qt::Vertical);
    m_divider->setFixedWidth(1);
    row->addWidget(m_divider);

    // Detail column.
    m_detailColumn = new QWidget(this);
    auto *dcol = new QVBoxLayout(m_detailColumn);
    dcol->setContentsMargins(0, 0, 0, 0);
    dcol->setSpacing(0);
    // This header holds a back button and the material's name. applyLayout shows it only in
    // compact mode with a material chosen.
    m_compactHeader = new QWidget(m_detailColumn);
    auto *chead = new QHBoxLayout(m_compactHeader);
    chead->setContentsMargins(12, 8, 12, 8);
    auto *back = iconButton(QStringLiteral("arrow_forward"), themeColor(&AppTheme::text), QString(),
                            QStringLiteral("backButton"), m_compactHeader);
    connect(back, &QPushButton::clicked, this, [this] { m_state->back(); });
    chead->addWidget(back);
    m_compactTitle = styledName(QString(), TextStyle::headlineSmall, m_compactHeader);
    chead->addWidget(m_compactTitle, 1);
    dcol->addWidget(m_compactHeader);
    // Because the scroll area resizes its widget, the content width follows the viewport, and only
    // vertical scrolling is needed.
    m_detailScroll = new QScrollArea(m_detailColumn);
    m_detailScroll->setObjectName(QStringLiteral("detailScroll"));
    m_detailScroll->setWidgetResizable(true);
    m_detailScroll->setFrameShape(QFrame::NoFrame);
    m_detailContent = new QWidget(m_detailScroll);
    m_detailLayout = new QVBoxLayout(m_detailContent);
    m_detailLayout->setContentsMargins(20, 20, 20, 20);
    m_detailLayout->setSpacing(16);
    m_detailScroll->setWidget(m_detailContent);
    // Reloads of the panel (a progress ring, cards made anew) keep the place the user scrolled to.
    m_detailKeeper = new ScrollKeeper(m_detailScroll);
    dcol->addWidget(m_detailScroll, 1);
    row->addWidget(m_detailColumn, 1);

    // changed rebuilds everything. flagsChanged only checks the analyte chips and replaces their
    // row if any of them differs.
    connect(m_state, &BiochemPageState::changed, this, &BiochemPage::redraw);
    connect(m_state, &BiochemPageState::flagsChanged, this, &BiochemPage::refreshFlags);
    // Session changes also redraw the page. The link is made only when a registry exists.
    if (AppRegistry::hasCurrent())
        connect(&AppRegistry::current().get<SessionController>(), &SessionController::changed, this,
                &BiochemPage::redraw);

    // The first redraw runs before loadOpening starts, so the page shows its loading state at
    // once.
    redraw();
    startDetached(this, BiochemPageState::materialsNotRead(), m_state->loadOpening());
}

// Compactness depends on the width, so every resize and every show reapplies the layout.
void BiochemPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void BiochemPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyLayout();
}

void BiochemPage::applyLayout()
{
    // In compact mode only one side is visible: the list while no material is chosen, the detail
    // column once one is. In wide mode the list has a fixed width of 300 and both sides are shown.
    m_compact = Responsive::isCompact(this);
    const bool chosen = m_state->material.has_value();
    if (m_compact) {
        // These calls undo the fixed width set in wide mode, because setFixedWidth sets both the
        // minimum and the maximum.
        m_materials->setMinimumWidth(0);
        m_materials->setMaximumWidth(QWIDGETSIZE_MAX);
        m_materials->setVisible(!chosen);
        m_divider->setVisible(false);
        m_detailColumn->setVisible(chosen);
        m_compactHeader->setVisible(chosen);
    } else {
        m_materials->setFixedWidth(300);
        m_materials->setVisible(true);
        m_divider->setVisible(true);
        m_detailColumn->setVisible(true);
        m_compactHeader->setVisible(false);
    }
    // The title is set even in wide mode, where its header is hidden, so it is already right when
    // the page turns compact.
    if (chosen)
        m_compactTitle->setFullText(userText(m_state->material->name));
}

// The widgets are rebuilt first, so that applyLayout sets the visibility of the new ones.
void BiochemPage::redraw()
{
    rebuildMaterials();
    rebuildDetail();
    applyLayout();
}

// ---- materials ----

QWidget *BiochemPage::pinButton(const ControlMaterial &m, QWidget *parent)
{
    // A pinned material uses a fixed primary colour, while an unpinned one follows the theme's
    // muted colour.
    const std::function<QColor()> color = m.isPinned ? std::function<QColor()>([] { return colors::primary; })
                                                     : themeColor(&AppTheme::muted);
    auto *b = iconButton(QStringLiteral("push_pin"), color,
                         m.isPinned ? QStringLiteral("برداشتن سنجاق") : QStringLiteral("سنجاق بالای فهرست"),
                         QStringLiteral("pin-") + QString::number(m.id), parent);
    // The material is captured by value, so the toggle acts on the copy taken when the button was
    // made.
    connect(b, &QPushButton::clicked, this, [this, m] { startDetached(m_state->togglePin(m)); });
    return b;
}

// The card starts with no parent. It is returned inside a FadeSlideIn that takes its index, while
// m_cards keeps the card itself so that later selection changes can restyle it.
QWidget *BiochemPage::materialCard(const ControlMaterial &m, int index)
{
    auto *card = new AppCard(nullptr, 14);
    card->setObjectName(QStringLiteral("material-") + QString::number(m.id));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *square = new QLabel(card);
    square->setFixedSize(40, 40);
    square->setAlignment(Qt::AlignCenter);
    // The pixmap is drawn at the card's device pixel ratio so it stays sharp on high-density
    // screens.
    square->setPixmap(iconPixmap(QStringLiteral("bloodtype"), colors::error, 22, card->devicePixelRatioF()));
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(withAlpha(colors::error, 0.10).name(QColor::HexArgb)));
    row->addWidget(square);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(styledName(userText(m.name), TextStyle::titleMedium, card));
    col->addWidget(styledName(rtlLine(BiochemPageState::materialSubtitle(m)), TextStyle::bodySmall, card));
    row->addLayout(col, 1);
    row->addWidget(pinButton(m, card));
    card->body()->addLayout(row);
    card->setOnTap([this, m] { startDetached(this, BiochemPageState::refreshNotDone(), m_state->selectMaterial(m)); });
    // The selected card gets an 8% primary tint and a primary border; every other card has both
    // cleared.
    const bool selected = m_state->material && m_state->material->id == m.id;
    card->setColor(selected ? std::optional<QColor>(withAlpha(colors::primary, 0.08)) : std::nullopt);
    card->setBorderColor(selected ? std::optional<QColor>(colors::primary) : std::nullopt);
    m_cards << qMakePair(m.id, QPointer<QWidget>(card));
    return new FadeSlideIn(card, index);
}

void BiochemPage::rebuildMaterials()
{
    // While the panel above tells that the list could not be read, no ring spins under it.
    const bool waiting = m_state->loading && !m_failure->failing();
    // The signature covers the loading mode and each material's id, pin, name, company and level.
    // For example, a loaded list with one pinned material of id 3, named A, with no company or
    // level, gives "3pA||;". A pin, a rename or a reorder changes the signature, but a change of
    // selection does not.
    QString signature = m_state->loading ? (waiting ? QStringLiteral("loading") : QStringLiteral("failed")) : QString();
    for (const ControlMaterial &m : m_state->materials)
        signature += QString::number(m.id) + (m.isPinned ? "p" : "u") + m.name + "|" + m.company.value_or("") + "|" +
                     m.level.value_or("") + ";";
    if (signature != m_materialsSignature) {
        m_materialsSignature = signature;
        // m_cards is cleared together with the cards it points to, so the selection loop below
        // never walks stale entries.
        m_cards.clear();
        clearLayout(m_materialsBody->layout(), nullptr);
        auto *body = static_cast<QVBoxLayout *>(m_materialsBody->layout());
        // There are four cases. While waiting, a ring is shown. When the read failed, there is
        // only a stretch, since the panel above reports the failure. An empty list gets an empty
        // state with an add action. Otherwise the cards go in a scroll list.
        if (waiting) {
            body->addWidget(new ProgressRing(36, std::nullopt, m_materialsBody), 0, Qt::AlignHCenter | Qt::AlignTop);
        } else if (m_state->loading) {
            body->addStretch(1);
        } else if (m_state->materials.empty()) {
            auto *action = new QPushButton(tintedIcon(QStringLiteral("add"), colors::primary), QStringLiteral("افزودن سرم کنترل"));
            action->setProperty("variant", QStringLiteral("outlined"));
            connect(action, &QPushButton::clicked, this, [this] { startDetached(m_state->addMaterial()); });
            body->addWidget(new EmptyState(QStringLiteral("science"), QStringLiteral("هنوز سرم کنترلی تعریف نشده"), action,
                                           m_materialsBody));
            body->addStretch(1);
        } else {
            auto *scroll = new QScrollArea(m_materialsBody);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto *list = new QWidget(scroll);
            auto *col = new QVBoxLayout(list);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(10);
            int i = 0;
            for (const ControlMaterial &m : m_state->materials)
                col->addWidget(materialCard(m, i++));
            col->addStretch(1);
            scroll->setWidget(list);
            body->addWidget(scroll, 1);
        }
        // Fresh cards already carry their selection marks, so the loop below is skipped.
        return;
    }
    // Same list: only the selection marks change.
    for (const auto &[id, widget] : m_cards) {
        auto *card = qobject_cast<AppCard *>(widget.data());
        // The QPointer is null if the card is already gone, and such an entry is skipped.
        if (!card)
            continue;
        const bool selected = m_state->material && m_state->material->id == id;
        card->setColor(selected ? std::optional<QColor>(withAlpha(colors::primary, 0.08)) : std::nullopt);
        card->setBorderColor(selected ? std::optional<QColor>(colors::primary) : std::nullopt);
    }
}

// ---- detail ----

QWidget *BiochemPage::lotRow(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("lotRow"));
    auto *flow = new FlowLayout(box, 8, 8);
    flow->addWidget(plainTextLabel(QStringLiteral("لات نامبر:"), TextStyle::titleSmall, box));
    // Only the lots the state lists as visible get chips. Archived lots carry an archive icon, and
    // the chosen lot's chip is checked.
    for (const ControlLot &l : m_state->visibleLots()) {
        auto *chip = new Chip(rtlLine(BiochemPageState::lotChipLabel(l)), l.status == LotStatus::archived ? QStringLiteral("archive") : QString(), box);
        chip->setObjectName(QStringLiteral("lot-") + QString::number(l.id));
        chip->setCheckable(true);
        chip->setChecked(m_state->lot && m_state->lot->id == l.id);
        // Choosing a lot is synchronous and is not started as a coroutine.
        connect(chip, &Chip::clicked, this, [this, l] { m_state->selectLot(l); });
        flow->addWidget(chip);
    }
    auto *newLot = new Chip(QStringLiteral("لات نامبر جدید"), QStringLiteral("add"), box);
    newLot->setObjectName(QStringLiteral("newLotChip"));
    connect(newLot, &Chip::clicked, this, [this] { startDetached(m_state->addLot()); });
    flow->addWidget(newLot);
    auto *archived = new Chip(QStringLiteral("نمایش آرشیو"), QStringLiteral("inventory_2"), box);
    archived->setObjectName(QStringLiteral("showArchivedChip"));
    archived->setCheckable(true);
    archived->setChecked(m_state->showArchived);
    connect(archived, &Chip::clicked, this, [this](bool on) { m_state->setShowArchived(on); });
    flow->addWidget(archived);
    // Lot buttons appear only while a lot is chosen. A lot that is not archived gets an archive
    // button. An archived one gets a restore button only for an admin, so for anyone else it shows
    // just edit and delete.
    if (m_state->lot) {
        // The lot's buttons wrap as one group, never apart.
        auto *group = new QWidget(box);
        group->setObjectName(QStringLiteral("lotButtons"));
        auto *buttons = new QHBoxLayout(group);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(2);
        if (m_state->lot->status != LotStatus::archived) {
            auto *b = iconButton(QStringLiteral("archive"), themeColor(&AppTheme::muted), QStringLiteral("آرشیو لات"),
                                 QStringLiteral("archiveLotButton"), group);
            connect(b, &QPushButton::clicked, this, [this] { startDetached(m_state->archiveLot()); });
            buttons->addWidget(b);
        } else if (m_state->isAdmin()) {
            auto *b = iconButton(QStringLiteral("unarchive"), colors::success, QStringLiteral("بازیابی از آرشیو (فقط مدیر)"),
                                 QStringLiteral("restoreLotButton"), group);
            connect(b, &QPushButton::clicked, this, [this] { startDetached(m_state->unarchiveLot()); });
            buttons->addWidget(b);
        }
        auto *edit = iconButton(QStringLiteral("edit"), themeColor(&AppTheme::muted), QStringLiteral("ویرایش لات"),
                                QStringLiteral("editLotButton"), group);
        connect(edit, &QPushButton::clicked, this, [this] { startDetached(m_state->editLot()); });
        buttons->addWidget(edit);
        auto *del = iconButton(QStringLiteral("delete"), colors::error, QStringLiteral("حذف لات"),
                               QStringLiteral("deleteLotButton"), group);
        connect(del, &QPushButton::clicked, this, [this] { startDetached(m_state->deleteLot()); });
        buttons->addWidget(del);
        flow->addWidget(group);
    }
    return box;
}

QWidget *BiochemPage::analyteRow(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("analyteRow"));
    auto *flow = new FlowLayout(box, 6, 6);
    flow->addWidget(plainTextLabel(QStringLiteral("تست:"), TextStyle::titleSmall, box));
    for (const Analyte &a : m_state->analytes) {
        // Each chip carries its analyte's CV dot and dashed outline. The tooltip is set only when
        // the state gives a non-empty one.
        auto *chip = new AnalyteChip(a.id, a.name, m_state->showsCvDot(a), m_state->showsDashed(a), box);
        chip->chip()->setChecked(m_state->analyte && m_state->analyte->id == a.id);
        const QString tip = m_state->chipTooltip(a);
        if (!tip.isEmpty())
            chip->chip()->setToolTip(tip);
        connect(chip->chip(), &Chip::clicked, this, [this, a] { m_state->selectAnalyte(a); });
        flow->addWidget(chip);
    }
    auto *newAnalyte = new Chip(QStringLiteral("تست جدید"), QStringLiteral("add"), box);
    newAnalyte->setObjectName(QStringLiteral("newAnalyteChip"));
    connect(newAnalyte, &Chip::clicked, this, [this] { startDetached(m_state->addAnalyte()); });
    flow->addWidget(newAnalyte);
    if (m_state->analyte) {
        auto *edit = iconButton(QStringLiteral("edit"), themeColor(&AppTheme::muted), QStringLiteral("ویرایش تست"),
                                QStringLiteral("editAnalyteButton"), box);
        connect(edit, &QPushButton::clicked, this, [this] { startDetached(m_state->editAnalyte()); });
        flow->addWidget(edit);
        auto *del = iconButton(QStringLiteral("delete"), colors::error, QStringLiteral("حذف تست"),
                               QStringLiteral("deleteAnalyteButton"), box);
        connect(del, &QPushButton::clicked, this, [this] { startDetached(m_state->deleteAnalyte()); });
        flow->addWidget(del);
    }
    return box;
}

void BiochemPage::refreshFlags()
{
    // There is nothing to compare until a detail with a material has built the row.
    if (!m_analyteRow)
        return;
    const auto chips = m_analyteRow->findChildren<AnalyteChip *>(Qt::FindDirectChildrenOnly);
    // The chips are compared with the analytes in order. A different count, for example after an
    // analyte was added, forces a rebuild at once. Otherwise the first chip whose id, dot, outline
    // or tooltip differs from the state's ends the loop, and the row is rebuilt.
    bool same = qsizetype(chips.size()) == qsizetype(m_state->analytes.size());
    for (qsizetype i = 0; same && i < chips.size(); ++i) {
        const Analyte &a = m_state->analytes[size_t(i)];
        const AnalyteChip *chip = chips[i];
        same = chip->analyteId() == a.id && chip->hasDot() == m_state->showsCvDot(a) &&
               chip->isDashed() == m_state->showsDashed(a) &&
               chip->chip()->toolTip() == m_state->chipTooltip(a);
    }
    if (same)
        return;
    QWidget *old = m_analyteRow;
    m_analyteRow = analyteRow(m_detailContent);
    // replaceWidget returns the layout item that wrapped the old row. Only that item is deleted
    // here, and the old widget is passed to retireLater.
    delete m_detailLayout->replaceWidget(old, m_analyteRow);
    retireLater(old);
}

// The check box and the label both call toggleFlag with the key only. The box's own checked state
// is never passed, so the state decides the new value and the redraw shows it.
QWidget *BiochemPage::flagToggle(const QString &label, const QString &key, bool value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto *box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("flag-") + key);
    box->setChecked(value);
    // Both turn over the flag as it is now, not as it was when the row was made.
    connect(box, &QCheckBox::clicked, this, [this, key] { startDetached(m_state->toggleFlag(key)); });
    h->addWidget(box);
    auto *text = new FlagLabel(label, row);
    text->setObjectName(QStringLiteral("flagLabel-") + key);
    connect(text, &QPushButton::clicked, this, [this, key] { startDetached(m_state->toggleFlag(key)); });
    h->addWidget(text, 1);
    return row;
}

void BiochemPage::rebuildDetail()
{
    const BiochemPageState &s = *m_state;
    // Another material starts at the top; every other rebuild keeps the place.
    const qint64 materialId = s.material ? s.material->id : -1;
    // The scroll place is reset only when the material changes, including a change to or from
    // none, which counts as -1.
    if (materialId != m_shownMaterial) {
        m_shownMaterial = materialId;
        m_detailKeeper->reset();
    }
    // The analyte panel stays while its lot and analyte stay; a new pair gets a fresh panel.
    const QString wanted = s.material && s.lot && s.analyte ? AnalyteDetail::identity(s.lot->id, s.analyte->id) : QString();
    // The panel's object name is compared with the wanted identity, for example "12-5" for lot 12
    // and analyte 5. With no analyte chosen, the wanted name is empty and any panel is dropped.
    // The hide keeps the dropped panel from showing before deleteLater removes it.
    if (m_detail && m_detail->objectName() != wanted) {
        m_detail->hide();
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    // Every other widget goes, so the header, rows and toggles are made anew on each rebuild.
    clearLayout(m_detailLayout, m_detail);

    // With no material chosen, only a centred empty state is shown between two stretches, and
    // there is no footer.
    if (!s.material) {
        m_detailLayout->addStretch(1);
        m_detailLayout->addWidget(new EmptyState(QStringLiteral("touch_app"), QStringLiteral("یک سرم کنترل را انتخاب کنید"),
                                                 nullptr, m_detailContent));
        m_detailLayout->addStretch(1);
        return;
    }
    const ControlMaterial &m = *s.material;
    // The edit button and a fresh pin button are created without a parent and handed to the
    // SectionHeader.
    auto *edit = new QPushButton(tintedIcon(QStringLiteral("edit"), colors::primary), QStringLiteral("ویرایش سرم کنترل"));
    edit->setObjectName(QStringLiteral("editMaterialButton"));
    edit->setProperty("variant", QStringLiteral("outlined"));
    connect(edit, &QPushButton::clicked, this, [this] { startDetached(m_state->editMaterial()); });
    auto *header = new SectionHeader(userText(m.name), rtlLine(BiochemPageState::materialSubtitle(m)), QStringLiteral("bloodtype"),
                                     {pinButton(m, nullptr), edit}, m_detailContent);
    header->setObjectName(QStringLiteral("materialHeader"));
    m_detailLayout->addWidget(header);
    m_detailLayout->addWidget(lotRow(m_detailContent));
    m_analyteRow = analyteRow(m_detailContent);
    m_detailLayout->addWidget(m_analyteRow);
    // The flag toggles appear only when the material has at least one analyte.
    if (!s.analytes.empty()) {
        m_detailLayout->addWidget(flagToggle(QStringLiteral("نقطه\u200cی قرمز کنار تست\u200cهایی که CV آن\u200cها بیش از حد مجاز است"),
                                             BiochemPageState::kFlagCv, s.flagCv, m_detailContent));
        m_detailLayout->addWidget(flagToggle(QStringLiteral("خط\u200cچین قرمز دور تست\u200cهایی که نقض وستگارد دارند"),
                                             BiochemPageState::kFlagWestgard, s.flagWestgard, m_detailContent));
    }
    // When the state has a message, a card shows it in place of the panel. Otherwise lot and
    // analyte are dereferenced below, so detailMessage must return a message whenever either of
    // them is missing.
    if (const std::optional<QString> message = s.detailMessage()) {
        auto *card = new AppCard(nullptr, 18, m_detailContent);
        card->setObjectName(QStringLiteral("detailMessage"));
        auto *text = plainTextLabel(*message, TextStyle::titleSmall, card, true);
        text->setAlignment(Qt::AlignCenter);
        card->body()->addWidget(text);
        m_detailLayout->addWidget(card);
    } else {
        // A new panel is created with an empty callback. Its onChanged is set right after, guarded
        // by QPointers so that a late call after the page or panel is gone does nothing.
        if (!m_detail) {
            m_detail = new AnalyteDetail(*s.lot, *s.analyte, {}, m_detailContent);
            QPointer<BiochemPageState> state(m_state);
            QPointer<AnalyteDetail> panel(m_detail);
            // Each evaluation passes the panel's lot and analyte ids, its stats, its lot figures
            // and its open violations to analyteChanged. Before any evaluation exists, all three
            // figures are null.
            m_detail->state().onChanged = [state, panel] {
                if (!state || !panel)
                    return;
                // The panel's latest evaluation carries the figures of the analyte's flags.
                const AnalyteDetailState &evaluated = panel->state();
                const std::optional<AnalyteQc> &qc = evaluated.qc;
                const std::optional<StatResult> included = qc ? std::optional<StatResult>(qc->stats) : std::nullopt;
                startDetached(state->analyteChanged(evaluated.lot().id, evaluated.analyte().id, included,
                                                    qc ? qc->lot : std::nullopt,
                                                    qc ? qc->openViolations : std::nullopt));
            };
        } else {
            // A kept panel only gets the new records and is not evaluated again.
            m_detail->setRecords(*s.lot, *s.analyte);
        }
        // The panel is added after the rows built above, so it stays below them in the column.
        m_detailLayout->addWidget(m_detail);
        m_detail->show();
    }
    // The date is read at each rebuild, so the line changes only when the detail is redrawn.
    auto *footer = plainTextLabel(QStringLiteral("تاریخ امروز: ") + JalaliUtils::formatDateTime(JalaliUtils::nowMs()),
                          TextStyle::bodySmall, m_detailContent);
    footer->setObjectName(QStringLiteral("todayLine"));
    m_detailLayout->addWidget(footer);
    m_detailLayout->addStretch(1);
}

} // namespace qc
