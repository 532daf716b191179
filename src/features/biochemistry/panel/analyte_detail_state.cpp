/*
 * Holds the state behind one analyte's detail panel in one lot and runs its reads and writes as
 * coroutines: the recorder choice, the evaluated series, the corrective-action panel, the row
 * actions and the statistics tiles. Every store and every evaluation of the pair runs under a
 * lease on the lot and analyte pair from the shared EvaluationGate, so writes for the same pair
 * run one at a time; reloadHeld is only ever called where such a lease is already held. The
 * coroutines keep a QPointer to the state and return at once after an await if the state is gone.
 * Results reach the view through the changed, busyChanged, actionsChanged, entriesChanged,
 * highlightChanged and scrollToEntry signals and through the onChanged callback; failures are told
 * through showFailure or a snack on the view.
 */
#include "features/biochemistry/panel/analyte_detail_state.h"

#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/stat_text.h"
#include "core/utils/stats.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/field_reveal.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/user_repository.h"
#include "features/biochemistry/dialogs/biochem_dialogs.h"
#include "features/biochemistry/signed_in_user.h"
#include "features/biochemistry/dialogs/profile_dialog.h"
#include "features/biochemistry/dialogs/violation_dialog.h"
#include "features/biochemistry/lot_figures.h"
#include "features/controls/controls_repository.h"

#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace qc {

namespace {

// Folds one point into a summary: any point with a reject verdict sets anyReject, count adds every
// hit, and distinct keeps only the first hit of each rule. For example, a point with hits on rules
// A and B, followed by one with a hit on A, gives count 3 and distinct [A, B].
void addHits(AnalyteDetailState::HitSummary &out, const EvaluatedPoint &p)
{
    if (p.result.verdict == QcVerdict::reject)
        out.anyReject = true;
    out.count += p.result.hits.size();
    for (const WestgardHit &h : p.result.hits)
        if (std::none_of(out.distinct.cbegin(), out.distinct.cend(),
                         [&](const WestgardHit &seen) { return seen.rule == h.rule; }))
            out.distinct << h;
}

// A point awaits a corrective action when it was rejected and has none recorded yet; only such
// points are offered to the corrective-action panel.
bool awaitsAction(const EvaluatedPoint &p)
{
    return p.result.verdict == QcVerdict::reject && !p.entry.hasCorrectiveAction();
}

} // namespace

// Each memo is given a step that takes the running value, the point's index and the point. m_hits
// folds with addHits. m_pending overwrites on every point awaiting action, so the value left is
// the index of the last such point visited. m_newestId keeps the largest entry id.
AnalyteDetailState::AnalyteDetailState(ControlLot lot, Analyte analyte, QObject *parent)
    : QObject(parent), m_lot(std::move(lot)), m_analyte(std::move(analyte)),
      m_hits([](HitSummary &out, qsizetype, const EvaluatedPoint &p) { addHits(out, p); }),
      m_pending([](std::optional<qsizetype> &newest, qsizetype i, const EvaluatedPoint &p) {
          if (awaitsAction(p))
              newest = i;
      }),
      m_newestId([](std::optional<qint64> &newest, qsizetype, const EvaluatedPoint &p) {
          if (!newest || p.entry.id > *newest)
              newest = p.entry.id;
      })
{
    // A single-shot timer ends a chart jump's highlight: kHighlightMs after its last start it
    // clears highlightId and tells the view.
    m_highlightTimer = new QTimer(this);
    m_highlightTimer->setSingleShot(true);
    m_highlightTimer->setInterval(kHighlightMs);
    connect(m_highlightTimer, &QTimer::timeout, this, [this] {
        highlightId.reset();
        emit highlightChanged();
    });
}

AnalyteDetailState::~AnalyteDetailState()
{
    m_highlightTimer->stop();
}

// Takes new records for the same pair without evaluating them; qc, the panel target and the
// highlight stay as they are until the next reload.
void AnalyteDetailState::setRecords(ControlLot lot, Analyte analyte)
{
    m_lot = std::move(lot);
    m_analyte = std::move(analyte);
}

// Looked up in the registry on the first call only and then kept; the registry must hold a
// ControlsRepository by then.
ControlsRepository &AnalyteDetailState::repo()
{
    if (!m_repo)
        m_repo = &AppRegistry::current().get<ControlsRepository>();
    return *m_repo;
}

// Made once, on first use, over the same repository and shared. Coroutines hold their own
// shared_ptr copy, so the service outlives an await even if the state is destroyed meanwhile.
std::shared_ptr<BiochemService> AnalyteDetailState::service()
{
    if (!m_service)
        m_service = std::make_shared<BiochemService>(repo());
    return m_service;
}

// A function-local static: one map for the whole process, shared by every panel and kept after a
// panel closes. The recorder a signed-in user picked, keyed by user id, is therefore offered again
// in the next panel.
std::map<qint64, QString> &AnalyteDetailState::lastRecorderByLogin()
{
    static std::map<qint64, QString> memory;
    return memory;
}

bool AnalyteDetailState::pairBusy() const
{
    // Answers for this lot and analyte pair only, as the shared gate sees it.
    return EvaluationGate::shared().isBusy(m_lot.id, m_analyte.id);
}

// Fixed failure texts used in more than one place: addNotDone by addEntry and by the violation
// dialog, refreshNotDone where an action was stored but the series could not be read again.
QString AnalyteDetailState::addNotDone()
{
    return QStringLiteral("ثبت نتیجه انجام نشد");
}

QString AnalyteDetailState::resultsNotRead()
{
    return QStringLiteral("نتایج و آمار این تست خوانده نشد");
}

QString AnalyteDetailState::refreshNotDone()
{
    return QStringLiteral("نتایج تست به\u200cروز نشد");
}

void AnalyteDetailState::snack(const QString &text, std::optional<QColor> color)
{
    // Shows nothing while view is null.
    if (view)
        SnackBar::show(view, text, color);
}

// ---- recorder ----

std::optional<QString> AnalyteDetailState::loginName() const
{
    // Empty when nobody is signed in.
    if (auto user = signedInUser())
        return user->fullName;
    return std::nullopt;
}

QCoro::Task<> AnalyteDetailState::loadUsers()
{
    QPointer<AnalyteDetailState> self(this);
    const std::optional<User> user = signedInUser();
    QList<User> active;
    // A failed read leaves active empty, and the choice below still runs. The notice is shown only
    // if the state still exists.
    try {
        QCoro::Task<QList<User>> read = AppRegistry::current().get<UserRepository>().active();
        active = co_await std::move(read);
    } catch (...) {
        // The list stays as it is; only the signed-in user is offered.
        if (self)
            showFailure(view, QStringLiteral("فهرست کاربران خوانده نشد"));
    }
    // Checked after the catch as well, since the state may be gone whichever way the read ended.
    if (!self)
        co_return;
    QStringList names;
    for (const User &u : active)
        names << u.fullName;
    // The name remembered for this login by chooseRecorder, if any; without a signed-in user
    // nothing is looked up.
    std::optional<QString> remembered;
    if (user) {
        auto it = lastRecorderByLogin().find(user->id);
        if (it != lastRecorderByLogin().end())
            remembered = it->second;
    }
    // chooseRecorders gets the login name, the active names and the remembered name, and returns
    // both the list offered and the name preselected. addEntry later refuses a recorder that is
    // unset or empty.
    const RecorderChoice choice =
        chooseRecorders(user ? std::optional<QString>(user->fullName) : std::nullopt, names, remembered);
    recorders = choice.names;
    recorder = choice.chosen;
    emit changed();
}

// Sets the recorder and remembers it for the signed-in user in the process-wide map; with nobody
// signed in, only this panel's choice changes.
void AnalyteDetailState::chooseRecorder(const QString &name)
{
    recorder = name;
    if (auto user = signedInUser())
        lastRecorderByLogin()[user->id] = name;
    emit busyChanged();
}

// The name stored with a corrective action: the chosen recorder when it is non-empty, else the
// signed-in user's name, else an empty string.
QString AnalyteDetailState::verifier() const
{
    if (recorder && !recorder->isEmpty())
        return *recorder;
    return loginName().value_or(QString());
}

// ---- evaluation ----

void AnalyteDetailState::apply(AnalyteQc fresh)
{
    // Takes a fresh evaluation as the shown one and ends loading. The corrective-action panel is
    // reset only when the newest point awaiting action has changed. Nothing is emitted here, so
    // callers emit changed themselves.
    qc = std::move(fresh);
    loading = false;
    syncPanelTarget(*qc);
}

QCoro::Task<> AnalyteDetailState::reload(bool silent)
{
    QPointer<AnalyteDetailState> self(this);
    // Waits its turn for the pair. The lease lives until this coroutine ends, so the whole of
    // reloadHeld runs under it.
    QCoro::Task<EvaluationGate::Lease> turn = EvaluationGate::shared().acquire(m_lot.id, m_analyte.id);
    EvaluationGate::Lease lease = co_await std::move(turn);
    if (!self)
        co_return;
    QCoro::Task<> run = reloadHeld(silent);
    co_await std::move(run);
}

// Takes no lease itself and is called only where the pair is already held: from reload and from
// saveCorrectiveAction. With silent set, the view is not put into its loading state first.
QCoro::Task<> AnalyteDetailState::reloadHeld(bool silent)
{
    QPointer<AnalyteDetailState> self(this);
    if (!silent) {
        loading = true;
        emit changed();
    }
    std::shared_ptr<BiochemService> svc = service();
    // Copies taken before the await, so a setRecords during the evaluation does not change what is
    // evaluated.
    const ControlLot lot = m_lot;
    const Analyte analyte = m_analyte;
    QCoro::Task<AnalyteQc> job = svc->evaluate(lot, analyte, true);
    AnalyteQc fresh = co_await std::move(job);
    if (!self)
        co_return;
    apply(std::move(fresh));
    emit changed();
    // onChanged is the page's callback; it runs after the view has been told.
    if (onChanged)
        onChanged();
}

std::optional<EvaluatedPoint> AnalyteDetailState::pointOf(const AnalyteQc &qc, qint64 entryId)
{
    // Ids are unique in a series: the first found from either end is the one.
    for (auto it = qc.points.crbegin(); it != qc.points.crend(); ++it)
        if (it->entry.id == entryId)
            return *it;
    return std::nullopt;
}

QCoro::Task<> AnalyteDetailState::addEntry()
{
    // What was typed for this press stays in the field; the press says it was not taken.
    if (saving) {
        // saving is set before the lease is awaited, so a second press while the first still waits
        // for the gate or the dialog is refused here rather than queued.
        tellStoreBusy(view);
        co_return;
    }
    QPointer<AnalyteDetailState> self(this);
    // Without a field the text is empty and the read below fails, so nothing is stored.
    const QString text = valueField ? valueField->text() : QString();
    const NumberInput read = Numbers::read(text);
    if (!read.ok()) {
        // A number out of range gets its own message; any other failed read gets the generic one,
        // and the field is shown as refused.
        snack(read.status == NumberStatus::OutOfRange ? Numbers::outOfRangeMessage(text)
                                                      : QStringLiteral("یک عدد معتبر وارد کنید"));
        if (valueField)
            revealRefusedField(valueField);
        co_return;
    }
    const std::optional<double> value = read.value;
    // The recorder is checked after the number, so a bad number is reported first.
    if (!recorder || recorder->isEmpty()) {
        snack(QStringLiteral("کاربر ثبت\u200cکننده را انتخاب کنید"));
        co_return;
    }
    // Copied so that a recorder chosen while this store waits does not change who is recorded.
    const QString by = *recorder;
    saving = true;
    emit busyChanged();
    try {
        // The whole road (preview, answer, store, evaluation) holds the pair, so row actions and any
        // other store of this lot and analyte wait for it.
        QCoro::Task<EvaluationGate::Lease> turn = EvaluationGate::shared().acquire(m_lot.id, m_analyte.id);
        EvaluationGate::Lease lease = co_await std::move(turn);
        if (!self)
            co_return;
        std::shared_ptr<BiochemService> svc = service();
        const ControlLot lot = m_lot;
        const Analyte analyte = m_analyte;
        // The series shown is handed in, so that the new result extends it instead of a re-read.
        // A result that hits no rule is stored with its preview; another one after the answer.
        QCoro::Task<BiochemService::CleanAdd> attempt = svc->addIfClean(lot, analyte, *value, by, qc);
        // first.stored is set when the value was stored at once. Otherwise first.preview holds the
        // evaluation that is shown to the user before anything is stored.
        BiochemService::CleanAdd first = co_await std::move(attempt);
        if (!self)
            co_return;
        std::optional<ViolationDecision> decision;
        AnalyteQc stored;
        if (first.stored) {
            stored = std::move(*first.stored);
        } else {
            // The dialog stores its answer while it stays open (still under this lease), so a write
            // that fails keeps its ticks and text for another press; what was stored arrives here.
            auto kept = std::make_shared<std::optional<AnalyteQc>>();
            // Everything the write needs is captured by value, including the series as shown, so
            // the write never reads the state itself.
            const ViolationConfirmDialog::Store store = [svc, lot, analyte, v = *value, by, shown = qc,
                                                         kept](ViolationDecision d) {
                // Arguments, not captures: they live in the write's own frame.
                return [](std::shared_ptr<BiochemService> svc, ControlLot lot, Analyte analyte, double v, QString by,
                          std::optional<AnalyteQc> shown, ViolationDecision d,
                          std::shared_ptr<std::optional<AnalyteQc>> kept) -> QCoro::Task<> {
                    // The answer is stored with the value and evaluated against the series shown,
                    // in one call. An exception here goes back to the dialog and leaves kept
                    // empty.
                    QCoro::Task<AnalyteQc> write =
                        svc->addEntryAndEvaluate(lot, analyte, v, by, d.rejected, d.action, std::move(shown));
                    *kept = co_await std::move(write);
                }(svc, lot, analyte, v, by, shown, std::move(d), kept);
            };
            QCoro::Task<std::optional<ViolationDecision>> ask = ViolationConfirmDialog::ask(
                view, *value, analyte.unit.value_or(QString()), first.preview, store, addNotDone());
            decision = co_await std::move(ask);
            if (!self)
                co_return;
            if (!*kept) {
                // Cancelled, also after a failed write that the dialog has told: nothing is stored.
                saving = false;
                emit busyChanged();
                if (valueField)
                    valueField->setFocus();
                co_return;
            }
            // The stored series comes from the dialog's last successful write.
            stored = std::move(**kept);
        }
        // The lease ends before the view is updated, so row actions and other stores of the pair
        // waiting on the gate can start; the steps after this only touch this state.
        lease.release();
        if (!self)
            co_return;
        // A value typed while this one was stored stays for its own press.
        clearIfStillHolds(valueField, text);
        // The entry just stored is taken to be the one with the largest id in the new series; that
        // id is used below to find its verdict.
        const std::optional<qint64> storedId = m_newestId.of(stored.points);
        qc = std::move(stored);
        loading = false;
        // Unlike apply, the panel target is set from the new series and the panel is reset every
        // time, even when the target stays the same.
        const std::optional<EvaluatedPoint> target = shownPendingTarget();
        panelTargetId = target ? std::optional<qint64>(target->entry.id) : std::nullopt;
        resetActionPanel();
        saving = false;
        emit changed();
        emit busyChanged();
        // onChanged runs the page's code, so self is checked again before the field and the snack
        // are touched.
        if (onChanged)
            onChanged();
        if (!self)
            co_return;
        if (valueField)
            valueField->setFocus();
        // The message names the verdict of the entry just stored, found by its id.
        const std::optional<EvaluatedPoint> mine = storedId ? pointOf(*qc, *storedId) : std::nullopt;
        // No snack is shown when outcomeMessage returns nothing.
        if (auto message = outcomeMessage(decision, mine ? std::optional<WestgardResult>(mine->result) : std::nullopt))
            snack(message->text, message->color);
    } catch (...) {
        // The typed value stays for another try.
        if (self)
            showFailure(view, addNotDone());
    }
    // After a failure saving is still set, and it is cleared here; after a success it was already
    // cleared above.
    if (self && saving) {
        saving = false;
        emit busyChanged();
    }
}

// ---- corrective-action panel ----

std::optional<EvaluatedPoint> AnalyteDetailState::pendingTarget(const AnalyteQc &qc)
{
    // Scans from the newest point back, so the target is the latest rejected point without a
    // corrective action; older ones wait until it has one.
    for (auto it = qc.points.crbegin(); it != qc.points.crend(); ++it)
        if (awaitsAction(*it))
            return *it;
    return std::nullopt;
}

std::optional<EvaluatedPoint> AnalyteDetailState::shownPendingTarget()
{
    // Before the first evaluation there is no target; after it, the memo over the shown series
    // gives the index.
    if (!qc)
        return std::nullopt;
    const std::optional<qsizetype> at = m_pending.of(qc->points);
    return at ? std::optional<EvaluatedPoint>(qc->points.at(*at)) : std::nullopt;
}

const AnalyteDetailState::HitSummary &AnalyteDetailState::shownHits()
{
    // Before the first evaluation a static empty summary is returned, so callers always get a
    // valid reference.
    static const HitSummary none;
    return qc ? m_hits.of(qc->points) : none;
}

void AnalyteDetailState::syncPanelTarget(const AnalyteQc &qc)
{
    const std::optional<EvaluatedPoint> target = pendingTarget(qc);
    const std::optional<qint64> id = target ? std::optional<qint64>(target->entry.id) : std::nullopt;
    // The ticks and text survive a reload that leaves the target unchanged, and are cleared when
    // the target moves to another entry or to none.
    if (id != panelTargetId) {
        panelTargetId = id;
        resetActionPanel();
    }
}

void AnalyteDetailState::resetActionPanel()
{
    checkedActions.clear();
    actionText.clear();
    emit actionsChanged();
}

// Lets the view change checkedActions or actionText and have the panel redrawn in one call.
void AnalyteDetailState::redrawActions(const std::function<void()> &change)
{
    change();
    emit actionsChanged();
}

QCoro::Task<> AnalyteDetailState::saveCorrectiveAction(EvaluatedPoint target)
{
    if (savingAction) {
        tellStoreBusy(view);
        co_return;
    }
    QPointer<AnalyteDetailState> self(this);
    // The ticked suggestions are taken in the order suggested for this point's hits and joined
    // with the typed text by composeAction. With nothing ticked and nothing typed, nothing is
    // stored.
    const QString text = composeAction(
        tickedInOrder(Westgard::suggestedActions(target.result.hits), checkedActions), actionText);
    if (text.isEmpty()) {
        snack(QStringLiteral("حداقل یک اقدام را علامت بزنید یا شرح اقدام را بنویسید"));
        co_return;
    }
    savingAction = true;
    emit busyChanged();
    // Until the write succeeds, a failure means the action was not stored. Afterwards notDone
    // becomes refreshNotDone, since only the reading of the series can still fail.
    QString notDone = QStringLiteral("اقدام اصلاحی ثبت نشد");
    try {
        QCoro::Task<EvaluationGate::Lease> turn = EvaluationGate::shared().acquire(m_lot.id, m_analyte.id);
        EvaluationGate::Lease lease = co_await std::move(turn);
        if (!self)
            co_return;
        // Read after the lease is granted, so a recorder chosen while waiting is the one recorded.
        const QString by = verifier();
        QCoro::Task<> write = repo().recordCorrectiveAction(text, target.entry.id, by);
        co_await std::move(write);
        if (!self)
            co_return;
        notDone = refreshNotDone();
        // Cleared right after the store and before the reload, so a failed reload leaves no ticks
        // for an action already stored.
        checkedActions.clear();
        actionText.clear();
        emit actionsChanged();
        // reloadHeld, not reload: this coroutine already holds the pair's lease until the try
        // block ends.
        QCoro::Task<> again = reloadHeld(true);
        co_await std::move(again);
        if (self)
            snack(QStringLiteral("اقدام اصلاحی ثبت شد"), colors::success);
    } catch (...) {
        // The ticks and the text stay for another try (they are cleared once stored).
        if (self)
            showFailure(view, notDone);
    }
    if (self) {
        savingAction = false;
        emit busyChanged();
    }
}

// ---- result rows ----

QCoro::Task<> AnalyteDetailState::toggleExcluded(EvaluatedPoint point)
{
    QPointer<AnalyteDetailState> self(this);
    // The action is the opposite of the entry's current state: an entry not marked isRejected is
    // excluded, and a marked one is brought back.
    const bool exclude = !point.entry.isRejected;
    const QString value = Numbers::format(point.entry.value);
    QCoro::Task<std::optional<bool>> ask =
        exclude ? confirmDialog(view, QStringLiteral("خارج کردن از محاسبات"),
                                QStringLiteral("داده\u200cی «") + value +
                                    QStringLiteral("» در نمودار و فهرست می\u200cماند ولی در میانگین، انحراف معیار، CV و "
                                                   "ارزیابی وستگارد داده\u200cهای بعدی شرکت داده نمی\u200cشود."),
                                QStringLiteral("خارج کردن"), false, 420)
                : confirmDialog(view, QStringLiteral("بازگرداندن به محاسبات"),
                                QStringLiteral("داده\u200cی «") + value +
                                    QStringLiteral("» دوباره در محاسبات (میانگین، انحراف معیار، CV و ارزیابی وستگارد "
                                                   "داده\u200cهای بعدی) شرکت داده شود؟"),
                                QStringLiteral("بازگرداندن"), false, 420);
    const std::optional<bool> answer = co_await std::move(ask);
    // Anything but an explicit yes, including a closed dialog, leaves the entry as it is.
    if (!self || answer != true)
        co_return;
    // Runs without the loading state. A failure is told with a message naming the value and the
    // direction of the change.
    QCoro::Task<> run = changeAndShow(
        [lot = m_lot, analyte = m_analyte, id = point.entry.id, exclude](BiochemService &s) {
            return s.setExcluded(lot, analyte, id, exclude);
        },
        false,
        exclude ? QStringLiteral("داده\u200cی «") + value + QStringLiteral("» از محاسبات خارج نشد")
                : QStringLiteral("داده\u200cی «") + value + QStringLiteral("» به محاسبات بازنگشت"));
    co_await std::move(run);
}

// Holds the pair only for the write; nothing is evaluated or shown. An exception reaches the
// caller, here the corrective-action dialog, which stays open.
QCoro::Task<> AnalyteDetailState::writeHeld(std::function<QCoro::Task<>(ControlsRepository &)> write)
{
    QPointer<AnalyteDetailState> self(this);
    QCoro::Task<EvaluationGate::Lease> turn = EvaluationGate::shared().acquire(m_lot.id, m_analyte.id);
    EvaluationGate::Lease lease = co_await std::move(turn);
    if (!self)
        co_return;
    QCoro::Task<> stored = write(repo());
    co_await std::move(stored);
}

// Runs one store-and-evaluate call under the pair's lease and shows its result. Exceptions are
// rethrown after the loading state is undone, so callers decide how to tell them: changeAndShow
// shows a notice, and the dialogs of editEntry and defineProfile stay open.
QCoro::Task<> AnalyteDetailState::storeAndShow(std::function<QCoro::Task<AnalyteQc>(BiochemService &)> change,
                                               bool withProgress)
{
    QPointer<AnalyteDetailState> self(this);
    try {
        QCoro::Task<EvaluationGate::Lease> turn = EvaluationGate::shared().acquire(m_lot.id, m_analyte.id);
        EvaluationGate::Lease lease = co_await std::move(turn);
        if (!self)
            co_return;
        if (withProgress) {
            loading = true;
            emit changed();
        }
        std::shared_ptr<BiochemService> svc = service();
        QCoro::Task<AnalyteQc> job = change(*svc);
        AnalyteQc fresh = co_await std::move(job);
        // The lease ends before the result is applied, as in addEntry.
        lease.release();
        if (!self)
            co_return;
        apply(std::move(fresh));
        emit changed();
        if (onChanged)
            onChanged();
    } catch (...) {
        // Nothing of the change was stored: the series shown is still the stored one.
        if (self && loading) {
            loading = false;
            emit changed();
        }
        throw;
    }
}

// Turns a failure of storeAndShow into a notice with the given text; the exception goes no
// further.
QCoro::Task<> AnalyteDetailState::changeAndShow(std::function<QCoro::Task<AnalyteQc>(BiochemService &)> change,
                                                bool withProgress, QString notDone)
{
    QPointer<AnalyteDetailState> self(this);
    try {
        QCoro::Task<> run = storeAndShow(std::move(change), withProgress);
        co_await std::move(run);
    } catch (...) {
        if (self)
            showFailure(view, notDone);
    }
}

QCoro::Task<> AnalyteDetailState::editEntry(EvaluatedPoint point)
{
    QPointer<AnalyteDetailState> self(this);
    // The dialog waits for the edit and its evaluation, stored in one go, and says itself when
    // they fail; it then stays open with the value typed.
    const auto save = [self, lot = m_lot, analyte = m_analyte, id = point.entry.id](double v) {
        // Arguments, not captures: they live in the write's own frame.
        return [](QPointer<AnalyteDetailState> self, ControlLot lot, Analyte analyte, qint64 id,
                  double v) -> QCoro::Task<> {
            // The state may be gone by the time the dialog saves; then nothing is stored.
            if (!self)
                co_return;
            // withProgress is set, so the view shows loading while the edit is stored and
            // evaluated.
            QCoro::Task<> run = self->storeAndShow(
                [lot, analyte, id, v](BiochemService &s) { return s.updateEntryAndEvaluate(lot, analyte, id, v); },
                true);
            co_await std::move(run);
        }(self, lot, analyte, id, v);
    };
    // The dialog's result is not needed: storeAndShow has already shown the new series by the time
    // the dialog closes after a save.
    QCoro::Task<std::optional<double>> ask =
        editValueDialog(view, Numbers::format(point.entry.value), save,
                        QStringLiteral("مقدار داده\u200cی «") + Numbers::format(point.entry.value) +
                            QStringLiteral("» تغییر نکرد"));
    co_await std::move(ask);
}

QCoro::Task<> AnalyteDetailState::deleteEntry(EvaluatedPoint point)
{
    QPointer<AnalyteDetailState> self(this);
    QCoro::Task<std::optional<bool>> ask =
        confirmDialog(view, QStringLiteral("حذف داده"),
                      QStringLiteral("داده\u200cی «") + Numbers::format(point.entry.value) + QStringLiteral("» حذف شود؟"),
                      QStringLiteral("حذف"), true);
    const std::optional<bool> answer = co_await std::move(ask);
    if (!self || answer != true)
        co_return;
    // Shows loading while the deletion and the new evaluation run.
    QCoro::Task<> run = changeAndShow(
        [lot = m_lot, analyte = m_analyte, id = point.entry.id](BiochemService &s) {
            return s.deleteEntryAndEvaluate(lot, analyte, id);
        },
        true, QStringLiteral("داده\u200cی «") + Numbers::format(point.entry.value) + QStringLiteral("» حذف نشد"));
    co_await std::move(run);
}

QCoro::Task<> AnalyteDetailState::editCorrectiveAction(EvaluatedPoint point)
{
    QPointer<AnalyteDetailState> self(this);
    const QStringList suggestions = Westgard::suggestedActions(point.result.hits);
    // The verifier is fixed when the dialog opens, so a recorder chosen while it is open is not
    // the one recorded.
    const QString by = verifier();
    // The dialog waits for the write and says itself when it fails; it then stays open with the
    // ticks and the text.
    const auto save = [self, id = point.entry.id, by](QString text) {
        // Arguments, not captures: they live in the write's own frame.
        return [](QPointer<AnalyteDetailState> self, qint64 id, QString by, QString text) -> QCoro::Task<> {
            if (!self)
                co_return;
            // Only the action is written here, under the lease; the series is read again after the
            // dialog closes.
            QCoro::Task<> run = self->writeHeld(
                [text, id, by](ControlsRepository &r) { return r.recordCorrectiveAction(text, id, by); });
            co_await std::move(run);
        }(self, id, by, text);
    };
    QCoro::Task<std::optional<QString>> ask =
        correctiveActionDialog(view, point, suggestions, point.entry.correctiveAction.value_or(QString()), save,
                               QStringLiteral("اقدام اصلاحی ثبت نشد"));
    const std::optional<QString> text = co_await std::move(ask);
    // A closed dialog returns no text, and nothing is reloaded.
    if (!self || !text)
        co_return;
    try {
        // reload takes the lease anew, since writeHeld's lease ended with the write.
        QCoro::Task<> again = reload(true);
        co_await std::move(again);
    } catch (...) {
        // The action is stored; what failed is the reading of the series.
        if (self)
            showFailure(view, refreshNotDone());
    }
}

QCoro::Task<> AnalyteDetailState::defineProfile()
{
    // The dialog waits for the profile and the evaluation it calls for, stored in one go while the
    // pair is held (never beside an evaluation that may be building the automatic profile), and
    // says itself when they fail; it then stays open with what was typed.
    const auto store = [self = QPointer<AnalyteDetailState>(this), lot = m_lot, analyte = m_analyte](ManualProfile p) {
        // Arguments, not captures: they live in the write's own frame.
        return [](QPointer<AnalyteDetailState> self, ControlLot lot, Analyte analyte, ManualProfile p) -> QCoro::Task<> {
            if (!self)
                co_return;
            // The manual profile and the evaluation it calls for are one call inside storeAndShow,
            // so nothing else evaluates the pair between them.
            QCoro::Task<> run = self->storeAndShow(
                [lot, analyte, p](BiochemService &s) {
                    return s.setManualProfileAndEvaluate(lot, analyte, p.mean, p.sd, p.cv, p.target);
                },
                true);
            co_await std::move(run);
        }(self, lot, analyte, p);
    };
    QCoro::Task<std::optional<bool>> ask = showManualProfileDialog(view, store);
    co_await std::move(ask);
}

void AnalyteDetailState::showAll()
{
    // Raises shownCount to at least the length of the series and never lowers it. The list is told
    // to rebuild even without an evaluation.
    if (qc)
        shownCount = std::max<int>(shownCount, int(qc->points.size()));
    emit entriesChanged();
}

// ---- jump from the chart ----

void AnalyteDetailState::jumpToEntry(const EvaluatedPoint &point)
{
    if (!qc)
        return;
    // position counts from the newest point, 0 being the newest. For example, with 10 points and
    // the jumped-to entry at index 7, position is 2, and with shownCount 2 the list grows to 3
    // rows.
    const int count = int(qc->points.size());
    int position = -1;
    for (int i = 0; i < count; ++i) {
        if (qc->points.at(count - 1 - i).entry.id == point.entry.id) {
            position = i;
            break;
        }
    }
    // A point not in the shown series is ignored.
    if (position < 0)
        return;
    // Stopped here and started again below, so the highlight lasts the full interval from the
    // latest jump.
    m_highlightTimer->stop();
    const bool grow = position >= shownCount;
    if (grow)
        shownCount = position + 1;
    highlightId = point.entry.id;
    // A list that grows is rebuilt with the highlight in it; otherwise only the highlight is
    // redrawn. The scroll request follows either way.
    if (grow)
        emit entriesChanged();
    else
        emit highlightChanged();
    emit scrollToEntry(point.entry.id);
    m_highlightTimer->start();
}

// ---- statistics ----

QList<WestgardHit> AnalyteDetailState::allHits(const AnalyteQc &qc)
{
    // All hits of all points in series order, duplicates included.
    QList<WestgardHit> hits;
    for (const EvaluatedPoint &p : qc.points)
        hits += p.result.hits;
    return hits;
}

QList<WestgardHit> AnalyteDetailState::distinctHits(const QList<WestgardHit> &hits)
{
    // Keeps the first hit of each rule, in order; later hits of the same rule are dropped.
    QList<WestgardHit> out;
    QStringList seen;
    for (const WestgardHit &h : hits) {
        if (seen.contains(h.rule))
            continue;
        seen << h.rule;
        out << h;
    }
    return out;
}

// The same summary that m_hits builds, for any series and without a memo.
AnalyteDetailState::HitSummary AnalyteDetailState::hitSummary(const AnalyteQc &qc)
{
    HitSummary out;
    for (const EvaluatedPoint &p : qc.points)
        addHits(out, p);
    return out;
}

QList<StatTile> AnalyteDetailState::statTiles(const AnalyteQc &qc, const Analyte &analyte)
{
    const QColor primary = colors::primary, green = colors::success, red = colors::error, amber = colors::warning,
                 blueGrey = colors::blueGrey;
    const StatResult &s = qc.stats;
    const std::optional<LotProfile> &p = qc.profile;
    const int excluded = qc.excludedCount();
    QList<StatTile> tiles;
    // When some values are excluded, the count tile's label says the count covers included values
    // only, and the excluded tile appears; neither happens otherwise.
    tiles << StatTile{QStringLiteral("count"),
                      excluded > 0 ? QStringLiteral("تعداد داده (در محاسبات)") : QStringLiteral("تعداد داده"),
                      QString::number(s.n), QStringLiteral("tag"), primary};
    if (excluded > 0)
        tiles << StatTile{QStringLiteral("excluded"), QStringLiteral("خارج از محاسبات"), QString::number(excluded),
                          QStringLiteral("block"), blueGrey};
    // The profile's mean and SD are the target's and the included values' own are the data's: each
    // tile says which, and the CV beside them is the data's. An SD or CV of fewer than two values
    // is not known and reads "-", in no verdict colour.
    for (const LotFigure &f : lotFigures(s, p)) {
        switch (f.kind) {
        case LotFigure::Kind::targetMean:
            tiles << StatTile{QStringLiteral("targetMean"), f.label, f.text, QStringLiteral("functions"), primary};
            break;
        case LotFigure::Kind::targetSd:
            tiles << StatTile{QStringLiteral("targetSd"), f.label, f.text, QStringLiteral("straighten"), primary};
            break;
        case LotFigure::Kind::dataMean:
            tiles << StatTile{QStringLiteral("mean"), f.label, f.text, QStringLiteral("functions"), primary};
            break;
        case LotFigure::Kind::dataSd:
            tiles << StatTile{QStringLiteral("sd"), f.label, f.text, QStringLiteral("straighten"), primary};
            break;
        case LotFigure::Kind::dataCv: {
            QColor cvColor = primary;
            QString cvLabel = f.label;
            QString cvText = f.text;
            // With an acceptable CV set, the label names the limit. The colour is green at or
            // under the limit and red above it, and it is applied only to a known CV.
            if (analyte.acceptableCv) {
                // The limit as it is compared, digit for digit (2.25 is never shown as "2.3"), and the
                // CV with the digits that show on which side of it it lies, as its colour says.
                cvLabel += QStringLiteral(" (مجاز ") + Numbers::format(*analyte.acceptableCv) + QStringLiteral(")");
                if (f.known) {
                    cvColor = s.cv <= *analyte.acceptableCv ? green : red;
                    if (Numbers::shown(s.cv))
                        cvText = Numbers::significantAgainst(s.cv, *analyte.acceptableCv, 2);
                }
            }
            tiles << StatTile{QStringLiteral("cv"), cvLabel, LotFigure::percent(cvText),
                              QStringLiteral("percent"), cvColor};
            break;
        }
        }
    }
    tiles << StatTile{QStringLiteral("min"), QStringLiteral("کمینه"), statText(s, s.min, 2),
                      QStringLiteral("arrow_downward"), primary};
    tiles << StatTile{QStringLiteral("max"), QStringLiteral("بیشینه"), statText(s, s.max, 2),
                      QStringLiteral("arrow_upward"), primary};
    // Sigma and bias need an allowable total error, a profile with a target, and a positive CV.
    // The mean is the profile's when it has one, else the data's. Bias is in percent of the target
    // and is 0 for a zero target; for example, target 100 and mean 102 give bias 2.0.
    if (analyte.tea && p && p->target && s.cv > 0) {
        const double target = *p->target;
        const double m = p->mean ? *p->mean : s.mean;
        const double bias = target == 0 ? 0.0 : (m - target) / target * 100.0;
        // A sigma of 4 or more is shown in green, any lower one in amber.
        const double sigma = Stats::sigmaMetric(*analyte.tea, bias, s.cv);
        tiles << StatTile{QStringLiteral("sigma"), QStringLiteral("سیگما"), Numbers::figure(sigma, 1),
                          QStringLiteral("speed"), sigma >= 4 ? green : amber};
        tiles << StatTile{QStringLiteral("bias"), QStringLiteral("اریبی%"),
                          Numbers::figure(bias, 1, QStringLiteral("٪")), QStringLiteral("compare_arrows"), primary};
    }
    return tiles;
}

} // namespace qc
