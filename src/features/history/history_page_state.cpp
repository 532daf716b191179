/*
 * Holds what the history screen shows and the async steps that fill it, for a page that redraws on
 * each changed signal. The controls and hematology repositories are resolved from the registry on
 * first use and then cached. Every coroutine keeps a QPointer to itself and checks it after each
 * await, because the state may be destroyed while a read, dialog or write is pending. Choosing a
 * material, lot, analyte or preset stores the choice, emits changed and starts reload without
 * awaiting it, and a sequence number lets only the newest reload store results. Archive, restore
 * and worksheet deletion each confirm first, then write, then re-read the affected list.
 */
#include "features/history/history_page_state.h"

#include "core/constants/lot_status.h"
#include "core/registry/app_registry.h"
#include "core/utils/by_id.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/widget_pieces.h"
#include "features/auth/session_controller.h"
#include "features/biochemistry/evaluation_gate.h"
#include "features/hematology/hema_forms.h"
#include "features/hematology/hema_recommendations.h"
#include "features/hematology/hema_test_types.h"
#include "features/hematology/hematology_repository.h"
#include "features/hematology/worksheet_tab_state.h"
#include "features/history/hema_sheet_dialog.h"

namespace qc {

namespace {

// Gives "-" when the result is not an object, lacks the key, or holds a non-number there, and
// otherwise formats the number to two decimals; for example {"sd":"x"} and {} both give "-".
QString valueOf(const nlohmann::ordered_json &result, const char *key)
{
    if (!result.is_object())
        return QStringLiteral("-");
    const auto it = result.find(key);
    if (it == result.end() || !it->is_number())
        return QStringLiteral("-");
    return Numbers::figure(it->get<double>(), 2);
}

} // namespace

HistoryPageState::HistoryPageState(QObject *parent) : QObject(parent) {}

// The pointer is cached after the first lookup, so the registry is asked once per state object.
ControlsRepository &HistoryPageState::repo()
{
    if (!m_repo)
        m_repo = &AppRegistry::current().get<ControlsRepository>();
    return *m_repo;
}

HematologyRepository &HistoryPageState::hemaRepo()
{
    if (!m_hemaRepo)
        m_hemaRepo = &AppRegistry::current().get<HematologyRepository>();
    return *m_hemaRepo;
}

// Does nothing once the view is gone, since the QPointer then reads as null.
void HistoryPageState::snack(const QString &text, std::optional<QColor> color)
{
    if (view)
        SnackBar::show(view, text, color);
}

// ---- loading ----

void HistoryPageState::readFailed(ReadFailurePanel *panel, const QString &key, const QString &notDone,
                                  std::function<QCoro::Task<>()> readAgain)
{
    // Must run inside a catch block: outside one, std::current_exception returns a null pointer
    // and the failure would carry no error.
    const std::exception_ptr e = std::current_exception();
    m_readFailure.failed(view, notDone, e);
    // It stays where the list would be until a reading succeeds, with a button to read again.
    if (panel)
        panel->failed(key, notDone, e, [self = QPointer<HistoryPageState>(this), read = std::move(readAgain)] {
            // The retry holds only a QPointer, so pressing read-again after the state is destroyed
            // starts nothing.
            if (self)
                startDetached(read());
        });
}

void HistoryPageState::readSucceeded(ReadFailurePanel *panel, const QString &key)
{
    if (panel)
        panel->succeeded(key);
}

QCoro::Task<> HistoryPageState::loadMaterials()
{
    // Taken before the await so that a destroyed state is detected afterwards instead of being
    // written to.
    QPointer<HistoryPageState> self(this);
    std::vector<ControlMaterial> list;
    try {
        QCoro::Task<std::vector<ControlMaterial>> read = repo().materials();
        list = co_await std::move(read);
    } catch (...) {
        // On failure the old list is kept and the retry simply runs this loader again.
        if (self)
            readFailed(biochemFailure, QStringLiteral("materials"), QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد"),
                       [this] { return loadMaterials(); });
        co_return;
    }
    if (!self)
        co_return;
    readSucceeded(biochemFailure, QStringLiteral("materials"));
    materials = std::move(list);
    emit changed();
}

QCoro::Task<> HistoryPageState::loadHema()
{
    QPointer<HistoryPageState> self(this);
    std::vector<HemaWorksheetRow> list;
    try {
        QCoro::Task<std::vector<HemaWorksheetRow>> read = hemaRepo().allWorksheets();
        list = co_await std::move(read);
    } catch (...) {
        if (self)
            readFailed(hemaFailure, QStringLiteral("sheets"), QStringLiteral("فهرست برگه\u200cهای هماتولوژی خوانده نشد"),
                       [this] { return loadHema(); });
        co_return;
    }
    if (!self)
        co_return;
    readSucceeded(hemaFailure, QStringLiteral("sheets"));
    hemaSheets = std::move(list);
    emit changed();
}

// A null choice is ignored and leaves the previous material, lots and analytes in place.
QCoro::Task<> HistoryPageState::onMaterial(std::optional<ControlMaterial> chosen)
{
    if (!chosen)
        co_return;
    QPointer<HistoryPageState> self(this);
    ControlsRepository::MaterialContents contents;
    try {
        QCoro::Task<ControlsRepository::MaterialContents> read = repo().lotsAndAnalytes(chosen->id);
        contents = co_await std::move(read);
    } catch (...) {
        if (self)
            readFailed(biochemFailure, QStringLiteral("lots"),
                       QStringLiteral("لات\u200cها و تست\u200cهای «") + chosen->name + QStringLiteral("» خوانده نشد"),
                       [this, chosen] { return onMaterial(chosen); });
        co_return;
    }
    if (!self)
        co_return;
    // The material is replaced only after its lots and analytes have been read, so a failed read
    // leaves the earlier selection whole.
    readSucceeded(biochemFailure, QStringLiteral("lots"));
    material = chosen;
    lots = std::move(contents.lots);
    analytes = std::move(contents.analytes);
    // The first lot and first analyte become the selection, or none when a list is empty; for lots
    // [A, B] the lot becomes A, which also drops any lot chosen before.
    lot = lots.empty() ? std::nullopt : std::optional<ControlLot>(lots.front());
    analyte = analytes.empty() ? std::nullopt : std::optional<Analyte>(analytes.front());
    emit changed();
    // Callers that await onMaterial, such as archiveLot, therefore resume before the period's
    // results have arrived.
    startDetached(reload()); // started, not awaited
}

// Resets only the period's results; materials, lots and the current selection stay.
void HistoryPageState::clearResults()
{
    entries.clear();
    setViolations({});
    stats = StatResult{};
    profile.reset();
}

// Rows of the same entry are appended in their order in rows, and the old index is cleared first
// so entries of an earlier period leave nothing behind.
void HistoryPageState::setViolations(sqlite::Rows rows)
{
    violations = std::move(rows);
    m_rulesByEntry.clear();
    const QString entryId = QStringLiteral("entry_id"), verdict = QStringLiteral("verdict"), rule = QStringLiteral("rule");
    for (const sqlite::Row &row : violations)
        m_rulesByEntry[row.value(entryId).toLongLong()].append({row.value(verdict).toString(), row.value(rule).toString()});
}

QCoro::Task<> HistoryPageState::reload()
{
    // Bumped before anything else so that every earlier reload still awaiting sees a mismatch; for
    // example, reload 1 waits on the gate, the analyte changes and starts reload 2, and reload 1
    // then resumes with 1 != 2 and stores nothing.
    const quint64 seq = ++m_reloadSeq;
    // Without both a lot and an analyte there is nothing to read, so the results and any period
    // failure shown are cleared.
    if (!lot || !analyte) {
        clearResults();
        readSucceeded(biochemFailure, QStringLiteral("period"));
        // A reload still running is now stale and will store nothing, so it cannot end the
        // busy state: this one does.
        loading = false;
        emit changed();
        co_return;
    }
    QPointer<HistoryPageState> self(this);
    loading = true;
    emit changed();
    const qint64 lotId = lot->id;
    const qint64 analyteId = analyte->id;
    const auto [from, to] = range();
    ControlsRepository::PeriodResults read;
    try {
        // The lease lives until the end of the try block, so the lot and analyte stay held across
        // the read that follows.
        QCoro::Task<EvaluationGate::Lease> waiting = EvaluationGate::shared().acquire(lotId, analyteId);
        EvaluationGate::Lease lease = co_await std::move(waiting);
        // Checked again after waiting for the gate so that a superseded reload does not read at
        // all.
        if (!self || seq != m_reloadSeq)
            co_return;
        QCoro::Task<ControlsRepository::PeriodResults> reading = repo().periodResults(lotId, analyteId, from, to);
        read = co_await std::move(reading);
    } catch (...) {
        // The busy indicator stays until a later reload succeeds; said once, not on every reload.
        if (self && seq == m_reloadSeq)
            readFailed(biochemFailure, QStringLiteral("period"), QStringLiteral("نتایج این دوره خوانده نشد"),
                       [this] { return reload(); });
        co_return;
    }
    if (!self || seq != m_reloadSeq)
        co_return; // a newer reload decides what the screen shows
    // Resets the once-only failure notice, so the next failed read is told again.
    m_readFailure.succeeded();
    readSucceeded(biochemFailure, QStringLiteral("period"));
    // Only entries not rejected feed the statistics, while entries keeps all of them; values 10,
    // 12 (rejected) and 14 give stats over [10, 14].
    QList<double> included;
    included.reserve(qsizetype(read.entries.size()));
    for (const Entry &e : read.entries)
        if (!e.isRejected)
            included.append(e.value);
    entries = std::move(read.entries);
    setViolations(std::move(read.violations));
    stats = Stats::compute(included);
    profile = std::move(read.profile);
    loading = false;
    emit changed();
}

void HistoryPageState::setTab(const QString &name)
{
    tab = name;
    emit changed();
}

// These setters may run in quick succession, each starting a reload; the sequence check lets only
// the last one store results.
void HistoryPageState::selectLot(const ControlLot &chosen)
{
    lot = chosen;
    emit changed();
    startDetached(reload());
}

void HistoryPageState::selectAnalyte(const Analyte &chosen)
{
    analyte = chosen;
    emit changed();
    startDetached(reload());
}

void HistoryPageState::setPreset(RangePreset chosen)
{
    preset = chosen;
    emit changed();
    startDetached(reload());
}

// ---- actions ----

QCoro::Task<> HistoryPageState::archiveLot()
{
    if (!lot)
        co_return;
    QPointer<HistoryPageState> self(this);
    // Copied before the dialog because the selection may change while it is open.
    const ControlLot target = *lot;
    const std::optional<ControlMaterial> of = material;
    QCoro::Task<std::optional<bool>> ask = confirmDialog(
        view, QStringLiteral("آرشیو لات"),
        QStringLiteral("لات «") + target.lotNumber +
            QStringLiteral("» آرشیو شود؟ داده\u200cها حفظ می\u200cشوند و در گزارش\u200cها قابل دسترسی می\u200cمانند."),
        QStringLiteral("آرشیو"), false, 0, QStringLiteral("archive"));
    const std::optional<bool> answer = co_await std::move(ask);
    // A dismissed dialog (no value) and a refusal both stop here.
    if (!self || answer != true)
        co_return;
    try {
        QCoro::Task<> write = repo().archiveLot(target.id);
        co_await std::move(write);
    } catch (...) {
        if (self)
            showFailure(view, QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» آرشیو نشد"));
        co_return;
    }
    if (!self)
        co_return;
    // Re-reads the material the lot belonged to, which selects its first lot again rather than the
    // archived one.
    QCoro::Task<> again = onMaterial(of);
    co_await std::move(again);
}

QCoro::Task<> HistoryPageState::unarchiveLot()
{
    // Only an archived lot can be restored; any other status returns silently.
    if (!lot || lot->status != LotStatus::archived)
        co_return;
    if (!isAdmin()) {
        snack(adminOnlyNotice());
        co_return;
    }
    QPointer<HistoryPageState> self(this);
    const ControlLot target = *lot;
    const std::optional<ControlMaterial> of = material;
    QCoro::Task<std::optional<bool>> ask =
        confirmDialog(view, QStringLiteral("بازیابی از آرشیو"),
                      QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» از آرشیو خارج شود؟"),
                      QStringLiteral("بازیابی"), false, 0, QStringLiteral("unarchive"));
    const std::optional<bool> answer = co_await std::move(ask);
    if (!self || answer != true)
        co_return;
    // Whoever is signed in when the write is made decides, not who pressed the chip.
    if (!isAdmin()) {
        snack(adminOnlyNotice());
        co_return;
    }
    // Replaced by the status the repository returns on success; a failed write returns before it
    // is used.
    LotStatus now = LotStatus::building;
    try {
        QCoro::Task<LotStatus> write = repo().unarchiveLot(target.id);
        now = co_await std::move(write);
    } catch (...) {
        if (self)
            showFailure(view, QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» از آرشیو خارج نشد"));
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<> again = onMaterial(of);
    co_await std::move(again);
    if (!self)
        co_return;
    // After the re-read the restored lot is chosen again by id when it is still listed; otherwise
    // the first lot chosen by onMaterial remains. This second reload supersedes the one onMaterial
    // started.
    if (auto found = findById(lots, target.id)) {
        lot = found;
        emit changed();
        startDetached(reload());
    }
    // The notice is shown even when the restored lot was not found in the re-read list.
    snack(QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» از آرشیو خارج شد — وضعیت: ") +
              LotStatusX::label(now),
          colors::success);
}

QCoro::Task<> HistoryPageState::viewHema(HemaWorksheetRow row)
{
    const QString notOpened = QStringLiteral("برگه باز نشد");
    // An empty summary gives an empty list, not none, so the dialog still opens, just with no
    // lines.
    const std::optional<std::vector<HemaSheetLine>> lines = hemaLines(row.testType, row.summary, row.payload);
    if (!lines) {
        // A summary of another form opens nothing.
        snack(notOpened + QStringLiteral(": خلاصه\u200cی ذخیره\u200cشده\u200cی آن خوانا نیست"), colors::error);
        co_return;
    }
    // An empty summary stays an empty object, and a summary that fails to parse here ends with a
    // failure notice instead of a dialog.
    nlohmann::ordered_json summary = nlohmann::ordered_json::object();
    try {
        if (!row.summary.isEmpty())
            summary = nlohmann::ordered_json::parse(row.summary.toStdString());
    } catch (...) {
        showFailure(view, notOpened);
        co_return;
    }
    const HemaAdvice advice = WorksheetTabState::storedAdvice(row.testType, row.payload, summary);
    QCoro::Task<> showing = showHemaSheetDialog(view, hemaDialogTitle(row.testType), *lines, advice.analysis);
    co_await std::move(showing);
}

QCoro::Task<> HistoryPageState::deleteHema(qint64 id)
{
    // A failed delete keeps the current list; only a successful one reloads the worksheets.
    QPointer<HistoryPageState> self(this);
    QCoro::Task<std::optional<bool>> ask =
        confirmDialog(view, QStringLiteral("حذف برگه"), QStringLiteral("این برگه\u200cی هماتولوژی حذف شود؟"),
                      QStringLiteral("حذف"), true);
    const std::optional<bool> answer = co_await std::move(ask);
    if (!self || answer != true)
        co_return;
    try {
        QCoro::Task<> write = hemaRepo().deleteWorksheet(id);
        co_await std::move(write);
    } catch (...) {
        if (self)
            showFailure(view, QStringLiteral("برگه حذف نشد"));
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<> again = loadHema();
    co_await std::move(again);
}

// ---- rules ----

bool HistoryPageState::isAdmin() const
{
    // False when no registry is current, so no session is treated as an administrator.
    return AppRegistry::hasCurrent() && AppRegistry::current().get<SessionController>().isAdmin();
}

bool HistoryPageState::anyExcluded() const
{
    return std::any_of(entries.begin(), entries.end(), [](const Entry &e) { return e.isRejected; });
}

// Times are milliseconds; last3 goes back 90 × 86,400,000 = 7,776,000,000 ms from now. For
// lastMonth the end is the first instant of the current month, and all gives no bound at either
// end.
std::pair<std::optional<qint64>, std::optional<qint64>> HistoryPageState::range(RangePreset p, qint64 now)
{
    switch (p) {
    case RangePreset::thisMonth:
        return {JalaliUtils::startOfCurrentJalaliMonth(now), now};
    case RangePreset::lastMonth:
        return {JalaliUtils::startOfPreviousJalaliMonth(now), JalaliUtils::startOfCurrentJalaliMonth(now)};
    case RangePreset::last3:
        return {now - k90DaysMs, now};
    case RangePreset::last6:
        return {now - k180DaysMs, now};
    case RangePreset::all:
        break;
    }
    return {std::nullopt, std::nullopt};
}

std::pair<std::optional<qint64>, std::optional<qint64>> HistoryPageState::range() const
{
    // Takes the time at each call, so every reload reads a window ending at that moment.
    return range(preset, JalaliUtils::nowMs());
}

// An entry without a verdict matches only violations whose verdict text is empty; for entry 7 with
// verdict "reject" and index [("warn", R1), ("reject", R2)] the result is [R2].
QStringList HistoryPageState::rulesFor(const Entry &entry) const
{
    QStringList out;
    const QString verdict = entry.verdict.value_or(QString());
    const auto found = m_rulesByEntry.constFind(entry.id);
    if (found == m_rulesByEntry.cend())
        return out;
    for (const auto &[itsVerdict, rule] : *found)
        if (itsVerdict == verdict)
            out << rule;
    return out;
}

// RangePreset::all, and any value not listed, falls through to the label of the whole range.
QString HistoryPageState::presetLabel(RangePreset p)
{
    switch (p) {
    case RangePreset::thisMonth:
        return QStringLiteral("این ماه");
    case RangePreset::lastMonth:
        return QStringLiteral("ماه قبل");
    case RangePreset::last3:
        return QStringLiteral("۳ ماه اخیر");
    case RangePreset::last6:
        return QStringLiteral("۶ ماه اخیر");
    case RangePreset::all:
        break;
    }
    return QStringLiteral("همه");
}

QString HistoryPageState::lotLabel(const ControlLot &l)
{
    // The date shown is the creation time, else the start date, else the current time.
    const qint64 when = l.createdAt ? *l.createdAt : (l.startDate ? *l.startDate : JalaliUtils::nowMs());
    return rtlLine(joinedParts({nameSpan(l.lotNumber), ltrSpan(JalaliUtils::formatDate(when)), LotStatusX::label(l.status)}));
}

// Any test type other than replicate and duplicate gets the tn, meanD and SD line.
QString HistoryPageState::hemaValueLine(const QString &testType, const nlohmann::ordered_json &r)
{
    if (testType == QLatin1String("replicate"))
        return QStringLiteral("CV=") + valueOf(r, "cv") + QStringLiteral("٪  Mean=") + valueOf(r, "mean") +
               QStringLiteral("  SD=") + valueOf(r, "sd");
    if (testType == QLatin1String("duplicate"))
        return QStringLiteral("SD=") + valueOf(r, "sd") + QStringLiteral("  2SD=") + valueOf(r, "twoSd");
    // An unbounded tn shows as ∞ instead of its stored value.
    const QString tn = HemaForms::tnUnbounded(r) ? QStringLiteral("∞") : valueOf(r, "tn");
    return QStringLiteral("tn=") + tn + QStringLiteral("  meanD=") + valueOf(r, "meanD") +
           QStringLiteral("  SD=") + valueOf(r, "sd");
}

std::optional<std::vector<HemaSheetLine>> HistoryPageState::hemaLines(const QString &testType, const QString &summary,
                                                                       const QString &payload)
{
    std::vector<HemaSheetLine> out;
    if (summary.isEmpty())
        return out;
    // Parsed with exceptions off: invalid text yields a discarded value, which is not an object
    // and so gives none.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(summary.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    // Every member is checked before any line is built, so a partly valid summary never yields a
    // partial list.
    for (const auto &[name, result] : parsed.items())
        if (!result.is_object())
            return std::nullopt;
    const QSet<QString> withoutData = WorksheetTabState::storedWithoutData(testType, payload, parsed);
    for (const auto &[name, result] : parsed.items()) {
        const QString param = QString::fromStdString(name);
        if (withoutData.contains(param)) {
            // Formatting an empty object makes every value "-", and both flags are false for a
            // parameter without data.
            out.push_back({param, hemaValueLine(testType, nlohmann::ordered_json::object()), false, false});
            continue;
        }
        const auto pass = result.find("pass");
        // The pass flag is true only for a boolean true; a missing or non-boolean pass counts as
        // not passed. Lines follow the summary's stored member order, which ordered_json keeps.
        out.push_back({param, hemaValueLine(testType, result), pass != result.end() && pass->is_boolean() && pass->get<bool>(),
                       true, WorksheetTabState::storedNotValid(testType, result)});
    }
    return out;
}

QString HistoryPageState::hemaListName(const HemaWorksheetRow &row)
{
    // A known test type gives its label; otherwise the row's title, or empty text when it has
    // none.
    const auto label = hemaTestTypeLabels().find(row.testType);
    if (label != hemaTestTypeLabels().end())
        return label.value();
    return row.title.value_or(QString());
}

QString HistoryPageState::hemaDialogTitle(const QString &testType)
{
    // An unknown test type is shown as its raw name.
    return hemaTestTypeLabels().value(testType, testType);
}

QString HistoryPageState::adminOnlyNotice()
{
    return QStringLiteral("فقط مدیر سیستم می\u200cتواند لات را از آرشیو خارج کند");
}

} // namespace qc
