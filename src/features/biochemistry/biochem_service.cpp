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

QCoro::Task<AnalyteQc> BiochemService::evaluate(ControlLot lot, Analyte analyte, bool persist)
{
    QCoro::Task<std::vector<Entry>> readEntries = m_repo.entries(lot.id, analyte.id);
    const std::vector<Entry> entries = co_await std::move(readEntries);
    QCoro::Task<std::optional<LotProfile>> readProfile = m_repo.profile(lot.id, analyte.id);
    std::optional<LotProfile> profile = co_await std::move(readProfile);

    const QList<double> included = includedValues(entries);
    if (needsAutoProfile(profile) && included.size() >= profileSize) {
        const StatResult stats = autoProfileStats(included);
        // The profile and the activation of a building lot are one write: a failure between them
        // would leave a usable profile and a lot that never turns active.
        QCoro::Task<> store = m_repo.storeAutomaticProfile(lot.id, analyte.id, stats.mean, stats.sd, stats.cv,
                                                           autoProfileTarget(profile, stats), profileSize);
        co_await std::move(store);
        QCoro::Task<std::optional<LotProfile>> reread = m_repo.profile(lot.id, analyte.id);
        profile = co_await std::move(reread);
    }

    AnalyteQc qc = buildQc(analyte, profile, entries);
    if (persist && qc.hasProfile) {
        QCoro::Task<> write = sync(lot.id, analyte.id, qc.points);
        co_await std::move(write);
    }
    co_return qc;
}

QCoro::Task<> BiochemService::sync(qint64 lotId, qint64 analyteId, QList<EvaluatedPoint> points)
{
    std::vector<EntryJudgement> judgements;
    judgements.reserve(size_t(points.size()));
    for (const EvaluatedPoint &p : points) {
        EntryJudgement j{p.entry.id, p.entry.enteredAt, QcVerdictX::name(p.result.verdict), {}};
        for (const WestgardHit &hit : p.result.hits)
            j.hits.push_back({hit.rule, QcVerdictX::name(hit.verdict), hit.probableError, hit.description});
        judgements.push_back(std::move(j));
    }
    QCoro::Task<> write = m_repo.writeEvaluation(lotId, analyteId, std::move(judgements));
    co_await std::move(write);
}

QCoro::Task<WestgardResult> BiochemService::preview(ControlLot lot, Analyte analyte, double value)
{
    QCoro::Task<std::vector<Entry>> readEntries = m_repo.entries(lot.id, analyte.id);
    std::vector<Entry> entries = co_await std::move(readEntries);
    QCoro::Task<std::optional<LotProfile>> readProfile = m_repo.profile(lot.id, analyte.id);
    std::optional<LotProfile> profile = co_await std::move(readProfile);

    // The same time rule as storing: after every stored result, even one dated later than now.
    qint64 newest = 0;
    for (const Entry &e : entries)
        newest = std::max(newest, e.enteredAt);
    Entry provisional;
    provisional.id = -1;
    provisional.value = value;
    provisional.enteredAt = std::max(clock::nowMs(), newest + 1);
    entries.push_back(provisional);

    const QList<double> included = includedValues(entries);
    if (needsAutoProfile(profile) && included.size() >= profileSize) {
        const StatResult stats = autoProfileStats(included);
        LotProfile provisionalProfile;
        provisionalProfile.id = profile ? profile->id : 0;
        provisionalProfile.mean = stats.mean;
        provisionalProfile.sd = stats.sd;
        provisionalProfile.target = autoProfileTarget(profile, stats);
        provisionalProfile.isManual = false;
        profile = provisionalProfile;
    }
    co_return buildQc(analyte, profile, entries).points.constLast().result;
}

QCoro::Task<AnalyteQc> BiochemService::addEntryAndEvaluate(ControlLot lot, Analyte analyte, double value,
                                                           QString recordedBy, bool notConfirmed,
                                                           std::optional<QString> action)
{
    QCoro::Task<qint64> add = m_repo.addEntry(lot.id, analyte.id, value, notConfirmed, recordedBy);
    const qint64 entryId = co_await std::move(add);
    QCoro::Task<std::optional<ControlLot>> reread = m_repo.lotById(lot.id);
    const std::optional<ControlLot> fresh = co_await std::move(reread);
    const ControlLot current = fresh.value_or(lot);

    QCoro::Task<AnalyteQc> evaluated = evaluate(current, analyte, true);
    AnalyteQc qc = co_await std::move(evaluated);

    const QString trimmed = action.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        co_return qc;
    QCoro::Task<> record = m_repo.recordCorrectiveAction(trimmed, entryId, recordedBy);
    co_await std::move(record);
    QCoro::Task<AnalyteQc> again = evaluate(current, analyte, false);
    co_return co_await std::move(again);
}

QCoro::Task<AnalyteQc> BiochemService::setExcluded(ControlLot lot, Analyte analyte, qint64 entryId, bool notConfirmed)
{
    QCoro::Task<> mark = m_repo.setEntryRejected(entryId, notConfirmed);
    co_await std::move(mark);
    QCoro::Task<std::optional<ControlLot>> reread = m_repo.lotById(lot.id);
    const std::optional<ControlLot> fresh = co_await std::move(reread);
    QCoro::Task<AnalyteQc> evaluated = evaluate(fresh.value_or(lot), analyte, true);
    co_return co_await std::move(evaluated);
}

} // namespace qc
