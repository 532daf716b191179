/*
 * Builds the report screen once and then keeps every control in step with a ReportsPageState. Each
 * user action goes to a state setter or coroutine, the state emits changed, and refresh rewrites
 * every control from the state with its signals blocked, so those writes do not feed back into the
 * state. The drop-downs and analyte chips are rebuilt only when the ids they show differ from the
 * ids shown last (m_materialIds, m_lotIds, m_chipIds); otherwise only their selection is set. The
 * constructor builds the widgets, connects changed, runs a first refresh and only then starts the
 * material read. An event filter stops the mouse wheel from changing a drop-down that lacks focus.
 */
#include "features/reports/reports_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/chip.h"
#include "core/widgets/combo_box.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/section_header.h"
#include "core/widgets/widget_pieces.h"
#include "features/reports/reports_page_state.h"
#include "features/settings/lab_name_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qc {
namespace {

// A card with a title over its content column.
AppCard *titledCard(const QString &title, QVBoxLayout *&column, QWidget *parent)
{
    // The body is made without a parent and handed to the AppCard, and the column is returned
    // through the reference so the caller can add rows under the title.
    auto *body = new QWidget;
    column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // With an empty title no label is added, and the caller's rows start at the top of the card.
    if (!title.isEmpty())
        column->addWidget(plainTextLabel(title, TextStyle::titleMedium, body));
    return new AppCard(body, 18, parent);
}

// Each piece is moved under a new host widget and placed in a FlowLayout, so pieces made with a
// null parent still end up owned by the host; the second spacing is fixed at 8.
QWidget *flowOf(const QList<QWidget *> &pieces, int spacing, QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *flow = new FlowLayout(host, spacing, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : pieces) {
        w->setParent(host);
        flow->addWidget(w);
    }
    return host;
}

// Both the combo box and its block get the same fixed width, so the label column matches the box,
// for example 240 px for the material box, with the box at least 44 px tall.
QWidget *labelledBox(const QString &label, QComboBox *box, int width, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(plainTextLabel(label, TextStyle::labelMedium, block));
    box->setParent(block);
    box->setFixedWidth(width);
    box->setMinimumHeight(44);
    col->addWidget(box);
    block->setFixedWidth(width);
    return block;
}

// Signals are blocked so a refresh-driven change does not fire toggled, whose handler calls a
// state setter that emits changed and would re-enter refresh.
void setCheckedQuietly(QCheckBox *box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

} // namespace

// The state is a child of the page and is deleted with it; view is set so the state's snack bars
// open over this page.
ReportsPage::ReportsPage(QWidget *parent) : QWidget(parent), m_state(new ReportsPageState(this))
{
    setObjectName(QStringLiteral("ReportsPage"));
    m_state->view = this;
    // build must run before refresh, because refresh dereferences every widget pointer that build
    // creates.
    build();
    connect(m_state, &ReportsPageState::changed, this, &ReportsPage::refresh);
    refresh();
    // The first refresh shows the defaults at once, and the material list is then read without
    // awaiting it here.
    startDetached(m_state->load());
}

void ReportsPage::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // A resizable scroll area makes the content follow the page width and scroll vertically once
    // the cards are taller than the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("reportsContent"));
    scroll->setWidget(content);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);

    col->addWidget(new SectionHeader(QStringLiteral("گزارش‌ساز PDF"), QStringLiteral("گزارش ترکیبی بیوشیمی و هماتولوژی با انتخاب اجزا"),
                                     QStringLiteral("picture_as_pdf"), {}, content));
    col->addWidget(new AppCard(new LabNameRow, 18, content));

    QVBoxLayout *sections = nullptr;
    AppCard *sectionsCard = titledCard(QStringLiteral("بخش‌های گزارش"), sections, content);
    // The check box is made without a parent; flowOf below reparents it into the sections card.
    m_biochemOn = ReportsPageState::chk(QStringLiteral("بیوشیمی"), m_state->biochemOn,
                                        [this](bool on) { m_state->setBiochemOn(on); }, nullptr);
    m_biochemOn->setObjectName(QStringLiteral("biochemOn"));
    m_biochemOn->setIcon(tintedIcon(QStringLiteral("bloodtype"), AppTheme::current().primary()));
    m_hemaOn = ReportsPageState::chk(QStringLiteral("هماتولوژی"), m_state->hemaOn,
                                     [this](bool on) { m_state->setHemaOn(on); }, nullptr);
    m_hemaOn->setObjectName(QStringLiteral("hemaOn"));
    m_hemaOn->setIcon(tintedIcon(QStringLiteral("water_drop"), AppTheme::current().primary()));
    sections->addWidget(flowOf({m_biochemOn, m_hemaOn}, 12, sectionsCard));
    col->addWidget(sectionsCard);

    QVBoxLayout *biochem = nullptr;
    m_biochemCard = titledCard(QStringLiteral("بیوشیمی — انتخاب داده"), biochem, content);
    m_biochemCard->setObjectName(QStringLiteral("biochemCard"));
    // The shared drop-down: a long material or lot is cut with "…" and whole in its tooltip.
    m_materialBox = new ComboBox;
    m_materialBox->setObjectName(QStringLiteral("materialBox"));
    m_materialBox->setPlaceholderText(QStringLiteral("انتخاب کنید"));
    m_lotBox = new ComboBox;
    m_lotBox->setObjectName(QStringLiteral("lotBox"));
    for (QComboBox *box : {m_materialBox, m_lotBox}) {
        // StrongFocus keeps a wheel turn from giving the box focus, so the wheel check in
        // eventFilter still sees the box as unfocused.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
    }
    biochem->addWidget(flowOf({labelledBox(QStringLiteral("سرم کنترل"), m_materialBox, 240, nullptr),
                               labelledBox(QStringLiteral("لات"), m_lotBox, 200, nullptr)},
                              12, m_biochemCard));
    // The panel is also given to the state, so failed reads of materials or lots are reported
    // under these drop-downs.
    m_failure = new ReadFailurePanel(m_biochemCard);
    biochem->addWidget(m_failure);
    m_state->failure = m_failure;
    // activated fires only on a user choice, not on setCurrentIndex. The row index maps straight
    // into materials because refreshCombos fills the box in that same order; the range check drops
    // -1 and stale indexes.
    connect(m_materialBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(m_state->materials.size()))
            startDetached(m_state->onMaterial(m_state->materials[index]));
    });
    // The index maps through m_lotIds, the ids actually shown, so the lot sent to the state is the
    // row the user saw.
    connect(m_lotBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(m_lotIds.size()))
            m_state->setLot(m_lotIds[index]);
    });
    m_allAnalytes = ReportsPageState::chk(QStringLiteral("همه‌ی تست‌ها در یک فایل"), m_state->allAnalytes,
                                          [this](bool on) { m_state->setAllAnalytes(on); }, m_biochemCard);
    m_allAnalytes->setObjectName(QStringLiteral("allAnalytes"));
    biochem->addWidget(m_allAnalytes);
    m_chipsHint = plainTextLabel(QStringLiteral("تست‌های موردنظر را انتخاب کنید:"), TextStyle::bodySmall, m_biochemCard);
    biochem->addWidget(m_chipsHint);
    m_chipsHost = new QWidget(m_biochemCard);
    m_chipsHost->setObjectName(QStringLiteral("analyteChips"));
    m_chipsFlow = new FlowLayout(m_chipsHost, 8, 8);
    m_chipsFlow->setContentsMargins(0, 0, 0, 0);
    biochem->addWidget(m_chipsHost);
    col->addWidget(m_biochemCard);

    QVBoxLayout *optionsCol = nullptr;
    m_optionsCard = titledCard(QStringLiteral("اجزای گزارش بیوشیمی"), optionsCol, content);
    m_optionsCard->setObjectName(QStringLiteral("optionsCard"));
    QList<QWidget *> optionLines;
    const auto &options = ReportsPageState::optionList();
    // One check box per option, with its index captured. m_optionChecks therefore has the same
    // order as optionList, which refresh relies on.
    for (int i = 0; i < options.size(); ++i) {
        // The initial value is read through the option's pointer-to-member into options.
        QCheckBox *box = ReportsPageState::chk(options[i].label, m_state->options.*(options[i].flag),
                                               [this, i](bool on) { m_state->setOption(i, on); }, nullptr);
        box->setObjectName(QStringLiteral("option-%1").arg(i));
        m_optionChecks.append(box);
        optionLines.append(box);
    }
    optionsCol->addWidget(flowOf(optionLines, 8, m_optionsCard));
    col->addWidget(m_optionsCard);

    QVBoxLayout *hemaCol = nullptr;
    m_hemaCard = titledCard(QStringLiteral("هماتولوژی — انتخاب برگه‌ها (آخرین ثبت‌شده)"), hemaCol, content);
    m_hemaCard->setObjectName(QStringLiteral("hemaCard"));
    QList<QWidget *> hemaLines;
    // hemaTypes is filled in the state's constructor and never resized, so these check boxes stay
    // index-aligned with it in refresh.
    for (int i = 0; i < m_state->hemaTypes.size(); ++i) {
        const auto &t = m_state->hemaTypes[i];
        QCheckBox *box = ReportsPageState::chk(t.label, t.ticked, [this, i](bool on) { m_state->setHemaTicked(i, on); }, nullptr);
        box->setObjectName(QStringLiteral("hema-") + t.type);
        m_hemaChecks.append(box);
        hemaLines.append(box);
    }
    hemaCol->addWidget(flowOf(hemaLines, 8, m_hemaCard));
    col->addWidget(m_hemaCard);

    auto *buttonRow = new QHBoxLayout;
    m_button = new QPushButton(tintedIcon(QStringLiteral("picture_as_pdf"), Qt::white), QStringLiteral("تولید و چاپ/ذخیره PDF"),
                               content);
    m_button->setObjectName(QStringLiteral("generateButton"));
    m_button->setMinimumHeight(48);
    m_button->setCursor(Qt::PointingHandCursor);
    // The busy wrapper is switched by refresh from s.busy while a report is being made.
    m_busy = new BusyButton(m_button, QStringLiteral("picture_as_pdf"), Qt::white, Qt::white);
    // generate itself returns at once while busy is set, so a second click during a run does
    // nothing.
    connect(m_button, &QPushButton::clicked, this, [this] { startDetached(m_state->generate()); });
    buttonRow->addWidget(m_button);
    buttonRow->addStretch(1);
    col->addLayout(buttonRow);
    col->addStretch(1);
}

// Pulls every displayed value from the state. The biochemistry and option cards are shown only
// while biochemistry is on, and the chip hint and chips only while allAnalytes is off.
void ReportsPage::refresh()
{
    const ReportsPageState &s = *m_state;
    setCheckedQuietly(m_biochemOn, s.biochemOn);
    setCheckedQuietly(m_hemaOn, s.hemaOn);
    m_biochemCard->setVisible(s.biochemOn);
    m_optionsCard->setVisible(s.biochemOn);
    m_hemaCard->setVisible(s.hemaOn);
    refreshCombos();
    setCheckedQuietly(m_allAnalytes, s.allAnalytes);
    m_chipsHint->setVisible(!s.allAnalytes);
    m_chipsHost->setVisible(!s.allAnalytes);
    refreshChips();
    const auto &options = ReportsPageState::optionList();
    // Assumes m_optionChecks holds one box per option, as build created them.
    for (int i = 0; i < options.size(); ++i)
        setCheckedQuietly(m_optionChecks[i], s.options.*(options[i].flag));
    for (int i = 0; i < s.hemaTypes.size(); ++i)
        setCheckedQuietly(m_hemaChecks[i], s.hemaTypes[i].ticked);

    m_busy->setBusy(s.busy);
}

// Builds id and name lists in the state's order and passes the chosen material or lot id, or no id
// when none is chosen.
void ReportsPage::refreshCombos()
{
    const ReportsPageState &s = *m_state;
    std::vector<qint64> materialIds;
    QStringList materialNames;
    for (const ControlMaterial &m : s.materials) {
        materialIds.push_back(m.id);
        materialNames.append(m.name);
    }
    syncBox(m_materialBox, m_materialIds, materialIds, materialNames, s.material ? std::optional(s.material->id) : std::nullopt);
    std::vector<qint64> lotIds;
    QStringList lotNames;
    for (const ControlLot &l : s.lots) {
        lotIds.push_back(l.id);
        lotNames.append(ReportsPageState::lotLabel(l));
    }
    syncBox(m_lotBox, m_lotIds, lotIds, lotNames, s.lot ? std::optional(s.lot->id) : std::nullopt);
}

// The box is cleared and refilled only when the id list changed, so a plain changed signal keeps
// the existing rows. For example, with shown {3,7} equal to ids {3,7} and current 7, nothing is
// refilled and row 1 is selected. A missing or unknown current gives index -1, which clears the
// selection and shows the placeholder.
void ReportsPage::syncBox(QComboBox *box, std::vector<qint64> &shown, const std::vector<qint64> &ids,
                          const QStringList &names, std::optional<qint64> current)
{
    const QSignalBlocker block(box);
    if (ids != shown) {
        box->clear();
        box->addItems(names);
        shown = ids;
    }
    int index = -1;
    // If current is empty, the loop body never runs and index stays -1.
    for (int i = 0; current && i < int(shown.size()); ++i) {
        if (shown[i] == *current)
            index = i;
    }
    if (box->currentIndex() != index)
        box->setCurrentIndex(index);
}

// Chips are rebuilt only when the analyte ids change; a plain selection change only re-checks the
// existing chips.
void ReportsPage::refreshChips()
{
    const ReportsPageState &s = *m_state;
    std::vector<qint64> ids;
    for (const Analyte &a : s.analytes)
        ids.push_back(a.id);
    if (ids != m_chipIds) {
        // takeAt(0) repeats until the layout is empty. Each chip is queued with deleteLater, and
        // deletion happens once control returns to the event loop.
        while (QLayoutItem *item = m_chipsFlow->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->deleteLater();
            delete item;
        }
        for (const Analyte &a : s.analytes) {
            auto *chip = new Chip(a.name, {}, m_chipsHost);
            chip->setObjectName(QStringLiteral("analyte-%1").arg(a.id));
            chip->setCheckable(true);
            chip->setToolTip(a.name);
            const qint64 id = a.id;
            // The analyte id is captured by value, so each chip reports its own analyte.
            connect(chip, &Chip::toggled, this, [this, id](bool on) { m_state->setAnalyteChosen(id, on); });
            m_chipsFlow->addWidget(chip);
        }
        m_chipIds = ids;
    }
    for (Chip *chip : m_chipsHost->findChildren<Chip *>()) {
        // Object names are "analyte-<id>" and "analyte-" has eight characters, so "analyte-42"
        // yields 42.
        const qint64 id = chip->objectName().mid(8).toLongLong();
        const QSignalBlocker block(chip);
        // A chip is checked exactly when its id is in chosenAnalytes; blocking stops toggled from
        // calling setAnalyteChosen again.
        chip->setChecked(s.chosenAnalytes.count(id) > 0);
    }
}

bool ReportsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel never changes a drop-down the user has not focused.
    if (event->type() == QEvent::Wheel) {
        if (auto *box = qobject_cast<QComboBox *>(watched); box && !box->hasFocus()) {
            // The event is marked ignored but reported as handled. The box never sees it, and Qt
            // passes the unaccepted wheel on to the parents, so the page can still scroll.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qc
