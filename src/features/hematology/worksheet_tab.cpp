/*
 * Implements the worksheet tab shared by the T-Brittin, replicate and duplicate CBC sheets. A
 * WorksheetTabState supplies the field specs, validation messages, per-parameter result views,
 * advice, payload and summary. The tab builds two fields per CBC parameter and redraws that
 * parameter's result line and the advice card as text changes. Saves, deletes and history reads
 * run as coroutines guarded by QPointer and m_busy, and each success reads the history again.
 * ReplicateCbcTab adds remembered CV limits kept in a setting: it loads them once, writes them
 * after accepted edits, and can reset them.
 */
#include "features/hematology/worksheet_tab.h"

#include "core/constants/qc_verdict.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/reread_when_gone.h"
#include "core/widgets/app_card.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/scroll_keeper.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "features/hematology/hema_test_types.h"
#include "features/hematology/hema_widgets.h"
#include "features/hematology/hematology_repository.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <utility>

namespace qc {

using nlohmann::ordered_json;

namespace {

// These are pixel sizes: the width of the parameter-name column, the fixed width of a field whose
// spec has stretch 0, and the drop of the name below the top of the row.
constexpr int kNameColumn = 64;
constexpr int kNarrowField = 120;
constexpr int kNameTop = 32;

QLabel *itemLabel(const ResultItem &item, QWidget *parent)
{
    auto *label = new QLabel(item.text, parent);
    // Plain text format, so values and names are never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("resultItem"));
    // Emphasis items use the title style in the primary colour; alerts use the small style in the
    // error colour.
    switch (item.kind) {
    case ResultItem::Kind::plain:
        setTextStyle(label, TextStyle::bodyMedium);
        break;
    case ResultItem::Kind::emphasis:
        setTextStyle(label, TextStyle::titleMedium);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors::primary.name()));
        break;
    case ResultItem::Kind::alert:
        setTextStyle(label, TextStyle::bodySmall);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors::error.name()));
        break;
    }
    return label;
}

QString shortText(int n)
{
    // The few-values text for n, an em dash, then the not-valid label; this becomes the text of
    // the amber badge.
    return WorksheetTabState::fewValuesText(n) + QStringLiteral(" — ") + QcVerdictX::notValidLabel();
}

// Lets updateAdvice skip rebuilding the card when neither the analysis nor any action changed.
bool sameAdvice(const HemaAdvice &a, const HemaAdvice &b)
{
    return a.analysis == b.analysis && a.actions == b.actions;
}

} // namespace

WorksheetTab::WorksheetTab(std::unique_ptr<WorksheetTabState> state, QWidget *parent)
    : QScrollArea(parent), m_state(std::move(state)), m_retintHistory(this, [this] {
          if (m_history)
              rebuildHistory();
      })
{
    setObjectName(QStringLiteral("WorksheetTab"));
    // A delete of a sheet deleted elsewhere: the list is read again without it.
    rereadWhenRowGone(this, [self = QPointer<WorksheetTab>(this)] {
        if (self)
            startDetached(self, historyNotRead(), self->refreshHistory());
    });
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created on the tab. The save button and the history callbacks later reach it through
    // ScrollKeeper::of and its helpers.
    new ScrollKeeper(this);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("pageContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 8, 0, 24);
    m_column->setSpacing(12);

    m_info = infoCard(m_state->explanation(), content);
    m_column->addWidget(m_info);

    // Builds one card per CBC parameter, in cbcParams order; index i is shared by m_fields,
    // m_lines and m_shown.
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        auto *card = new AppCard(nullptr, 14, content);
        card->setObjectName(QStringLiteral("paramCard_") + cbcParams[i].name);
        card->body()->setSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *name = new QLabel(cbcParams[i].name, card);
        name->setTextFormat(Qt::PlainText);
        setTextStyle(name, TextStyle::titleMedium);
        name->setFixedWidth(kNameColumn);
        // Level with the fields, below the room their floating labels take.
        auto *nameColumn = new QVBoxLayout;
        nameColumn->addSpacing(kNameTop);
        nameColumn->addWidget(name);
        nameColumn->addStretch(1);
        row->addLayout(nameColumn);
        // Side 0 and side 1 are the two fields of a parameter. Their label, numeric flag, stretch
        // and payload key come from the state's field spec.
        for (int side = 0; side < 2; ++side) {
            const WorksheetTabState::Field spec = m_state->field(side);
            auto *f = new TextField(spec.label, {}, card);
            // Object names take the form "<name>_0" and "<name>_1".
            f->setObjectName(QStringLiteral("%1_%2").arg(cbcParams[i].name).arg(side));
            f->setLeftToRight(true);
            if (spec.numeric)
                f->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            if (spec.stretch == 0)
                f->setFixedWidth(kNarrowField);
            row->addWidget(f, spec.stretch, Qt::AlignTop);
            m_fields[i][std::size_t(side)] = f;
            // textChanged also fires on setText from code, such as loading a sheet or starting a
            // new one, so messages, the result line and the advice follow every change. textEdited
            // fires only for typing, which ReplicateCbcTab uses to remember limits.
            connect(f->edit(), &QLineEdit::textChanged, this, [this, i, side] { fieldChanged(i, side); });
            connect(f->edit(), &QLineEdit::textEdited, this, [this, i, side] { fieldEdited(i, side); });
        }
        card->body()->addLayout(row);
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("resultLine_") + cbcParams[i].name);
        new FlowLayout(line, 10, 6);
        // Hidden until a view says there is something to show.
        line->hide();
        card->body()->addWidget(line);
        m_lines[i] = line;
        m_column->addWidget(card);
        // Both fields now exist, so the guard in updateLine passes and the initial view is drawn.
        updateLine(i);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_save = new QPushButton(content);
    m_save->setObjectName(QStringLiteral("saveSheetButton"));
    m_save->setIcon(tintedIcon(QStringLiteral("save"), Qt::white));
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The button stays where it is on the screen while the list under it is read again.
        ScrollKeeper *keeper = ScrollKeeper::of(this);
        startDetached(ScrollKeeper::keepingPlace(this, keeper ? keeper->placeOf(m_save) : ScrollKeeper::Place(),
                                                 [this] { return save(); }));
    });
    m_newSheet = new QPushButton(QStringLiteral("برگه جدید"), content);
    m_newSheet->setObjectName(QStringLiteral("newSheetButton"));
    m_newSheet->setProperty("variant", QStringLiteral("outlined"));
    m_newSheet->setIcon(tintedIcon(QStringLiteral("add"), colors::primary));
    connect(m_newSheet, &QPushButton::clicked, this, [this] { newSheet(); });
    buttons->addWidget(m_save);
    buttons->addWidget(m_newSheet);
    buttons->addStretch(1);
    m_column->addLayout(buttons);

    // Advice and history each sit in a host widget, so their cards can be deleted and replaced
    // without moving them in the column.
    m_adviceHost = new QWidget(content);
    auto *adviceBox = new QVBoxLayout(m_adviceHost);
    adviceBox->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_adviceHost);
    m_historyHost = new QWidget(content);
    auto *historyBox = new QVBoxLayout(m_historyHost);
    historyBox->setContentsMargins(0, 0, 0, 0);
    m_historyFailure = new ReadFailurePanel(m_historyHost);
    // A change in whether the panel is failing rebuilds the history, which recomputes whether the
    // card is visible.
    connect(m_historyFailure, &ReadFailurePanel::failingChanged, this, &WorksheetTab::rebuildHistory);
    historyBox->addWidget(m_historyFailure);
    m_column->addWidget(m_historyHost);
    m_column->addStretch(1);
    setWidget(content);

    // Advice, mode and an empty history are drawn before the first read starts. The read reports
    // its failures in the panel under the "history" key.
    updateAdvice();
    updateMode();
    rebuildHistory();
    startReadThroughPanel(m_historyFailure, QStringLiteral("history"), historyNotRead(),
                          [this] { return refreshHistory(); });
}

WorksheetTab::~WorksheetTab() = default;

QString WorksheetTab::historyNotRead()
{
    return QStringLiteral("فهرست برگه\u200cهای ذخیره\u200cشده خوانده نشد");
}

HematologyRepository &WorksheetTab::repo()
{
    // The repository is looked up in the registry on each call and never stored in the tab.
    return AppRegistry::current().get<HematologyRepository>();
}

CbcTexts WorksheetTab::texts(int side) const
{
    CbcTexts out;
    // Collects the texts of one side, indexed like cbcParams.
    for (std::size_t i = 0; i < cbcParams.size(); ++i)
        out[i] = m_fields[i][std::size_t(side)]->text();
    return out;
}

void WorksheetTab::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // The rebuild is only requested when a history card exists to retint.
    if (event->type() == QEvent::PaletteChange && m_history)
        m_retintHistory.request();
}

void WorksheetTab::fieldChanged(std::size_t param, int side)
{
    TextField *f = field(param, side);
    const QString message = m_state->message(side, f->text());
    // setError is only called when the message actually differs.
    if (message != f->error())
        f->setError(message);
    updateLine(param);
    updateAdvice();
}

void WorksheetTab::updateLine(std::size_t param)
{
    // Returns early until both fields of the parameter exist.
    if (!m_fields[param][0] || !m_fields[param][1])
        return;
    const ParamView view = m_state->view(param, field(param, 0)->text(), field(param, 1)->text());
    // Compares with the last view shown, so unchanged input leaves the existing labels and badge
    // in place.
    if (m_shown[param] == view)
        return;
    m_shown[param] = view;
    QWidget *line = m_lines[param];
    QLayout *flow = line->layout();
    // Every old label and badge is deleted before the line is filled again.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    line->setVisible(view.shown);
    if (!view.shown)
        return;
    for (const ResultItem &item : view.items)
        flow->addWidget(itemLabel(item, line));
    // Too few values: the result is not valid, and that is the verdict shown, not its pass.
    if (view.shortCount) {
        // A short count outranks a judgement, so too few values never shows a pass or fail badge.
        StatusBadge *amber = StatusBadge::notValid(shortText(*view.shortCount), line);
        amber->setObjectName(QStringLiteral("shortBadge"));
        flow->addWidget(amber);
    } else if (view.judged) {
        flow->addWidget(resultBadge(view.pass, view.passText, view.failText, line));
    }
}

void WorksheetTab::updateAdvice()
{
    // Guards calls made before the advice host exists during construction.
    if (!m_adviceHost)
        return;
    const HemaAdvice advice = m_state->advice(texts(0), texts(1));
    // m_adviceShown is empty at first, so the first call always builds a card.
    if (m_adviceShown && sameAdvice(*m_adviceShown, advice))
        return;
    m_adviceShown = advice;
    delete m_advice;
    // adviceCard returns nullptr for an empty analysis, which leaves the host empty.
    m_advice = adviceCard(advice, m_adviceHost);
    if (m_advice)
        m_adviceHost->layout()->addWidget(m_advice);
}

void WorksheetTab::updateMode()
{
    const bool editing = m_state->editingId.has_value();
    // The save label and the "new sheet" button follow whether a saved sheet is loaded for
    // editing.
    m_save->setText(editing ? QStringLiteral("ذخیره ویرایش") : QStringLiteral("ذخیره برگه"));
    m_newSheet->setVisible(editing);
}

void WorksheetTab::rebuildHistory()
{
    // Focus is passed on before the old card, and any button in it, is deleted.
    passFocusBeforeLeaving(m_history);
    delete m_history;
    QPointer<WorksheetTab> self(this);
    // The row acted on stays where it is on the screen; once deleted, the row after it takes its
    // place.
    m_history = historySection(
        m_state->editingId,
        [self](qint64 id) {
            if (self)
                startDetached(ScrollKeeper::keepingRow(self, QStringLiteral("historyRow"), "rowId", id,
                                                       [self, id] { return self->deleteRow(id); }));
        },
        [self](const HemaWorksheetRow &row) {
            if (!self)
                return;
            // Loading a sheet changes the fields and the advice above the list at once.
            startDetached(ScrollKeeper::keepingRow(self, QStringLiteral("historyRow"), "rowId", row.id,
                                                   [self, row]() -> QCoro::Task<> {
                                                       if (self)
                                                           self->loadRow(row);
                                                       co_return;
                                                   }));
        },
        m_state->history, m_historyHost);
    // A list that could not be read is not told as empty: the panel above says what was not read.
    m_history->setVisible(!(m_state->history.empty() && m_historyFailure->failing()));
    m_historyHost->layout()->addWidget(m_history);
}

QCoro::Task<> WorksheetTab::save()
{
    // m_busy covers a whole save or delete, and any second store action meanwhile is refused with
    // a notice.
    if (m_busy) {
        tellStoreBusy(this);
        co_return;
    }
    // A field that shows a message holds text that would be lost: nothing is stored.
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        for (TextField *f : m_fields[i]) {
            if (!f->error().isEmpty()) {
                revealRefusedField(f);
                co_return;
            }
        }
    }
    const CbcTexts first = texts(0);
    const CbcTexts second = texts(1);
    const std::optional<qint64> editing = m_state->editingId;
    QString notDone = editing ? QStringLiteral("ویرایش برگه ذخیره نشد") : QStringLiteral("برگه ذخیره نشد");
    QString payload, summary;
    try {
        // Building the payload or summary may throw. Nothing is stored then, and m_busy has not
        // yet been set.
        payload = m_state->payload(first, second);
        summary = HemaForms::write(m_state->summary(first, second));
    } catch (...) {
        showFailure(this, notDone);
        co_return;
    }
    // Type, title and repository are taken before the first suspension.
    const QString type = m_state->testType();
    const QString title = m_state->title();
    HematologyRepository &repository = repo();
    QPointer<WorksheetTab> self(this);
    m_busy = true;
    // The sheet said to be saved is the one the fields show.
    m_hold = std::make_unique<FieldHold>(this);
    try {
        const qint64 now = JalaliUtils::nowMs();
        bool updated = false;
        // When editing, the update is tried first. updated stays false for a new sheet and when
        // the row no longer exists.
        if (editing) {
            QCoro::Task<bool> updating = repository.updateWorksheet(*editing, title, now, payload, summary);
            updated = co_await std::move(updating);
        }
        if (!updated) {
            // New, or the edited sheet was deleted meanwhile (another window): kept as a new one.
            QCoro::Task<qint64> inserting = repository.saveWorksheet(type, title, now, payload, summary);
            co_await std::move(inserting);
            // The tab leaves edit mode only if it still exists and still edits the same sheet.
            if (self && editing && self->m_state->editingId == editing) {
                self->m_state->editingId.reset();
                self->updateMode();
            }
        }
        if (!self)
            co_return;
        // The sheet is stored, so the fields are released. Any failure from here on is a failed
        // history read, which is why notDone changes.
        self->m_hold.reset();
        notDone = historyNotRead();
        QCoro::Task<> refreshing = self->refreshHistory();
        co_await std::move(refreshing);
        if (!self)
            co_return;
        // m_busy is cleared only after the list is read again, so a delete cannot start while the
        // refresh runs.
        self->m_busy = false;
        // An edit that fell back to an insert is reported as a new sheet.
        SnackBar::show(self, updated ? QStringLiteral("ویرایش ذخیره شد") : QStringLiteral("برگه ذخیره شد"),
                       colors::success);
    } catch (...) {
        // The fields and the mode stay as they were, for another try.
        if (self) {
            self->m_hold.reset();
            self->m_busy = false;
            showFailure(self, notDone);
        }
    }
}

void WorksheetTab::loadRow(const HemaWorksheetRow &row)
{
    // Only m_hold refuses here, so a sheet can still be loaded while a delete runs, but not while
    // a save holds the fields.
    if (m_hold) {
        tellStoreBusy(this);
        return;
    }
    ordered_json payload;
    try {
        // The payload is parsed before any field is touched, so a broken payload leaves the sheet
        // as it was.
        payload = ordered_json::parse(row.payload.toStdString());
    } catch (...) {
        // The fields keep what they held.
        showFailure(this, QStringLiteral("برگه باز نشد"));
        return;
    }
    // The edit id first: a kind of sheet may fill fields differently while editing.
    m_state->editingId = row.id;
    for (int side = 0; side < 2; ++side) {
        // Each side reads the stored texts under its own key. loadedText decides what a missing
        // value shows, and ReplicateCbcTab uses it to fill in a limit.
        const CbcStoredTexts stored = HemaForms::fieldTexts(payload, m_state->field(side).key);
        for (std::size_t i = 0; i < cbcParams.size(); ++i)
            field(i, side)->setText(loadedText(i, side, stored[i]));
    }
    updateMode();
    // Rebuilt so the loaded row is framed and marked as the one being edited.
    rebuildHistory();
}

void WorksheetTab::newSheet()
{
    if (m_hold) {
        tellStoreBusy(this);
        return;
    }
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        for (int side = 0; side < 2; ++side)
            field(i, side)->setText(newSheetText(i, side));
    }
    m_state->editingId.reset();
    updateMode();
    rebuildHistory();
}

QCoro::Task<> WorksheetTab::deleteRow(qint64 id)
{
    if (m_busy) {
        tellStoreBusy(this);
        co_return;
    }
    HematologyRepository &repository = repo();
    QPointer<WorksheetTab> self(this);
    m_busy = true;
    QString notDone = QStringLiteral("برگه حذف نشد");
    try {
        QCoro::Task<> deleting = repository.deleteWorksheet(id);
        co_await std::move(deleting);
        if (!self)
            co_return;
        notDone = historyNotRead();
        // If the deleted sheet was the one being edited, the tab returns to new-sheet mode and
        // keeps the field texts.
        if (self->m_state->editingId == id) {
            self->m_state->editingId.reset();
            self->updateMode();
        }
        QCoro::Task<> refreshing = self->refreshHistory();
        co_await std::move(refreshing);
    } catch (...) {
        if (self)
            showFailure(self, notDone);
    }
    // m_busy is cleared after both success and failure, as long as the tab still exists.
    if (self)
        self->m_busy = false;
}

QCoro::Task<> WorksheetTab::refreshHistory()
{
    QPointer<WorksheetTab> self(this);
    QCoro::Task<std::vector<HemaWorksheetRow>> reading = repo().worksheetHistory(m_state->testType());
    // A read failure propagates to the caller, which reports it, and the previous rows stay in the
    // state.
    std::vector<HemaWorksheetRow> rows = co_await std::move(reading);
    if (!self)
        co_return;
    self->m_state->history = std::move(rows);
    self->m_historyLoaded = true;
    // The panel is told the read worked before the list is rebuilt with the new rows.
    self->m_historyFailure->succeeded(QStringLiteral("history"));
    self->rebuildHistory();
}

// ---- the three kinds ---------------------------------------------------------------

TBrittinTab::TBrittinTab(TBrittinConfig config, QString testType, QWidget *parent)
    : WorksheetTab(std::make_unique<TBrittinTabState>(config, testType), parent), config(config),
      testType(std::move(testType))
{
    // The state and the tab each keep the config and the type name.
    setObjectName(QStringLiteral("TBrittinTab"));
}

DuplicateCbcTab::DuplicateCbcTab(QWidget *parent) : WorksheetTab(std::make_unique<DuplicateCbcTabState>(), parent)
{
    setObjectName(QStringLiteral("DuplicateCbcTab"));
}

ReplicateCbcTab::ReplicateCbcTab(QWidget *parent) : WorksheetTab(std::make_unique<ReplicateCbcTabState>(), parent)
{
    setObjectName(QStringLiteral("ReplicateCbcTab"));
    // The reset button goes inside the info card, pushed to the end of its row by the stretch.
    m_reset = new QPushButton(QStringLiteral("حدود CV اولیه"), infoCardWidget());
    m_reset->setObjectName(QStringLiteral("resetCvButton"));
    m_reset->setProperty("variant", QStringLiteral("text"));
    m_reset->setIcon(tintedIcon(QStringLiteral("restart_alt"), colors::primary));
    // Failures are reported with cvNotReset; resetCvDefaults rethrows after restoring its state so
    // that this report happens.
    connect(m_reset, &QPushButton::clicked, this, [this] { startDetached(this, cvNotReset(), resetCvDefaults()); });
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_reset);
    infoCardWidget()->body()->addLayout(row);

    // The built-in limits are shown at once, and loadCvDefaults may replace them after reading the
    // setting.
    for (std::size_t i = 0; i < cbcParams.size(); ++i)
        field(i, 1)->setText(ReplicateCbcTabState::limitText(cbcParams[i].defaultCv));
    startDetached(loadCvDefaults());
}

QString ReplicateCbcTab::loadedText(std::size_t param, int side, const std::optional<QString> &stored) const
{
    // Side 1 holds the CV limit. A stored sheet without one shows the current default limit, and
    // side 0 shows its stored text or nothing.
    if (side == 1 && !stored)
        return ReplicateCbcTabState::limitText(replicate().defaultCv(param));
    return stored.value_or(QString());
}

QString ReplicateCbcTab::newSheetText(std::size_t param, int side) const
{
    // A new sheet starts with empty values and the current default limit for each parameter.
    return side == 1 ? ReplicateCbcTabState::limitText(replicate().defaultCv(param)) : QString();
}

void ReplicateCbcTab::fieldEdited(std::size_t param, int side)
{
    // Only typing in a limit field is remembered; values typed on side 0 are not.
    if (side != 1)
        return;
    m_cvEdited[param] = true;
    persistCv(param);
}

QCoro::Task<> ReplicateCbcTab::loadCvDefaults()
{
    QPointer<ReplicateCbcTab> self(this);
    std::optional<QString> stored;
    try {
        QCoro::Task<std::optional<QString>> reading = AppRegistry::current().database().getSetting(settingKey());
        stored = co_await std::move(reading);
    } catch (...) {
        // The fields keep the first limits; the user is told they are not the remembered ones.
        if (self)
            showReadFailure(self, QStringLiteral("حدود CV به\u200cخاطرسپرده خوانده نشد و حدود اولیه نشان داده شد"));
    }
    // A failed read still marks the limits as loaded, so later edits are written instead of
    // waiting.
    if (!self)
        co_return;
    self->m_cvLoaded = true;
    ReplicateCbcTabState &st = self->replicate();
    std::optional<std::vector<std::pair<QString, double>>> limits;
    // Saved limits are skipped when the setting is missing or empty, or when a reset happened
    // during the read, since the reset is newer. If readCvSetting cannot read the text, nothing
    // changes.
    if (stored && !stored->isEmpty() && !self->m_resetDone)
        limits = ReplicateCbcTabState::readCvSetting(*stored);
    if (limits) {
        // Limits the user typed while the setting was being read stay, after the saved ones.
        const std::vector<std::pair<QString, double>> typed = std::move(st.cvDefaults);
        st.cvDefaults = std::move(*limits);
        for (const auto &[name, limit] : typed)
            st.setCvDefault(name, limit);
        // Fields are refreshed only when no saved sheet is being edited, and only those the user
        // has not typed in.
        if (!st.editingId) {
            for (std::size_t i = 0; i < cbcParams.size(); ++i) {
                if (!self->m_cvEdited[i])
                    self->field(i, 1)->setText(ReplicateCbcTabState::limitText(st.defaultCv(i)));
            }
        }
    }
    // An accepted edit made before the read finished is written now, together with the loaded
    // limits.
    if (self->m_writePending)
        self->writeCv();
}

void ReplicateCbcTab::persistCv(std::size_t param)
{
    // Only a limit the field accepts is kept for the next sheets.
    const NumberInput limit = Numbers::read(field(param, 1)->text());
    // Zero, negative or unreadable text is not remembered: "0" gives value 0, which fails the
    // test, and NaN fails it too.
    if (!limit.ok() || !(limit.value > 0))
        return;
    replicate().setCvDefault(cbcParams[param].name, limit.value);
    // Before the first read, cvDefaults holds only the typed limits, and writing them would
    // replace the stored set; the write waits instead.
    if (!m_cvLoaded) {
        m_writePending = true;
        return;
    }
    writeCv();
}

void ReplicateCbcTab::writeCv()
{
    m_writePending = false;
    // Started now, so the writes reach the database in the order of the edits.
    startDetached(this, cvNotKept(),
                  AppRegistry::current().database().setSetting(
                      settingKey(), ReplicateCbcTabState::writeCvSetting(replicate().cvDefaults)));
}

QString ReplicateCbcTab::cvNotKept()
{
    return QStringLiteral("حدود CV برای دفعه\u200cی بعد ذخیره نشد");
}

QString ReplicateCbcTab::cvNotReset()
{
    return QStringLiteral("حدود CV اولیه برگردانده نشد");
}

QCoro::Task<> ReplicateCbcTab::resetCvDefaults()
{
    QPointer<ReplicateCbcTab> self(this);
    // Emptied at once, so that a limit typed while "{}" is written is the one kept after it.
    std::vector<std::pair<QString, double>> remembered = std::move(replicate().cvDefaults);
    replicate().cvDefaults.clear();
    // The earlier flags are kept so that a failed write can restore them.
    const bool resetBefore = std::exchange(m_resetDone, true);
    const bool pendingBefore = std::exchange(m_writePending, false);
    const bool loadedBefore = m_cvLoaded;
    // The shown texts are kept to tell, after the write, which fields the user typed in meanwhile.
    std::array<QString, cbcParams.size()> shown;
    for (std::size_t i = 0; i < cbcParams.size(); ++i)
        shown[i] = field(i, 1)->text();
    try {
        QCoro::Task<> writing = AppRegistry::current().database().setSetting(settingKey(), QStringLiteral("{}"));
        co_await std::move(writing);
    } catch (...) {
        // Not stored: the file still holds the remembered limits and the fields still show them,
        // so they stay in force and are written again with the next edit (limits typed since
        // come after them); the failure is told by the caller.
        if (self) {
            ReplicateCbcTabState &st = self->replicate();
            const std::vector<std::pair<QString, double>> typed = std::move(st.cvDefaults);
            st.cvDefaults = std::move(remembered);
            for (const auto &[name, limit] : typed)
                st.setCvDefault(name, limit);
            self->m_resetDone = resetBefore;
            // An edit that waited for the first reading still waits for it, unless it has come.
            if (!loadedBefore && !self->m_cvLoaded)
                self->m_writePending = pendingBefore;
        }
        // Rethrown so the caller reports the failure with cvNotReset.
        throw;
    }
    if (!self)
        co_return;
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        // A limit typed while "{}" was written stays in its field, as it stays in force.
        if (self->field(i, 1)->text() != shown[i])
            continue;
        // A field still showing its earlier text gets the built-in limit and counts as unedited
        // again, so a later load may refill it.
        self->m_cvEdited[i] = false;
        self->field(i, 1)->setText(ReplicateCbcTabState::limitText(cbcParams[i].defaultCv));
    }
}

} // namespace qc
