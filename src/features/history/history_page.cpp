/*
 * The history page has two tabs: biochemistry results chosen by material, lot and analyte, and the
 * list of saved hematology sheets. HistoryPageState holds the data and does the reading and
 * writing. The page listens to the state's changed signal, to the two failure panels and to the
 * session, and on each of them redraw rebuilds every part from the state: the tab chips, the three
 * choice boxes, the preset and archive chips, the results and the sheet cards. Clicks and choices
 * only call into the state, and their effect comes back through changed. Writes that reshape the
 * page run through ScrollKeeper, so the choices card or the next sheet card keeps its place on the
 * screen.
 */
#include "features/history/history_page.h"

#include "core/constants/lot_status.h"
#include "core/constants/qc_verdict.h"
#include "core/constants/westgard_rules.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/stat_text.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/chip.h"
#include "core/widgets/combo_box.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/reread_when_gone.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/growing_list.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/section_header.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/widget_pieces.h"
#include "features/auth/session_controller.h"
#include "features/biochemistry/lot_figures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qc {

namespace {

const QColor kTeal(0x14, 0xB8, 0xA6);

void clear(QLayout *layout, QWidget *keep = nullptr)
{
    // Every rebuild below starts here; keep, when given, is the one widget left in the layout.
    clearLayoutLater(layout, keep);
}

// A labelled drop-down of a fixed width.
ComboBox *labelledBox(const QString &label, int width, const QString &name, QWidget *parent, FlowLayout *flow)
{
    // The caption sits above the combo in a column, and the column goes into the flow so the boxes
    // wrap on a narrow card; only the combo is returned, and parent owns its column.
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(styledLabel(label, TextStyle::labelMedium, box));
    auto *combo = new ComboBox(box);
    combo->setObjectName(name);
    combo->setFixedWidth(width);
    col->addWidget(combo);
    flow->addWidget(box);
    return combo;
}

AppCard *titledCard(const QString &title, const QString &name, QWidget *parent)
{
    // The heading is the first widget of the body; callers add their content below it.
    auto *card = new AppCard(nullptr, 16, parent);
    card->setObjectName(name);
    card->body()->setSpacing(8);
    auto *heading = styledLabel(title, TextStyle::titleMedium, card);
    heading->setObjectName(QStringLiteral("cardTitle"));
    card->body()->addWidget(heading);
    return card;
}

// A box with 10-pixel corners in the page's background colour, read when it paints, so that it
// follows a change of theme.
class EntryBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::current().background());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

QString HistoryPage::excludedBadgeText()
{
    return QStringLiteral("تأییدنشده — خارج از محاسبات");
}

HistoryPage::HistoryPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryPage"));
    // The state is a child of the page, so it is destroyed with it; view lets the state reach back
    // to the page.
    m_state = new HistoryPageState(this);
    m_state->view = this;
    // A write on a lot or a sheet deleted elsewhere: the page reads its lists again. Each read
    // says itself when it fails.
    rereadWhenRowGone(this, [state = QPointer<HistoryPageState>(m_state)] {
        // A write noticed after the page is gone finds the pointer null and reads nothing.
        if (!state)
            return;
        // The pointer is a parameter rather than a capture: a coroutine lambda's captures live in
        // the lambda object, which is gone once startDetached returns, while parameters are copied
        // into the coroutine frame. The reads run in order (materials, then the chosen material's
        // contents, then the sheets), and after each await the state is checked again because the
        // page may have been destroyed meanwhile.
        auto reread = [](QPointer<HistoryPageState> s) -> QCoro::Task<> {
            QCoro::Task<> list = s->loadMaterials();
            co_await std::move(list);
            if (!s)
                co_return;
            QCoro::Task<> contents = s->onMaterial(s->material);
            co_await std::move(contents);
            if (!s)
                co_return;
            QCoro::Task<> sheets = s->loadHema();
            co_await std::move(sheets);
        };
        startDetached(reread(state));
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("historyScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The keeper is attached to the scroll area and is not stored here; keepingChoices finds it
    // again with ScrollKeeper::of.
    new ScrollKeeper(m_scroll);
    auto *content = new QWidget(m_scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    col->addWidget(new SectionHeader(QStringLiteral("آرشیو و هیستوری"),
                                     QStringLiteral("جست\u200cوجو در سوابق بیوشیمی و هماتولوژی"), QStringLiteral("history"),
                                     {}, content));

    auto *tabs = new QWidget(content);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(8);
    m_biochemChip = new Chip(QStringLiteral("بیوشیمی"), QStringLiteral("bloodtype"), tabs);
    m_biochemChip->setObjectName(QStringLiteral("biochemTab"));
    m_biochemChip->setCheckable(true);
    m_hemaChip = new Chip(QStringLiteral("هماتولوژی"), QStringLiteral("water_drop"), tabs);
    m_hemaChip->setObjectName(QStringLiteral("hemaTab"));
    m_hemaChip->setCheckable(true);
    // A click only tells the state; redraw then sets both checked marks from state.tab, so the
    // chips follow the state rather than their own toggling.
    connect(m_biochemChip, &Chip::clicked, this, [this] { m_state->setTab(QStringLiteral("biochem")); });
    connect(m_hemaChip, &Chip::clicked, this, [this] { m_state->setTab(QStringLiteral("hema")); });
    tabRow->addWidget(m_biochemChip);
    tabRow->addWidget(m_hemaChip);
    tabRow->addStretch(1);
    col->addWidget(tabs);

    // Biochemistry tab: the choices card, then the results.
    m_biochem = new QWidget(content);
    auto *bcol = new QVBoxLayout(m_biochem);
    bcol->setContentsMargins(0, 0, 0, 0);
    bcol->setSpacing(14);
    auto *filters = new AppCard(nullptr, 16, m_biochem);
    filters->setObjectName(QStringLiteral("filterCard"));
    auto *boxes = new QWidget(filters);
    auto *boxFlow = new FlowLayout(boxes, 12, 10);
    m_materialBox = labelledBox(QStringLiteral("سرم کنترل"), 240, QStringLiteral("materialBox"), boxes, boxFlow);
    m_lotBox = labelledBox(QStringLiteral("لات"), 190, QStringLiteral("lotBox"), boxes, boxFlow);
    m_analyteBox = labelledBox(QStringLiteral("تست"), 180, QStringLiteral("analyteBox"), boxes, boxFlow);
    filters->body()->addWidget(boxes);
    m_actions = new QWidget(filters);
    m_actions->setObjectName(QStringLiteral("periodRow"));
    m_actionsFlow = new FlowLayout(m_actions, 8, 8);
    filters->body()->addWidget(m_actions);
    bcol->addWidget(filters);
    m_biochemFailure = new ReadFailurePanel(m_biochem);
    m_biochemFailure->setObjectName(QStringLiteral("biochemReadFailure"));
    bcol->addWidget(m_biochemFailure);
    // activated fires only on a user's choice. The index is checked against the state's list
    // because the box's items are copied from that list, and -1 or a stale index must not reach
    // it.
    connect(m_materialBox, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < int(m_state->materials.size()))
            startDetached(m_state->onMaterial(m_state->materials[size_t(i)]));
    });
    connect(m_lotBox, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < int(m_state->lots.size()))
            m_state->selectLot(m_state->lots[size_t(i)]);
    });
    connect(m_analyteBox, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < int(m_state->analytes.size()))
            m_state->selectAnalyte(m_state->analytes[size_t(i)]);
    });
    auto *results = new QWidget(m_biochem);
    m_results = new QVBoxLayout(results);
    m_results->setContentsMargins(0, 0, 0, 0);
    m_results->setSpacing(14);
    bcol->addWidget(results);
    col->addWidget(m_biochem);

    m_hema = new QWidget(content);
    m_hema->setObjectName(QStringLiteral("hemaHistory"));
    auto *hcol = new QVBoxLayout(m_hema);
    hcol->setContentsMargins(0, 0, 0, 0);
    hcol->setSpacing(0);
    m_hemaFailure = new ReadFailurePanel(m_hema);
    m_hemaFailure->setObjectName(QStringLiteral("hemaReadFailure"));
    hcol->addWidget(m_hemaFailure);
    auto *sheets = new QWidget(m_hema);
    m_hemaLayout = new QVBoxLayout(sheets);
    m_hemaLayout->setContentsMargins(0, 0, 0, 0);
    m_hemaLayout->setSpacing(10);
    hcol->addWidget(sheets);
    col->addWidget(m_hema);
    col->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll);

    // The state reports failed reads into these panels; a panel's failingChanged, like the state's
    // changed, redraws the whole page.
    m_state->biochemFailure = m_biochemFailure;
    m_state->hemaFailure = m_hemaFailure;
    connect(m_biochemFailure, &ReadFailurePanel::failingChanged, this, &HistoryPage::redraw);
    connect(m_hemaFailure, &ReadFailurePanel::failingChanged, this, &HistoryPage::redraw);
    connect(m_state, &HistoryPageState::changed, this, &HistoryPage::redraw);
    // A session change redraws because the actions depend on the user: only an admin sees the
    // restore chip.
    if (AppRegistry::hasCurrent())
        connect(&AppRegistry::current().get<SessionController>(), &SessionController::changed, this,
                &HistoryPage::redraw);
    // The first redraw shows whatever the state holds before any read; the two reads then start
    // detached and report through changed.
    redraw();
    startDetached(m_state->loadMaterials());
    startDetached(m_state->loadHema());
}

QCoro::Task<> HistoryPage::keepingChoices(std::function<QCoro::Task<>()> action)
{
    // The card of choices stays where it is on the screen while the results are read again
    // under it.
    ScrollKeeper *keeper = ScrollKeeper::of(m_scroll);
    // The choices card is found by its object name; when it or the keeper is missing, a default
    // Place is passed on.
    QWidget *choices = m_biochem->findChild<QWidget *>(QStringLiteral("filterCard"));
    QCoro::Task<> run = ScrollKeeper::keepingPlace(m_scroll, keeper && choices ? keeper->placeOf(choices) : ScrollKeeper::Place(),
                                                   std::move(action));
    co_await std::move(run);
}

void HistoryPage::redraw()
{
    // Any tab value other than "hema" shows biochemistry, so an unset value falls back to it.
    const bool biochem = m_state->tab != QLatin1String("hema");
    m_biochemChip->setChecked(biochem);
    m_hemaChip->setChecked(!biochem);
    m_biochem->setVisible(biochem);
    m_hema->setVisible(!biochem);
    fillChoices();
    rebuildActions();
    rebuildResults();
    rebuildHema();
}

void HistoryPage::fillChoices()
{
    const HistoryPageState &s = *m_state;
    // The signature strings together every material, lot and analyte and the three chosen ids (-1
    // for none). When it matches the last one drawn, the boxes are left as they are. For example,
    // a redraw caused by a preset click leaves the lists and ids unchanged, so no box is cleared
    // and refilled.
    QString signature;
    for (const ControlMaterial &m : s.materials)
        signature += QString::number(m.id) + m.name + QLatin1Char(';');
    signature += QLatin1Char('|');
    for (const ControlLot &l : s.lots)
        signature += HistoryPageState::lotLabel(l) + QLatin1Char(';');
    signature += QLatin1Char('|');
    for (const Analyte &a : s.analytes)
        signature += QString::number(a.id) + a.name + QLatin1Char(';');
    signature += QLatin1Char('|') + QString::number(s.material ? s.material->id : -1) + QLatin1Char('/') +
                 QString::number(s.lot ? s.lot->id : -1) + QLatin1Char('/') +
                 QString::number(s.analyte ? s.analyte->id : -1);
    if (signature == m_choiceSignature)
        return;
    m_choiceSignature = signature;
    // Signals are blocked during the refill, so clear, addItems and setCurrentIndex reach no slot.
    // A current index of -1 leaves the box without a selection when the state has no choice or its
    // choice is not in the list.
    auto fill = [](ComboBox *box, const QStringList &items, int current) {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(current);
    };
    QStringList names;
    int current = -1;
    for (const ControlMaterial &m : s.materials) {
        // The chosen item's index is the list size just before its name is appended.
        if (s.material && s.material->id == m.id)
            current = int(names.size());
        names << m.name;
    }
    fill(m_materialBox, names, current);
    names.clear();
    current = -1;
    for (const ControlLot &l : s.lots) {
        if (s.lot && s.lot->id == l.id)
            current = int(names.size());
        names << HistoryPageState::lotLabel(l);
    }
    fill(m_lotBox, names, current);
    names.clear();
    current = -1;
    for (const Analyte &a : s.analytes) {
        if (s.analyte && s.analyte->id == a.id)
            current = int(names.size());
        names << a.name;
    }
    fill(m_analyteBox, names, current);
}

void HistoryPage::rebuildActions()
{
    // The chips are made again on every redraw, each checked from s.preset; a click only sets the
    // preset in the state.
    clear(m_actionsFlow);
    const HistoryPageState &s = *m_state;
    for (RangePreset p : {RangePreset::thisMonth, RangePreset::lastMonth, RangePreset::last3, RangePreset::last6,
                          RangePreset::all}) {
        auto *chip = new Chip(HistoryPageState::presetLabel(p), QString(), m_actions);
        // The object name carries the preset's enum number.
        chip->setObjectName(QStringLiteral("preset-") + QString::number(int(p)));
        chip->setCheckable(true);
        chip->setChecked(s.preset == p);
        connect(chip, &Chip::clicked, this, [this, p] { m_state->setPreset(p); });
        m_actionsFlow->addWidget(chip);
    }
    // The archive actions need a chosen lot; without one, only the period presets show.
    if (!s.lot)
        return;
    auto *gap = new QWidget(m_actions);
    gap->setFixedSize(8, 1);
    m_actionsFlow->addWidget(gap);
    // A lot that is not archived offers archiving. An archived lot offers restoring to an admin
    // only, and to anyone else no action.
    if (s.lot->status != LotStatus::archived) {
        auto *chip = new Chip(QStringLiteral("آرشیو این لات"), QStringLiteral("archive"), m_actions);
        chip->setObjectName(QStringLiteral("archiveChip"));
        // Run through keepingChoices so the choices card holds its place on the screen while the
        // results are read again.
        connect(chip, &Chip::clicked, this, [this] { startDetached(keepingChoices([this] { return m_state->archiveLot(); })); });
        m_actionsFlow->addWidget(chip);
    } else if (s.isAdmin()) {
        auto *chip = new Chip(QStringLiteral("بازیابی از آرشیو"), QStringLiteral("unarchive"), m_actions);
        chip->setObjectName(QStringLiteral("restoreChip"));
        connect(chip, &Chip::clicked, this, [this] { startDetached(keepingChoices([this] { return m_state->unarchiveLot(); })); });
        m_actionsFlow->addWidget(chip);
    }
}

QWidget *HistoryPage::mini(const QString &label, const QString &value, const QString &icon, const QColor &color,
                           QWidget *parent)
{
    auto *card = new AppCard(nullptr, 14, parent);
    card->setObjectName(QStringLiteral("statMini"));
    card->body()->setSpacing(4);
    card->body()->addWidget(iconLabel(icon, color, 20, card));
    // Read from the right as the page's tiles are, also "SD هدف" and "CV% داده\u200cها", which begin
    // with a Latin term.
    auto *caption = styledLabel(persianSentence(label), TextStyle::bodySmall, card);
    caption->setObjectName(QStringLiteral("miniLabel"));
    alignToStart(caption);
    card->body()->addWidget(caption);
    auto *shown = styledLabel(value, TextStyle::titleMedium, card);
    shown->setObjectName(QStringLiteral("miniValue"));
    alignToStart(shown);
    card->body()->addWidget(shown);
    return card;
}

QWidget *HistoryPage::violationLine(const sqlite::Row &row, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("violationLine"));
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    // Only a "reject" verdict gets the red cancel icon; every other verdict text shows the amber
    // warning.
    const bool reject = row.value(QStringLiteral("verdict")).toString() == QLatin1String("reject");
    h->addWidget(iconLabel(reject ? QStringLiteral("cancel") : QStringLiteral("warning_amber"),
                           reject ? colors::error : colors::warning, 18, line));
    // The rule label and the value are wrapped in ltrSpan, so each keeps its Latin order inside
    // the right-to-left sentence.
    auto *text = styledLabel(rtlLine(QStringLiteral("قانون ") + ltrSpan(westgardRuleLabel(row.value(QStringLiteral("rule")).toString())) +
                                     QStringLiteral(" — مقدار ") +
                                     ltrSpan(Numbers::format(row.value(QStringLiteral("value")).toDouble()))),
                             TextStyle::bodyMedium, line);
    text->setObjectName(QStringLiteral("violationText"));
    h->addWidget(text, 1);
    h->addWidget(styledLabel(JalaliUtils::formatDate(row.value(QStringLiteral("entered_at")).toLongLong()),
                             TextStyle::bodySmall, line));
    return line;
}

QWidget *HistoryPage::entryBox(const Entry &e, QWidget *parent)
{
    auto *box = new EntryBox(parent);
    box->setObjectName(QStringLiteral("entryBox"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // A negative value keeps its minus at its left in the right-to-left row.
    auto *value = styledLabel(ltrSpan(Numbers::format(e.value)), TextStyle::titleSmall, box);
    value->setObjectName(QStringLiteral("entryValue"));
    value->setFixedWidth(80);
    alignToStart(value);
    row->addWidget(value);
    QString when = JalaliUtils::formatDateTime(e.enteredAt);
    // A recorder that is absent or only blanks adds nothing to the line.
    const QString recorder = e.recordedBy.value_or(QString()).trimmed();
    if (!recorder.isEmpty())
        when = joinedParts({when, QStringLiteral("ثبت\u200cکننده: ") + nameSpan(recorder)});
    auto *line = new ElidedLabel(rtlLine(when), box);
    line->setObjectName(QStringLiteral("entryLine"));
    setTextStyle(line, TextStyle::bodySmall);
    row->addWidget(line, 1);
    // An entry without a verdict, or with "accept", gets no badge; any other verdict is badged
    // with the rules the state finds for the entry.
    if (e.verdict && *e.verdict != QLatin1String("accept")) {
        auto *badge = StatusBadge::verdict(QcVerdictX::fromName(*e.verdict), m_state->rulesFor(e), box);
        badge->setObjectName(QStringLiteral("verdictBadge"));
        row->addWidget(badge);
    }
    col->addLayout(row);
    // A rejected entry gets a second badge under its row, saying it is left out of the
    // calculations.
    if (e.isRejected) {
        auto *badge = new StatusBadge(excludedBadgeText(), colors::blueGrey, QStringLiteral("block"), box);
        badge->setObjectName(QStringLiteral("excludedBadge"));
        col->addWidget(badge, 0, Qt::AlignLeading);
    }
    if (e.hasCorrectiveAction()) {
        auto *action = new ParagraphLabel(e.correctiveActionLine(), box);
        setTextStyle(action, TextStyle::bodySmall);
        action->setObjectName(QStringLiteral("entryAction"));
        action->setStyleSheet(QStringLiteral("color: %1;").arg(colors::success.name()));
        col->addWidget(action);
    }
    return box;
}

void HistoryPage::rebuildResults()
{
    // The entry list lives in the layout that is about to be cleared, so the pointer to it is
    // dropped first.
    if (m_entryList)
        m_entryList = nullptr;
    clear(m_results);
    const HistoryPageState &s = *m_state;
    QWidget *parent = m_results->parentWidget();
    // A reading that failed says so above, instead of a ring that would never stop or a prompt
    // to choose from lists that could not be read.
    if (m_biochemFailure->failing() && (s.loading || !s.lot || !s.analyte))
        return;
    // The order of cases matters: loading shows a ring, a missing lot or analyte shows the prompt,
    // and only then are the figures drawn.
    if (s.loading) {
        auto *ring = new ProgressRing(36, std::nullopt, parent);
        ring->setObjectName(QStringLiteral("loadingRing"));
        m_results->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    if (!s.lot || !s.analyte) {
        auto *card = new AppCard(nullptr, 18, parent);
        card->setObjectName(QStringLiteral("selectPrompt"));
        card->body()->addWidget(
            new EmptyState(QStringLiteral("filter_alt"), QStringLiteral("سرم کنترل، لات و تست را انتخاب کنید"), nullptr, card));
        m_results->addWidget(card);
        return;
    }
    // The four statistics.
    auto *minis = new QWidget(parent);
    minis->setObjectName(QStringLiteral("statsRow"));
    auto *h = new QHBoxLayout(minis);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // When any entry is excluded, the caption marks the count as the one used in the calculations.
    const QString countLabel = s.anyExcluded() ? QStringLiteral("تعداد (در محاسبات)") : QStringLiteral("تعداد");
    h->addWidget(mini(countLabel, QString::number(s.stats.n), QStringLiteral("tag"), colors::primary, minis), 1);
    // The target's figures where the lot has a profile, then the included values' own, named as
    // the page and the report name them; a figure the period has too few values for reads "-".
    for (const LotFigure &f : lotFigures(s.stats, s.profile)) {
        // Each figure kind picks its icon and colour: data CV gets a percent icon in the warning
        // colour, either mean gets functions in the info colour, and every other kind gets a ruler
        // in teal. A CV's text is passed through LotFigure::percent.
        const bool mean = f.kind == LotFigure::Kind::targetMean || f.kind == LotFigure::Kind::dataMean;
        const bool cv = f.kind == LotFigure::Kind::dataCv;
        const QString icon = cv ? QStringLiteral("percent") : mean ? QStringLiteral("functions") : QStringLiteral("straighten");
        const QColor color = cv ? colors::warning : mean ? colors::info : kTeal;
        h->addWidget(mini(f.shortLabel, cv ? LotFigure::percent(f.text) : f.text, icon, color, minis), 1);
    }
    m_results->addWidget(minis);

    // The violations of the period.
    AppCard *vcard = titledCard(QStringLiteral("نقض\u200cهای ثبت\u200cشده (") + QString::number(s.violations.size()) +
                                    QStringLiteral(")"),
                                QStringLiteral("violationsCard"), parent);
    if (s.violations.empty()) {
        auto *none = styledLabel(QStringLiteral("نقضی در این بازه ثبت نشده."), TextStyle::bodyMedium, vcard);
        none->setObjectName(QStringLiteral("noViolations"));
        vcard->body()->addWidget(none);
    } else {
        // Rows are made on demand from their index, and the callback reads the state's list at the
        // time it is called.
        auto *list = new GrowingList(2, vcard);
        list->setRows(int(s.violations.size()), [this](int i, QWidget *p) {
            return violationLine(m_state->violations.at(size_t(i)), p);
        }, m_scroll);
        vcard->body()->addWidget(list);
    }
    m_results->addWidget(vcard);

    // The results, newest first.
    AppCard *ecard = titledCard(QStringLiteral("داده\u200cهای بازه"), QStringLiteral("entriesCard"), parent);
    if (s.entries.empty()) {
        ecard->body()->addWidget(
            new EmptyState(QStringLiteral("table_rows"), QStringLiteral("داده\u200cای در این بازه نیست"), nullptr, ecard));
    } else {
        m_entryList = new GrowingList(6, ecard);
        m_entryList->setObjectName(QStringLiteral("entryList"));
        const int n = int(s.entries.size());
        // Row i counts from the top, so it reads the entries from their end: with n = 5, row 0
        // shows entries[4] and row 4 shows entries[0].
        m_entryList->setRows(n, [this, n](int i, QWidget *p) {
            return entryBox(m_state->entries.at(size_t(n - 1 - i)), p);
        }, m_scroll);
        ecard->body()->addWidget(m_entryList);
    }
    m_results->addWidget(ecard);
}

QWidget *HistoryPage::hemaCard(const HemaWorksheetRow &row, QWidget *parent)
{
    auto *card = new AppCard(nullptr, 14, parent);
    card->setObjectName(QStringLiteral("hemaSheet"));
    // The sheetId property lets keepingRow find this card among the hemaSheet cards by its id.
    card->setProperty("sheetId", row.id);
    auto *h = new QHBoxLayout;
    h->setSpacing(12);
    h->addWidget(iconLabel(QStringLiteral("description"), kTeal, 28, card));
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *name = new ElidedLabel(userText(HistoryPageState::hemaListName(row)), card);
    name->setObjectName(QStringLiteral("hemaName"));
    setTextStyle(name, TextStyle::titleMedium);
    alignToStart(name);
    text->addWidget(name);
    text->addWidget(styledLabel(row.createdAt ? JalaliUtils::formatDateTime(*row.createdAt) : QString(),
                                TextStyle::bodySmall, card));
    h->addLayout(text, 1);
    auto *view = new QPushButton(tintedIcon(QStringLiteral("visibility"), colors::primary), QStringLiteral("مشاهده"), card);
    view->setObjectName(QStringLiteral("viewSheet"));
    view->setProperty("variant", QStringLiteral("text"));
    // The row is captured by value, so a click views the sheet as drawn even after the state's
    // list has changed.
    connect(view, &QPushButton::clicked, this, [this, row] { startDetached(m_state->viewHema(row)); });
    h->addWidget(view);
    QPushButton *del = flatIconButton(QStringLiteral("delete"), colors::error, QStringLiteral("حذف"), card);
    del->setObjectName(QStringLiteral("deleteSheet"));
    // Once the sheet is deleted, the card after it takes its place on the screen.
    connect(del, &QPushButton::clicked, this, [this, id = row.id] {
        // The delete runs inside keepingRow, which looks up the hemaSheet card by its sheetId.
        startDetached(ScrollKeeper::keepingRow(m_scroll, QStringLiteral("hemaSheet"), "sheetId", id,
                                               [this, id] { return m_state->deleteHema(id); }));
    });
    h->addWidget(del);
    card->body()->addLayout(h);
    return card;
}

void HistoryPage::rebuildHema()
{
    clear(m_hemaLayout);
    // A list that could not be read is not told as empty.
    if (m_state->hemaSheets.empty() && m_hemaFailure->failing())
        return;
    if (m_state->hemaSheets.empty()) {
        auto *card = new AppCard(nullptr, 18, m_hema);
        card->setObjectName(QStringLiteral("hemaEmpty"));
        card->body()->addWidget(
            new EmptyState(QStringLiteral("water_drop"), QStringLiteral("هنوز برگه\u200cی هماتولوژی ثبت نشده"), nullptr, card));
        m_hemaLayout->addWidget(card);
        return;
    }
    // One card per sheet, in the state's order.
    for (const HemaWorksheetRow &row : m_state->hemaSheets)
        m_hemaLayout->addWidget(hemaCard(row, m_hema));
}

} // namespace qc
