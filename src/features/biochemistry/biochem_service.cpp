#include "features/biochemistry/biochem_service.h"

#include "core/utils/clock.h"

#include <algorithm>

namespace qc {

namespace {

// The automatic profile's statistics: the first profileSize included values.
StatResult autoProfileStats(const QList<double> &included)
{
    return Stats::compute(included.mid(0, BiochemService::profileSize));
}

// The earlier profile's target when it has one, otherwise the new mean.
double autoProfileTarget(const std::optional<LotProfile> &earlier, const StatResult &stats)
{
    return earlier && earlier->target ? *earlier->target : stats.mean;
}

} // namespace

int AnalyteQc::excludedCount() const
{
    // The store knows how many count while the series only grew: no pass over a long series.
    if (const std::optional<EvaluatedSeries::IncludedValues> included = points.includedValues())
        return int(points.size() - qsizetype(included->size()));
    return int(std::count_if(points.cbegin(), points.cend(),
                             [](const EvaluatedPoint &p) { return p.entry.isRejected; }));
}

BiochemService::BiochemService(ControlsRepository &repo) : m_repo(repo) {}

QList<double> BiochemService::includedValues(const std::vector<Entry> &entries)
{
    QList<double> values;
    values.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries) {
        if (!e.isRejected)
            values.append(e.value);
    }
    return values;
}

bool BiochemService::isUsable(const std::optional<LotProfile> &profile)
{
    return profile && profile->mean && profile->sd && *profile->sd > 0;
}

bool BiochemService::needsAutoProfile(const std::optional<LotProfile> &profile)
{
    if (!profile)
        return true;
    if (profile->isManual)
        return false;
    return !isUsable(profile);
}

AnalyteQc BiochemService::buildQc(const Analyte &analyte, const std::optional<LotProfile> &profile,
                                  const std::vector<Entry> &entries)
{
    AnalyteQc qc;
    qc.analyte = analyte;
    qc.profile = profile;
    const QList<double> included = includedValues(entries);
    qc.stats = Stats::compute(included);
    const double centre = profile && profile->mean ? *profile->mean : qc.stats.mean;
    const double spread = profile && profile->sd ? *profile->sd : qc.stats.sd;
    qc.hasProfile = isUsable(profile);
    qc.remaining = std::clamp(profileSize - int(included.size()), 0, 999);

    // Only included results form the series that later results are judged against; a
    // not-confirmed one is judged with its own point on the end, then taken off again.
    QList<QcPoint> series;
    series.reserve(qsizetype(entries.size()));
    qc.points.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries) {
        const double z = spread != 0 ? (e.value - centre) / spread : 0.0;
        WestgardResult result;
        series.append(QcPoint{z});
        if (qc.hasProfile)
            result = Westgard::evaluate(series);
        if (e.isRejected)
            series.removeLast();
        qc.points.append(EvaluatedPoint{e, z, std::move(result)});
    }
    return qc;
}

namespace {

using sqlite::Connection;

std::vector<EntryJudgement> judgementsOf(const EvaluatedSeries &points)
{
    std::vector<EntryJudgement> judgements;
    judgements.reserve(size_t(points.size()));
    for (const EvaluatedPoint &p : points) {
        EntryJudgement j{p.entry.id, p.entry.enteredAt, QcVerdictX::name(p.result.verdict), {}, p.entry.verdict};
        for (const WestgardHit &hit : p.result.hits)
            j.hits.push_back({hit.rule, QcVerdictX::name(hit.verdict), hit.probableError, hit.description});
        judgements.push_back(std::move(j));
    }
    return judgements;
}

std::vector<ViolationWrite> violationsOf(const WestgardResult &result)
{
    std::vector<ViolationWrite> hits;
    for (const WestgardHit &hit : result.hits)
        hits.push_back({hit.rule, QcVerdictX::name(hit.verdict), hit.probableError, hit.description});
    return hits;
}

double zOf(double value, const LotProfile &usable) { return (value - *usable.mean) / *usable.sd; }

// The judgement of a value put after the stored results, against a usable profile: the rules
// look back nine included results at most, so only those are needed (newest first).
WestgardResult judgeNewest(double value, const LotProfile &usable, const std::vector<Entry> &newestFirst)
{
    QList<QcPoint> series;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        if (!it->isRejected)
            series.append(QcPoint{zOf(it->value, usable)});
    series.append(QcPoint{zOf(value, usable)});
    return Westgard::evaluate(series);
}

// The automatic profile that storing `extra` would build now, or none when it is not due.
std::optional<LotProfile> dueAutoProfile(Connection &c, qint64 lotId, qint64 analyteId,
                                         const std::optional<LotProfile> &stored, std::optional<double> extra)
{
    if (!BiochemService::needsAutoProfile(stored))
        return std::nullopt;
    QList<double> first = ControlsRepository::firstIncludedValuesOn(c, lotId, analyteId, BiochemService::profileSize);
    if (extra && first.size() < BiochemService::profileSize)
        first.append(*extra);
    if (first.size() < BiochemService::profileSize)
        return std::nullopt;
    const StatResult stats = autoProfileStats(first);
    LotProfile p;
    p.id = stored ? stored->id : 0;
    p.mean = stats.mean;
    p.sd = stats.sd;
    p.target = autoProfileTarget(stored, stats);
    p.isManual = false;
    return p;
}

// The caller's series still describes the stored one: same length, same newest results (the
// ones the new result was judged against) and the same profile.
template <class Known>
bool stillCurrent(const Known &known, const sqlite::ChangeStamp &now, const std::vector<Entry> &newestFirst,
                  const std::optional<LotProfile> &profile)
{
    // Nothing written since the series was read: then it is the stored one, whatever its length.
    if (known.readAt != now || newestFirst.size() > size_t(known.size) || newestFirst.size() > known.newestFirst.size())
        return false;
    if (known.profile.has_value() != profile.has_value())
        return false;
    if (profile && (known.profile->id != profile->id || known.profile->mean != profile->mean ||
                    known.profile->sd != profile->sd || known.profile->target != profile->target ||
                    known.profile->isManual != profile->isManual))
        return false;
    for (size_t i = 0; i < newestFirst.size(); ++i) {
        const Entry &a = known.newestFirst[i];
        const Entry &b = newestFirst[i];
        if (a.id != b.id || a.value != b.value || a.enteredAt != b.enteredAt || a.isRejected != b.isRejected ||
            a.recordedBy != b.recordedBy || a.correctiveAction != b.correctiveAction)
            return false;
    }
    return true;
}

// A series read or evaluated inside the caller's transaction, with what the file held beside it.
void stampOn(Connection &c, qint64 lotId, AnalyteQc &qc)
{
    qc.readAt = c.changeStamp();
    qc.lot = ControlsRepository::lotByIdOn(c, lotId);
    qc.openViolations = ControlsRepository::openViolationCountOn(c, lotId, qc.analyte.id);
}

} // namespace

AnalyteQc BiochemService::evaluateOn(Connection &c, qint64 lotId, const Analyte &analyte, bool persist)
{
    const std::vector<Entry> entries = ControlsRepository::entriesOn(c, lotId, analyte.id);
    std::optional<LotProfile> profile = ControlsRepository::profileOn(c, lotId, analyte.id);

    const QList<double> included = includedValues(entries);
    if (needsAutoProfile(profile) && included.size() >= profileSize) {
        const StatResult stats = autoProfileStats(included);
        ControlsRepository::storeAutomaticProfileOn(c, lotId, analyte.id, stats.mean, stats.sd, stats.cv,
                                                    autoProfileTarget(profile, stats), profileSize);
        profile = ControlsRepository::profileOn(c, lotId, analyte.id);
    }

    AnalyteQc qc = buildQc(analyte, profile, entries);
    if (persist && qc.hasProfile) {
        ControlsRepository::writeEvaluationOn(c, lotId, analyte.id, judgementsOf(qc.points));
        for (qsizetype i = 0; i < qc.points.size(); ++i)
            qc.points.pointToChange(i).entry.verdict = QcVerdictX::name(qc.points.at(i).result.verdict);
    }
    return qc;
}

QCoro::Task<AnalyteQc> BiochemService::evaluate(ControlLot lot, Analyte analyte, bool persist)
{
    DatabaseJob<AnalyteQc> job = m_repo.database().run([lotId = lot.id, analyte, persist](Connection &c) {
        if (!persist) {
            // Reading alone needs no write lock, unless the automatic profile is due.
            sqlite::Transaction read(c, "BEGIN DEFERRED");
            const std::vector<Entry> entries = ControlsRepository::entriesOn(c, lotId, analyte.id);
            const std::optional<LotProfile> profile = ControlsRepository::profileOn(c, lotId, analyte.id);
            if (!needsAutoProfile(profile) || includedValues(entries).size() < profileSize) {
                AnalyteQc qc = buildQc(analyte, profile, entries);
                stampOn(c, lotId, qc);
                read.commit();
                return qc;
            }
        }
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        AnalyteQc qc = evaluateOn(c, lotId, analyte, persist);
        stampOn(c, lotId, qc);
        tx.commit();
        return qc;
    });
    co_return co_await job;
}

QCoro::Task<> BiochemService::sync(qint64 lotId, qint64 analyteId, EvaluatedSeries points)
{
    QCoro::Task<> write = m_repo.writeEvaluation(lotId, analyteId, judgementsOf(points));
    co_await std::move(write);
}

WestgardResult BiochemService::previewOn(Connection &c, qint64 lotId, qint64 analyteId, double value)
{
    std::optional<LotProfile> profile = ControlsRepository::profileOn(c, lotId, analyteId);
    // When the value completes the automatic profile it is judged against that profile.
    if (std::optional<LotProfile> provisional = dueAutoProfile(c, lotId, analyteId, profile, value))
        profile = provisional;
    WestgardResult result;
    if (isUsable(profile))
        result = judgeNewest(value, *profile, ControlsRepository::newestEntriesOn(c, lotId, analyteId, kLookBack));
    return result;
}

QCoro::Task<WestgardResult> BiochemService::preview(ControlLot lot, Analyte analyte, double value)
{
    DatabaseJob<WestgardResult> job = m_repo.database().run([lotId = lot.id, analyteId = analyte.id, value](Connection &c) {
        sqlite::Transaction read(c, "BEGIN DEFERRED");
        WestgardResult result = previewOn(c, lotId, analyteId, value);
        read.commit();
        return result;
    });
    co_return co_await job;
}

QCoro::Task<BiochemService::CleanAdd> BiochemService::addIfClean(ControlLot lot, Analyte analyte, double value,
                                                                 QString recordedBy, std::optional<AnalyteQc> current)
{
    std::optional<KnownTail> known = tailOf(current);
    struct Attempt {
        WestgardResult preview;
        std::optional<AddOutcome> out;
    };
    DatabaseJob<Attempt> job = m_repo.database().run(
        [lotId = lot.id, analyte, value, recordedBy, known = std::move(known)](Connection &c) {
            sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
            Attempt attempt;
            attempt.preview = previewOn(c, lotId, analyte.id, value);
            if (!attempt.preview.isClean())
                return attempt; // rolled back: nothing was written
            attempt.out = addOn(c, lotId, analyte, value, recordedBy, false, QString(), known);
            attempt.out->stamp = c.changeStamp();
            tx.commit();
            return attempt;
        });
    Attempt attempt = co_await job;
    CleanAdd result;
    result.preview = std::move(attempt.preview);
    if (attempt.out)
        result.stored = outcomeSeries(std::move(*attempt.out), std::move(current), analyte);
    co_return result;
}

BiochemService::AddOutcome BiochemService::addOn(Connection &c, qint64 lotId, const Analyte &analyte, double value,
                                                 const QString &recordedBy, bool notConfirmed, const QString &action,
                                                 const std::optional<KnownTail> &known)
{
    AddOutcome out;
    const std::optional<LotProfile> profile = ControlsRepository::profileOn(c, lotId, analyte.id);
    const std::vector<Entry> newest = ControlsRepository::newestEntriesOn(c, lotId, analyte.id, kLookBack);
    // Judged from its profile alone only where that is all the full evaluation would change: a
    // usable profile, and results that were judged already (a profile that became usable with
    // nothing written back leaves them without a verdict).
    const bool judged = std::all_of(newest.begin(), newest.end(), [](const Entry &e) { return e.verdict.has_value(); });
    const bool dueProfile = needsAutoProfile(profile) &&
                            dueAutoProfile(c, lotId, analyte.id, profile,
                                           notConfirmed ? std::nullopt : std::optional<double>(value));
    // Taken before this add writes anything.
    const sqlite::ChangeStamp before = c.changeStamp();
    // The stored verdicts are known to be those of a full evaluation only while the file is the
    // one the caller's series was read from. After any other change (another program's, or an
    // edit of this one whose evaluation failed) every verdict and open violation may be stale:
    // the add then stores the full evaluation, as an evaluation with storing on does.
    const bool current = known && stillCurrent(*known, before, newest, profile);
    const bool incremental = isUsable(profile) && judged && !dueProfile && current;
    const qint64 violationsBefore = ControlsRepository::lastViolationIdOn(c);

    Entry entry = ControlsRepository::addEntryOn(c, lotId, analyte.id, value, notConfirmed, recordedBy);
    if (!incremental) {
        out.full = evaluateOn(c, lotId, analyte, true);
        if (!action.isEmpty()) {
            ControlsRepository::recordCorrectiveActionOn(c, action, entry.id, recordedBy, violationsBefore);
            EvaluatedSeries &points = out.full->points;
            for (qsizetype i = points.size() - 1; i >= 0; --i)
                if (points.at(i).entry.id == entry.id) {
                    points.pointToChange(i).entry.correctiveAction = action;
                    break;
                }
        }
        stampOn(c, lotId, *out.full);
        return out;
    }

    const WestgardResult result = judgeNewest(value, *profile, newest);
    entry.verdict = QcVerdictX::name(result.verdict);
    ControlsRepository::setVerdictOn(c, entry.id, *entry.verdict);
    ControlsRepository::addViolationsOn(c, entry.id, entry.enteredAt, violationsOf(result));
    if (!action.isEmpty()) {
        ControlsRepository::recordCorrectiveActionOn(c, action, entry.id, recordedBy, violationsBefore);
        entry.correctiveAction = action;
    }
    out.added = EvaluatedPoint{entry, zOf(value, *profile), result};
    // Nothing was written since the caller's series was read, so its count still holds: only the
    // new result's open violations are added to it.
    out.lot = ControlsRepository::lotByIdOn(c, lotId);
    if (known->openViolations)
        out.openViolations =
            *known->openViolations + ControlsRepository::openViolationsOfEntryOn(c, entry.id, violationsBefore);
    else
        out.openViolations = ControlsRepository::openViolationCountOn(c, lotId, analyte.id);
    return out;
}

std::optional<BiochemService::KnownTail> BiochemService::tailOf(const std::optional<AnalyteQc> &current)
{
    if (!current)
        return std::nullopt;
    const AnalyteQc &qc = *current;
    KnownTail tail;
    tail.readAt = qc.readAt;
    tail.profile = qc.profile;
    tail.size = qc.points.size();
    tail.openViolations = qc.openViolations;
    // Collected as newestEntriesOn collects the stored ones (back to kLookBack results that count),
    // so that a result not confirmed among them does not make every add read the series again.
    int counted = 0;
    for (auto it = qc.points.crbegin(); it != qc.points.crend() && counted < kLookBack; ++it) {
        tail.newestFirst.push_back(it->entry);
        if (!it->entry.isRejected)
            ++counted;
    }
    return tail;
}

AnalyteQc BiochemService::appended(AnalyteQc qc, const Analyte &analyte, EvaluatedPoint point)
{
    qc.analyte = analyte;
    const bool counts = !point.entry.isRejected;
    // Extends the caller's store in place: the series is not copied.
    qc.points.append(std::move(point));
    if (counts) {
        // The store keeps the included values in order: the same numbers as a list of them.
        const std::optional<EvaluatedSeries::IncludedValues> kept = qc.points.includedValues();
        QList<double> listed;
        if (!kept) {
            listed.reserve(qc.points.size());
            for (const EvaluatedPoint &p : qc.points)
                if (!p.entry.isRejected)
                    listed.append(p.entry.value);
        }
        const std::span<const double> included =
            kept ? kept->span() : std::span<const double>(listed.constData(), size_t(listed.size()));
        qc.stats = Stats::compute(included);
        qc.remaining = std::clamp(profileSize - int(included.size()), 0, 999);
    }
    return qc;
}

QCoro::Task<AnalyteQc> BiochemService::addEntryAndEvaluate(ControlLot lot, Analyte analyte, double value,
                                                           QString recordedBy, bool notConfirmed,
                                                           std::optional<QString> action,
                                                           std::optional<AnalyteQc> current)
{
    const QString trimmed = action.value_or(QString()).trimmed();
    std::optional<KnownTail> known = tailOf(current);
    // One transaction: the result, the profile and the lot's activation when due, the verdicts,
    // the violations and the corrective action are stored together or not at all.
    DatabaseJob<AddOutcome> job = m_repo.database().run(
        [lotId = lot.id, analyte, value, recordedBy, notConfirmed, trimmed, known = std::move(known)](Connection &c) {
            sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
            AddOutcome out = addOn(c, lotId, analyte, value, recordedBy, notConfirmed, trimmed, known);
            out.stamp = c.changeStamp();
            tx.commit();
            return out;
        });
    AddOutcome out = co_await job;
    co_return outcomeSeries(std::move(out), std::move(current), analyte);
}

AnalyteQc BiochemService::outcomeSeries(AddOutcome out, std::optional<AnalyteQc> current, const Analyte &analyte)
{
    AnalyteQc qc;
    if (out.full) {
        qc = std::move(*out.full);
    } else {
        qc = appended(std::move(*current), analyte, std::move(out.added));
        qc.lot = std::move(out.lot);
        qc.openViolations = out.openViolations;
    }
    qc.readAt = out.stamp;
    return qc;
}

QCoro::Task<AnalyteQc> BiochemService::changeAndEvaluate(qint64 lotId, Analyte analyte,
                                                         std::function<void(Connection &)> change)
{
    DatabaseJob<AnalyteQc> job = m_repo.database().run([lotId, analyte, change = std::move(change)](Connection &c) {
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        change(c);
        AnalyteQc qc = evaluateOn(c, lotId, analyte, true);
        stampOn(c, lotId, qc);
        tx.commit();
        return qc;
    });
    co_return co_await job;
}

QCoro::Task<AnalyteQc> BiochemService::setExcluded(ControlLot lot, Analyte analyte, qint64 entryId, bool notConfirmed)
{
    QCoro::Task<AnalyteQc> run = changeAndEvaluate(lot.id, std::move(analyte), [entryId, notConfirmed](Connection &c) {
        ControlsRepository::setEntryRejectedOn(c, entryId, notConfirmed);
    });
    co_return co_await std::move(run);
}

QCoro::Task<AnalyteQc> BiochemService::updateEntryAndEvaluate(ControlLot lot, Analyte analyte, qint64 entryId, double value)
{
    QCoro::Task<AnalyteQc> run = changeAndEvaluate(lot.id, std::move(analyte), [entryId, value](Connection &c) {
        ControlsRepository::updateEntryOn(c, entryId, value);
    });
    co_return co_await std::move(run);
}

QCoro::Task<AnalyteQc> BiochemService::deleteEntryAndEvaluate(ControlLot lot, Analyte analyte, qint64 entryId)
{
    QCoro::Task<AnalyteQc> run = changeAndEvaluate(lot.id, std::move(analyte), [entryId](Connection &c) {
        ControlsRepository::deleteEntryOn(c, entryId);
    });
    co_return co_await std::move(run);
}

QCoro::Task<AnalyteQc> BiochemService::setManualProfileAndEvaluate(ControlLot lot, Analyte analyte, double mean,
                                                                   double sd, double cv, double target)
{
    const qint64 analyteId = analyte.id;
    QCoro::Task<AnalyteQc> run =
        changeAndEvaluate(lot.id, std::move(analyte), [lotId = lot.id, analyteId, mean, sd, cv, target](Connection &c) {
            ControlsRepository::upsertProfileOn(c, lotId, analyteId, mean, sd, cv, target, true, 0);
        });
    co_return co_await std::move(run);
}

} // namespace qc
