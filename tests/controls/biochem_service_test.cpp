#include "controls_fixture.h"

#include "features/biochemistry/biochem_service.h"

#include <QRandomGenerator>
#include <QSet>

#include <cmath>

using namespace qc;
using qc::test::runSync;

namespace {

class BiochemServiceTest : public qc::test::ControlsFixture {
protected:
    ControlLot lot() { return *runSync(repo.lotById(lotId)); }
    Analyte analyte() { return runSync(repo.analytes(materialId)).front(); }

    AnalyteQc evaluate(bool persist = true) { return runSync(svc.evaluate(lot(), analyte(), persist)); }
    AnalyteQc add(double value, bool notConfirmed = false, std::optional<QString> action = std::nullopt)
    {
        tick();
        return runSync(svc.addEntryAndEvaluate(lot(), analyte(), value, QStringLiteral("Sara"), notConfirmed, action));
    }
    WestgardResult preview(double value) { return runSync(svc.preview(lot(), analyte(), value)); }

    // 99, 101, 99, 101, ...: mean 100, SD sqrt(20/19) over twenty.
    void storeAlternating(int count)
    {
        for (int i = 0; i < count; ++i)
            addEntry(i % 2 == 0 ? 99.0 : 101.0);
    }

    sqlite::Rows violations() { return rows(QStringLiteral("SELECT * FROM westgard_violations ORDER BY id")); }
    qint64 verdictsWritten() { return count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE verdict IS NOT NULL")); }

    BiochemService svc{repo};
};

const double kSd20 = std::sqrt(20.0 / 19.0);

QStringList rules(const WestgardResult &r)
{
    QStringList out;
    for (const WestgardHit &h : r.hits)
        out << h.rule;
    return out;
}

} // namespace

TEST(BiochemServiceState, FailsWhenTheDatabaseIsNotOpen)
{
    AppDatabase closed(QStringLiteral("/nonexistent/never-opened.db"));
    ControlsRepository repo(closed);
    BiochemService svc(repo);
    EXPECT_THROW(runSync(svc.evaluate(ControlLot{}, Analyte{}, true)), DatabaseStateError);
    EXPECT_THROW(runSync(svc.preview(ControlLot{}, Analyte{}, 1.0)), DatabaseStateError);
    EXPECT_THROW(runSync(svc.addEntryAndEvaluate(ControlLot{}, Analyte{}, 1.0, QStringLiteral("x"), false)),
                 DatabaseStateError);
}

TEST_F(BiochemServiceTest, NineteenResultsGiveNoProfileAndNoVerdicts)
{
    storeAlternating(18);
    addEntry(150.0); // far off, but nothing is judged yet
    const AnalyteQc qc = evaluate(true);
    EXPECT_FALSE(qc.hasProfile);
    EXPECT_FALSE(qc.profile.has_value());
    EXPECT_EQ(qc.remaining, 1);
    ASSERT_EQ(qc.points.size(), 19);
    for (const EvaluatedPoint &p : qc.points) {
        EXPECT_EQ(p.result.verdict, QcVerdict::accept);
        EXPECT_TRUE(p.result.isClean());
    }
    // z-scores are still shown, against the statistics of the series.
    EXPECT_NEAR(qc.points.last().z, (150.0 - qc.stats.mean) / qc.stats.sd, 1e-12);
    EXPECT_EQ(verdictsWritten(), 0);
    EXPECT_TRUE(violations().empty());
    EXPECT_FALSE(runSync(repo.profile(lotId, analyteId)).has_value());
    EXPECT_EQ(lot().status, LotStatus::building);
}

TEST_F(BiochemServiceTest, TwentiethCountedResultBuildsTheProfileAndActivatesTheLot)
{
    storeAlternating(10);
    addEntry(500.0, true); // not confirmed: skipped by the profile
    storeAlternating(9);
    // A profile row without a usable SD but with a target: the new profile keeps that target.
    runSync(repo.upsertProfile(lotId, analyteId, std::nullopt, std::nullopt, std::nullopt, 100.5, false));

    const AnalyteQc qc = add(99.0); // the 20th counted result
    ASSERT_TRUE(qc.hasProfile);
    EXPECT_EQ(qc.remaining, 0);
    EXPECT_EQ(qc.excludedCount(), 1);
    const LotProfile p = *runSync(repo.profile(lotId, analyteId));
    const StatResult expected = Stats::compute(QList<double>{99, 101, 99, 101, 99, 101, 99, 101, 99, 101, 99, 101, 99,
                                                             101, 99, 101, 99, 101, 99, 99});
    EXPECT_DOUBLE_EQ(*p.mean, expected.mean);
    EXPECT_DOUBLE_EQ(*p.sd, expected.sd);
    EXPECT_EQ(p.target, 100.5);
    EXPECT_FALSE(p.isManual);
    EXPECT_EQ(count(QStringLiteral("SELECT n FROM lot_profiles")), 20);
    EXPECT_EQ(lot().status, LotStatus::active);
    EXPECT_EQ(verdictsWritten(), 21);

    // The not-confirmed far value is judged and its hits are stored at its own time...
    const EvaluatedPoint &far = qc.points.at(10);
    EXPECT_TRUE(far.entry.isRejected);
    EXPECT_EQ(far.result.verdict, QcVerdict::reject);
    const sqlite::Rows v = violations();
    ASSERT_FALSE(v.empty());
    for (const sqlite::Row &row : v) {
        EXPECT_EQ(row.value("entry_id").toLongLong(), far.entry.id);
        EXPECT_EQ(row.value("created_at").toLongLong(), far.entry.enteredAt);
    }
    EXPECT_EQ(v.front().value("rule").toString(), QStringLiteral("1_3s"));
    // ...but the confirmed result after it is judged as if it had not been entered.
    EXPECT_TRUE(qc.points.at(11).result.isClean());
}

TEST_F(BiochemServiceTest, AFailedActivationStoresNoProfileSoTheNextEvaluationDoesBoth)
{
    storeAlternating(20);
    exec(QStringLiteral("CREATE TRIGGER refuse_lot_update BEFORE UPDATE ON control_lots "
                        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    EXPECT_THROW(evaluate(), sqlite::SqliteError);
    EXPECT_FALSE(runSync(repo.profile(lotId, analyteId)).has_value());
    EXPECT_EQ(lot().status, LotStatus::building);

    exec(QStringLiteral("DROP TRIGGER refuse_lot_update"));
    EXPECT_TRUE(evaluate().hasProfile);
    EXPECT_EQ(lot().status, LotStatus::active);
}

TEST_F(BiochemServiceTest, ProfileComesFromTheFirstTwentyOnly)
{
    storeAlternating(20);
    for (double v : {110.0, 111.0, 112.0, 113.0, 114.0})
        addEntry(v);
    const AnalyteQc qc = evaluate(false);
    ASSERT_TRUE(qc.hasProfile);
    EXPECT_DOUBLE_EQ(*qc.profile->mean, 100.0);
    EXPECT_DOUBLE_EQ(*qc.profile->sd, kSd20);
    EXPECT_EQ(qc.stats.n, 25);
    EXPECT_EQ(qc.points.last().result.verdict, QcVerdict::reject);
    EXPECT_TRUE(qc.points.first().result.isClean());
    // Storing off writes no verdict or violation, but the due profile is stored all the same.
    EXPECT_EQ(verdictsWritten(), 0);
    EXPECT_TRUE(violations().empty());
    EXPECT_TRUE(runSync(repo.profile(lotId, analyteId)).has_value());
    EXPECT_EQ(lot().status, LotStatus::active);
}

TEST_F(BiochemServiceTest, LaterResultsGetVerdictsAndViolationsWithTheirOwnTime)
{
    storeAlternating(20);
    evaluate();
    add(100.0 + 2.5 * kSd20);
    const qint64 firstHigh = now;
    const AnalyteQc qc = add(100.0 + 2.5 * kSd20);
    EXPECT_EQ(rules(qc.points.last().result), (QStringList{"1_2s", "2_2s"}));
    EXPECT_EQ(qc.points.last().result.verdict, QcVerdict::reject);

    const std::vector<Entry> stored = runSync(repo.entries(lotId, analyteId));
    EXPECT_EQ(stored[20].verdict, QStringLiteral("warning"));
    EXPECT_EQ(stored[21].verdict, QStringLiteral("reject"));
    EXPECT_EQ(stored[0].verdict, QStringLiteral("accept"));
    const sqlite::Rows v = violations();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].value("created_at").toLongLong(), firstHigh);
    EXPECT_EQ(v[0].value("rule").toString(), QStringLiteral("1_2s"));
    EXPECT_EQ(v[0].value("verdict").toString(), QStringLiteral("warning"));
    EXPECT_EQ(v[2].value("rule").toString(), QStringLiteral("2_2s"));
    EXPECT_EQ(v[2].value("verdict").toString(), QStringLiteral("reject"));
    EXPECT_EQ(v[2].value("probable_error").toString(), Westgard::systematicError);
    EXPECT_EQ(v[2].value("created_at").toLongLong(), now);

    // Evaluating again stores each open violation once.
    evaluate();
    evaluate();
    EXPECT_EQ(violations().size(), 3u);
}

TEST_F(BiochemServiceTest, TwoEvaluationsAtOnceStoreEachViolationOnce)
{
    storeAlternating(20);
    addEntry(100.0 + 3.5 * kSd20);
    addEntry(100.0 - 3.5 * kSd20);
    const ControlLot l = lot();
    const Analyte a = analyte();
    auto both = [&]() -> QCoro::Task<> {
        QCoro::Task<AnalyteQc> first = svc.evaluate(l, a, true);
        QCoro::Task<AnalyteQc> second = svc.evaluate(l, a, true);
        co_await std::move(first);
        co_await std::move(second);
    };
    runSync(both());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations")), 3); // 1_3s, 1_3s, R_4s
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT entry_id, rule FROM westgard_violations)")), 3);
}

TEST_F(BiochemServiceTest, ResolvedViolationIsNeverAddedAgain)
{
    storeAlternating(20);
    evaluate();
    add(100.0 + 2.5 * kSd20);
    const AnalyteQc qc = add(100.0 + 2.5 * kSd20, false, QStringLiteral("  new reagent  "));
    const qint64 second = qc.points.last().entry.id;
    EXPECT_EQ(qc.points.last().entry.correctiveAction, QStringLiteral("new reagent"));

    // The new result's violations are closed with the recorder as verifier; the older one stays open.
    const sqlite::Rows actions = rows(QStringLiteral("SELECT * FROM corrective_actions ORDER BY id"));
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].value("verified_by").toString(), QStringLiteral("Sara"));
    EXPECT_EQ(actions[1].value("cause").toString(), QStringLiteral("2:2s — ") + Westgard::systematicError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE resolved = 0")), 1);

    evaluate();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE entry_id = ?"), {second}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE resolved = 0")), 1);

    // A different rule on the same result is recorded: a manual profile moves it beyond 3 SD.
    runSync(repo.upsertProfile(lotId, analyteId, 100.0, 0.5, 0.5, 100.0, true));
    evaluate();
    const sqlite::Rows open = rows(QStringLiteral("SELECT rule FROM westgard_violations WHERE entry_id = ? AND resolved = 0"),
                                   {second});
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].value("rule").toString(), QStringLiteral("1_3s"));
}

TEST_F(BiochemServiceTest, BlankActionLeavesTheViolationsOpen)
{
    storeAlternating(20);
    evaluate();
    add(100.0 + 3.5 * kSd20, false, QStringLiteral("   "));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE resolved = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")), 0);
}

TEST_F(BiochemServiceTest, ManualProfileIsNeverOverwrittenAndDoesNotActivate)
{
    runSync(repo.upsertProfile(lotId, analyteId, 50.0, 5.0, 10.0, 52.0, true));
    storeAlternating(25);
    const AnalyteQc qc = evaluate();
    ASSERT_TRUE(qc.hasProfile);
    const LotProfile p = *runSync(repo.profile(lotId, analyteId));
    EXPECT_TRUE(p.isManual);
    EXPECT_EQ(p.mean, 50.0);
    EXPECT_EQ(p.target, 52.0);
    EXPECT_EQ(lot().status, LotStatus::building);
    EXPECT_NEAR(qc.points.first().z, (99.0 - 50.0) / 5.0, 1e-12);

    // A manual profile without an SD is kept as well, and judges nothing.
    runSync(repo.upsertProfile(lotId, analyteId, 50.0, std::nullopt, std::nullopt, std::nullopt, true));
    const AnalyteQc unusable = evaluate();
    EXPECT_FALSE(unusable.hasProfile);
    EXPECT_TRUE(runSync(repo.profile(lotId, analyteId))->isManual);
}

TEST_F(BiochemServiceTest, ArchivedLotIsNotBroughtBackByAnEvaluation)
{
    storeAlternating(20);
    const ControlLot stale = lot(); // still building in the caller's copy
    runSync(repo.archiveLot(lotId));
    runSync(svc.evaluate(stale, analyte(), true));
    EXPECT_TRUE(runSync(repo.profile(lotId, analyteId)).has_value());
    EXPECT_EQ(lot().status, LotStatus::archived);
}

TEST_F(BiochemServiceTest, IdenticalValuesGiveAnUnusableProfileThatIsRebuilt)
{
    for (int i = 0; i < 20; ++i)
        addEntry(7.0);
    const AnalyteQc qc = evaluate();
    EXPECT_FALSE(qc.hasProfile);
    for (const EvaluatedPoint &p : qc.points)
        EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(lot().status, LotStatus::active);
    EXPECT_EQ(verdictsWritten(), 0);
    const qint64 firstId = runSync(repo.profile(lotId, analyteId))->id;
    evaluate();
    EXPECT_NE(runSync(repo.profile(lotId, analyteId))->id, firstId); // written again
}

TEST_F(BiochemServiceTest, ExclusionMovesTheBaseOnlyBeforeTheProfileIsUsable)
{
    storeAlternating(20);
    const qint64 extra = addEntry(130.0);
    // Exclude the first result before any evaluation: the profile takes results 2..21.
    const qint64 firstId = runSync(repo.entries(lotId, analyteId)).front().id;
    AnalyteQc qc = runSync(svc.setExcluded(lot(), analyte(), firstId, true));
    const StatResult base = Stats::compute(QList<double>{101, 99, 101, 99, 101, 99, 101, 99, 101, 99, 101, 99, 101, 99,
                                                         101, 99, 101, 99, 101, 130});
    EXPECT_DOUBLE_EQ(*qc.profile->mean, base.mean);
    EXPECT_EQ(qc.excludedCount(), 1);

    // Once usable, excluding (or including again) one of the first twenty changes nothing.
    const LotProfile before = *runSync(repo.profile(lotId, analyteId));
    qc = runSync(svc.setExcluded(lot(), analyte(), extra, true));
    qc = runSync(svc.setExcluded(lot(), analyte(), firstId, false));
    const LotProfile after = *runSync(repo.profile(lotId, analyteId));
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.mean, before.mean);
    EXPECT_EQ(qc.excludedCount(), 1);
    EXPECT_TRUE(runSync(repo.entries(lotId, analyteId)).back().isRejected);
}

TEST_F(BiochemServiceTest, PreviewOfTheTwentiethJudgesAgainstTheProfileItCompletes)
{
    storeAlternating(19);
    // Beyond 3 SD of the twenty it completes (mean 100.175, SD 1.426): judged against that profile.
    const double value = 104.5;
    const WestgardResult previewed = preview(value);
    EXPECT_EQ(rules(previewed), QStringList{"1_3s"});
    EXPECT_FALSE(runSync(repo.profile(lotId, analyteId)).has_value());
    EXPECT_EQ(lot().status, LotStatus::building);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), 19);

    const AnalyteQc stored = add(value);
    EXPECT_EQ(stored.points.last().result.verdict, previewed.verdict);
    EXPECT_EQ(rules(stored.points.last().result), rules(previewed));
    const StatResult twenty = Stats::compute(BiochemService::includedValues(runSync(repo.entries(lotId, analyteId))));
    EXPECT_DOUBLE_EQ(*stored.profile->mean, twenty.mean);
    EXPECT_DOUBLE_EQ(*stored.profile->sd, twenty.sd);
    EXPECT_EQ(lot().status, LotStatus::active);

    // Before 19 stored results a preview judges nothing.
    exec(QStringLiteral("DELETE FROM entries"));
    exec(QStringLiteral("DELETE FROM lot_profiles"));
    storeAlternating(5);
    EXPECT_TRUE(preview(1000.0).isClean());
}

TEST_F(BiochemServiceTest, PreviewJudgesTheValueWhereStoringPutsIt)
{
    runSync(repo.upsertProfile(lotId, analyteId, 100.0, 1.0, 1.0, 100.0, true));
    storeAlternating(4);
    // The newest stored result carries a time later than this machine's clock.
    const qint64 future = addEntry(102.5);
    exec(QStringLiteral("UPDATE entries SET entered_at = ? WHERE id = ?"), {now + 3'600'000, future});

    const WestgardResult previewed = preview(102.5);
    EXPECT_EQ(rules(previewed), (QStringList{"1_2s", "2_2s"}));
    const AnalyteQc stored = add(102.5, false);
    const EvaluatedPoint &last = stored.points.last();
    EXPECT_NE(last.entry.id, future);
    EXPECT_EQ(last.entry.enteredAt, now - 1000 + 3'600'000 + 1);
    EXPECT_EQ(last.result.verdict, previewed.verdict);
    EXPECT_EQ(rules(last.result), rules(previewed));
}

TEST(BiochemServicePure, NeedsAutoProfile)
{
    auto profile = [](std::optional<double> mean, std::optional<double> sd, bool manual) {
        LotProfile p;
        p.mean = mean;
        p.sd = sd;
        p.isManual = manual;
        return std::optional<LotProfile>(p);
    };
    struct Case {
        const char *what;
        std::optional<LotProfile> p;
        bool expected;
    } cases[] = {
        {"none", std::nullopt, true},
        {"manual without values", profile(std::nullopt, std::nullopt, true), false},
        {"automatic usable", profile(10.0, 1.0, false), false},
        {"automatic SD 0", profile(10.0, 0.0, false), true},
        {"automatic without SD", profile(10.0, std::nullopt, false), true},
        {"automatic negative SD", profile(10.0, -1.0, false), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BiochemService::needsAutoProfile(c.p), c.expected) << c.what;
}

// A long typed series with results marked not confirmed, taken back, and corrected: every
// value is stored with the judgement its preview promised, and the stored violations stay
// one per result and rule, each at its result's time, never one that was resolved before.
TEST_F(BiochemServiceTest, TypedSeriesKeepsPreviewAndStoredViolationsInStep)
{
    QRandomGenerator rng(20261215);
    std::vector<qint64> ids;
    QSet<QString> resolved;
    for (int step = 0; step < 60; ++step) {
        const int op = int(rng.bounded(10));
        if (op < 7 || ids.size() < 3) {
            // Mostly near 100 (SD about 2), now and then 3 to 5 SD off.
            double value = 100.0 + (rng.generateDouble() + rng.generateDouble() + rng.generateDouble() - 1.5) * 4.0;
            if (rng.bounded(5) == 0)
                value += (rng.bounded(2) == 0 ? -1.0 : 1.0) * (6.0 + 4.0 * rng.generateDouble());
            const WestgardResult previewed = preview(value);
            const AnalyteQc qc = add(value);
            ids.push_back(qc.points.last().entry.id);
            ASSERT_EQ(qc.points.last().result.verdict, previewed.verdict) << "step " << step;
            ASSERT_EQ(rules(qc.points.last().result), rules(previewed)) << "step " << step;
        } else if (op < 9) {
            const qint64 id = ids[rng.bounded(quint32(ids.size()))];
            const bool rejected = count(QStringLiteral("SELECT is_rejected FROM entries WHERE id = ?"), {id}) == 1;
            runSync(svc.setExcluded(lot(), analyte(), id, !rejected));
        } else {
            // Correct a result with open violations when there is one.
            const sqlite::Rows open = rows(QStringLiteral("SELECT entry_id FROM westgard_violations WHERE resolved = 0"));
            const qint64 id = open.empty() ? ids[rng.bounded(quint32(ids.size()))]
                                           : open[rng.bounded(quint32(open.size()))].value("entry_id").toLongLong();
            for (const sqlite::Row &r : rows(QStringLiteral("SELECT rule FROM westgard_violations "
                                                            "WHERE entry_id = ? AND resolved = 0"), {id}))
                resolved.insert(QString::number(id) + QLatin1Char('|') + r.value("rule").toString());
            runSync(repo.recordCorrectiveAction(QStringLiteral("recalibrated"), id, QStringLiteral("Sara")));
            evaluate();
        }

        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations v JOIN entries e ON e.id = v.entry_id "
                                       "WHERE v.created_at <> e.entered_at")), 0) << "step " << step;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT entry_id, rule FROM westgard_violations "
                                       "GROUP BY entry_id, rule HAVING COUNT(*) > 1)")), 0) << "step " << step;
        for (const sqlite::Row &r : rows(QStringLiteral("SELECT entry_id, rule FROM westgard_violations WHERE resolved = 0")))
            EXPECT_FALSE(resolved.contains(r.value("entry_id").toString() + QLatin1Char('|') + r.value("rule").toString()))
                << "step " << step;
    }
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations")), 0);
}
