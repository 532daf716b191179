#include "controls_fixture.h"

#include "features/biochemistry/biochem_service.h"

#include <QRandomGenerator>
#include <chrono>
#include <future>
#include <thread>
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

    // What a lot and analyte have stored, in a form that compares whole: every result with its
    // verdict and action, every violation (ids aside: a rewrite gives new ones), the corrective
    // actions, the profile and the lot's state.
    QString storedState()
    {
        QStringList out;
        auto dump = [&](const QString &sql) {
            for (const sqlite::Row &r : rows(sql)) {
                QStringList cells;
                for (auto it = r.cbegin(); it != r.cend(); ++it)
                    cells << it.key() + QLatin1Char('=') + (it->isValid() ? it->toString() : QStringLiteral("NULL"));
                out << cells.join(QLatin1Char(' '));
            }
        };
        dump(QStringLiteral("SELECT id, value, entered_at, is_rejected, verdict, corrective_action, recorded_by FROM entries ORDER BY id"));
        dump(QStringLiteral("SELECT entry_id, rule, verdict, probable_error, description, resolved, created_at "
                            "FROM westgard_violations ORDER BY entry_id, resolved, id"));
        dump(QStringLiteral("SELECT v.entry_id, v.rule, c.cause, c.action, c.verified_by, c.status FROM corrective_actions c "
                            "LEFT JOIN westgard_violations v ON v.id = c.violation_id ORDER BY c.id"));
        dump(QStringLiteral("SELECT mean, sd, cv, target, n, is_manual FROM lot_profiles"));
        out << rows(QStringLiteral("SELECT status FROM control_lots WHERE id = ?"), {lotId}).front().value("status").toString();
        return out.join(QLatin1Char('\n'));
    }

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

namespace {

// The evaluation as the panel shows it, without the parts that are only copies of the stored rows.
QString shown(const AnalyteQc &qc)
{
    QStringList out;
    out << QStringLiteral("n=%1 mean=%2 sd=%3 cv=%4 min=%5 max=%6 remaining=%7 profile=%8")
               .arg(qc.stats.n)
               .arg(qc.stats.mean, 0, 'g', 17)
               .arg(qc.stats.sd, 0, 'g', 17)
               .arg(qc.stats.cv, 0, 'g', 17)
               .arg(qc.stats.min, 0, 'g', 17)
               .arg(qc.stats.max, 0, 'g', 17)
               .arg(qc.remaining)
               .arg(qc.hasProfile);
    for (const EvaluatedPoint &p : qc.points)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(p.entry.id)
                   .arg(p.entry.value, 0, 'g', 17)
                   .arg(p.entry.isRejected)
                   .arg(p.z, 0, 'g', 17)
                   .arg(QcVerdictX::name(p.result.verdict), rules(p.result).join(QLatin1Char(',')),
                        p.entry.correctiveAction.value_or(QStringLiteral("-")));
    return out.join(QLatin1Char('\n'));
}

} // namespace

// A long typed series with results marked not confirmed, taken back, and corrected: every
// value is stored with the judgement its preview promised, and the stored violations stay
// one per result and rule, each at its result's time, never one that was resolved before.
// After every step a full evaluation with storing on finds nothing left to write: the quick
// road of an add stored exactly what the full evaluation stores, and the series the panel
// got back (extended from its own) is the one a full evaluation gives.
TEST_F(BiochemServiceTest, TypedSeriesKeepsPreviewAndStoredViolationsInStep)
{
    QRandomGenerator rng(20261215);
    std::vector<qint64> ids;
    QSet<QString> resolved;
    std::optional<AnalyteQc> panel, older;
    double shift = 0; // a drift now and then, so that 4:1s and 10x come up too
    auto changesSoFar = [&] { return tdb.sync([](sqlite::Connection &c) { return c.totalChanges(); }); };
    for (int step = 0; step < 160; ++step) {
        const int op = int(rng.bounded(10));
        if (op < 7 || ids.size() < 3) {
            // Mostly near 100 (SD about 2), now and then 3 to 5 SD off.
            if (step > 40 && rng.bounded(15) == 0)
                shift = double(int(rng.bounded(3)) - 1) * 3.5;
            double value = 100.0 + shift + (rng.generateDouble() + rng.generateDouble() + rng.generateDouble() - 1.5) * 4.0;
            if (rng.bounded(5) == 0)
                value += (rng.bounded(2) == 0 ? -1.0 : 1.0) * (6.0 + 4.0 * rng.generateDouble());
            const WestgardResult previewed = preview(value);
            // Now and then not confirmed, or stored with an action, as the confirmation dialog allows.
            const bool notConfirmed = !previewed.isClean() && rng.bounded(4) == 0;
            std::optional<QString> action;
            if (notConfirmed || (!previewed.isClean() && rng.bounded(3) == 0))
                action = QStringLiteral("repeated");
            tick();
            // Most adds hand in the series the panel holds, as the panel does; some an older one
            // (another program changed the file meanwhile), which must not be extended.
            const quint32 pick = rng.bounded(4);
            std::optional<AnalyteQc> current = pick < 2 ? panel : (pick == 2 ? older : std::nullopt);
            const AnalyteQc qc = runSync(svc.addEntryAndEvaluate(lot(), analyte(), value, QStringLiteral("Sara"),
                                                                 notConfirmed, action, current));
            ids.push_back(qc.points.last().entry.id);
            ASSERT_EQ(qc.points.last().result.verdict, previewed.verdict) << "step " << step;
            ASSERT_EQ(rules(qc.points.last().result), rules(previewed)) << "step " << step;
            older = panel;
            panel = qc;
        } else if (op < 9) {
            const qint64 id = ids[rng.bounded(quint32(ids.size()))];
            const bool rejected = count(QStringLiteral("SELECT is_rejected FROM entries WHERE id = ?"), {id}) == 1;
            panel = runSync(svc.setExcluded(lot(), analyte(), id, !rejected));
        } else {
            // Correct a result with open violations when there is one.
            const sqlite::Rows open = rows(QStringLiteral("SELECT entry_id FROM westgard_violations WHERE resolved = 0"));
            const qint64 id = open.empty() ? ids[rng.bounded(quint32(ids.size()))]
                                           : open[rng.bounded(quint32(open.size()))].value("entry_id").toLongLong();
            runSync(repo.recordCorrectiveAction(QStringLiteral("recalibrated"), id, QStringLiteral("Sara")));
            panel = evaluate();
        }
        for (const sqlite::Row &r : rows(QStringLiteral("SELECT entry_id, rule FROM westgard_violations WHERE resolved = 1")))
            resolved.insert(r.value("entry_id").toString() + QLatin1Char('|') + r.value("rule").toString());

        const QString before = storedState();
        const qint64 changes = changesSoFar();
        const AnalyteQc full = evaluate(true);
        ASSERT_EQ(changesSoFar(), changes) << "step " << step << ": the full evaluation still had rows to write";
        ASSERT_EQ(storedState().toStdString(), before.toStdString()) << "step " << step;
        ASSERT_EQ(shown(*panel).toStdString(), shown(full).toStdString()) << "step " << step;
        // The flags the page shows beside the series: the lot and the pair's open violations, as
        // counted afresh, whether the add extended the series or read it again.
        ASSERT_EQ(panel->openViolations,
                  count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations v JOIN entries e ON e.id = v.entry_id "
                                       "WHERE e.lot_id = ? AND e.analyte_id = ? AND v.resolved = 0"),
                        {lot().id, analyte().id}))
            << "step " << step;
        ASSERT_TRUE(panel->lot) << "step " << step;
        EXPECT_EQ(panel->lot->status, runSync(repo.lotById(lot().id))->status) << "step " << step;

        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations v JOIN entries e ON e.id = v.entry_id "
                                       "WHERE v.created_at <> e.entered_at")), 0) << "step " << step;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT entry_id, rule FROM westgard_violations "
                                       "GROUP BY entry_id, rule HAVING COUNT(*) > 1)")), 0) << "step " << step;
        for (const sqlite::Row &r : rows(QStringLiteral("SELECT entry_id, rule FROM westgard_violations WHERE resolved = 0")))
            EXPECT_FALSE(resolved.contains(r.value("entry_id").toString() + QLatin1Char('|') + r.value("rule").toString()))
                << "step " << step;
    }
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE is_rejected = 1")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")), 0);
    for (const char *rule : {"4_1s", "10x"})
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE rule = ?"), {QString::fromLatin1(rule)}), 0)
            << rule;
}

// A value that hits no rule is stored with its preview, as an add stores it (the full evaluation
// finds nothing left to write); one that hits a rule is only judged, and nothing is stored.
TEST_F(BiochemServiceTest, AddIfCleanStoresOnlyWhatNeedsNoAnswer)
{
    const struct {
        const char *what;
        int stored;
        double value;
        bool handIn;
    } cases[] = {
        {"clean, series handed in", 20, 100.3, true},
        {"clean, series read again", 20, 99.6, false},
        {"clean, completes the profile", 19, 100.0, false},
        {"warning", 20, 100.0 + 2.5 * kSd20, true},
        {"reject", 20, 100.0 - 3.5 * kSd20, true},
        {"reject that would complete the profile", 19, 140.0, false},
    };
    auto changesSoFar = [&] { return tdb.sync([](sqlite::Connection &c) { return c.totalChanges(); }); };
    for (const auto &c : cases) {
        exec(QStringLiteral("DELETE FROM entries"));
        exec(QStringLiteral("DELETE FROM lot_profiles"));
        exec(QStringLiteral("UPDATE control_lots SET status = 'building'"));
        storeAlternating(c.stored);
        const AnalyteQc held = evaluate();
        const WestgardResult expected = preview(c.value);
        const QString before = storedState();
        tick();
        const BiochemService::CleanAdd got = runSync(svc.addIfClean(
            lot(), analyte(), c.value, QStringLiteral("Sara"), c.handIn ? std::optional<AnalyteQc>(held) : std::nullopt));
        EXPECT_EQ(got.preview.verdict, expected.verdict) << c.what;
        EXPECT_EQ(rules(got.preview), rules(expected)) << c.what;
        if (!expected.isClean()) {
            EXPECT_FALSE(got.stored) << c.what;
            EXPECT_EQ(storedState().toStdString(), before.toStdString()) << c.what;
            continue;
        }
        ASSERT_TRUE(got.stored) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), c.stored + 1) << c.what;
        EXPECT_EQ(got.stored->points.last().entry.value, c.value) << c.what;
        const qint64 changes = changesSoFar();
        const AnalyteQc full = evaluate(true);
        EXPECT_EQ(changesSoFar(), changes) << c.what << ": the full evaluation still had rows to write";
        EXPECT_EQ(shown(*got.stored).toStdString(), shown(full).toStdString()) << c.what;
        EXPECT_EQ(got.stored->openViolations, full.openViolations) << c.what;
    }
}

// A series handed in after the stored one changed, by another program or by another screen of
// this one, away from its newest results, is not extended: the add gives the series as stored.
TEST_F(BiochemServiceTest, AnAddReadsTheSeriesAgainAfterAnyChangeSinceItWasRead)
{
    struct Case {
        const char *what;
        bool otherProgram;
        const char *sql; // on the oldest result
    } cases[] = {
        {"an old result's action, by another program", true, "UPDATE entries SET corrective_action = 'checked' WHERE id = ?"},
        {"an old result's value, by another program", true, "UPDATE entries SET value = 98.5 WHERE id = ?"},
        {"an old result excluded, by another program", true, "UPDATE entries SET is_rejected = 1 WHERE id = ?"},
        {"an old result deleted, by another program", true, "DELETE FROM entries WHERE id = ?"},
        {"an old result's action, by another screen", false, "UPDATE entries SET corrective_action = 'checked' WHERE id = ?"},
        {"an old result deleted, by another screen", false, "DELETE FROM entries WHERE id = ?"},
    };
    auto changesSoFar = [&] { return tdb.sync([](sqlite::Connection &c) { return c.totalChanges(); }); };
    for (const Case &c : cases) {
        exec(QStringLiteral("DELETE FROM entries"));
        storeAlternating(30);
        const AnalyteQc held = evaluate();
        const qint64 oldest = held.points.front().entry.id;
        if (c.otherProgram) {
            sqlite::Connection other(tdb.path());
            other.execute(QString::fromLatin1(c.sql), {oldest});
        } else {
            exec(QString::fromLatin1(c.sql), {oldest});
        }
        tick();
        const AnalyteQc got = runSync(svc.addEntryAndEvaluate(lot(), analyte(), 100.5, QStringLiteral("Sara"), false,
                                                              std::nullopt, held));
        EXPECT_EQ(shown(got).toStdString(), shown(evaluate(false)).toStdString()) << c.what;
        // And what it stored is the full evaluation: one with storing on finds nothing to write.
        const qint64 changes = changesSoFar();
        evaluate(true);
        EXPECT_EQ(changesSoFar(), changes) << c.what;
        // Once read again, the series it gave is extended by the next add.
        tick();
        const AnalyteQc next = runSync(svc.addEntryAndEvaluate(lot(), analyte(), 99.5, QStringLiteral("Sara"), false,
                                                               std::nullopt, got));
        EXPECT_EQ(shown(next).toStdString(), shown(evaluate(false)).toStdString()) << c.what;
    }
}

// An old result became a reject after the caller's series was read (another program changed it,
// or this program's edit stored it and then failed to evaluate): whichever road the add takes, it
// stores the evaluation of the whole series as it now stands (the changed result's verdict and
// violations and those of the results after it), not only its own.
TEST_F(BiochemServiceTest, AnAddAfterAChangeElsewhereStoresTheWholeEvaluation)
{
    const struct {
        const char *what;
        double value;
        bool notConfirmed;
        std::optional<QString> action;
        bool ifClean; // the panel's first try, which stores a result that hits no rule
        bool handIn;
    } roads[] = {
        {"a clean add", 100.5, false, std::nullopt, true, true},
        {"an add with its answer", 100.0 + 2.5 * kSd20, false, std::nullopt, false, true},
        {"an add with a corrective action", 100.0 + 3.5 * kSd20, false, QStringLiteral("repeated"), false, true},
        {"a not-confirmed add", 100.0 - 3.5 * kSd20, true, QStringLiteral("repeated"), false, true},
        {"an add without the caller's series", 99.5, false, std::nullopt, false, false},
    };
    auto changesSoFar = [&] { return tdb.sync([](sqlite::Connection &c) { return c.totalChanges(); }); };
    for (const bool byOtherProgram : {true, false}) {
        for (const auto &road : roads) {
            const std::string what = std::string(road.what) + (byOtherProgram ? ", after another program" : ", after a failed edit");
            exec(QStringLiteral("DELETE FROM entries"));
            exec(QStringLiteral("DELETE FROM corrective_actions"));
            exec(QStringLiteral("DELETE FROM lot_profiles"));
            storeAlternating(40);
            const AnalyteQc held = evaluate();
            ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations")), 0) << what;
            // Result 31 (99 before) more than 3 SD low; result 32 (101) then lies over 4 SD above it.
            const qint64 changed = held.points.at(30).entry.id;
            const qint64 after = held.points.at(31).entry.id;
            if (byOtherProgram) {
                sqlite::Connection other(tdb.path());
                other.execute(QStringLiteral("UPDATE entries SET value = 96.0 WHERE id = ?"), {changed});
            } else {
                runSync(repo.updateEntry(changed, 96.0));
                exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF verdict ON entries BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
                EXPECT_THROW(evaluate(), sqlite::SqliteError) << what;
                exec(QStringLiteral("DROP TRIGGER refuse"));
            }
            ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE verdict = 'accept' AND id IN (?, ?)"),
                            {changed, after}), 2) << what << ": the stored verdicts are those of the old value";
            tick();
            AnalyteQc got;
            const std::optional<AnalyteQc> current = road.handIn ? std::optional<AnalyteQc>(held) : std::nullopt;
            if (road.ifClean) {
                BiochemService::CleanAdd attempt =
                    runSync(svc.addIfClean(lot(), analyte(), road.value, QStringLiteral("Sara"), current));
                ASSERT_TRUE(attempt.stored) << what;
                got = std::move(*attempt.stored);
            } else {
                got = runSync(svc.addEntryAndEvaluate(lot(), analyte(), road.value, QStringLiteral("Sara"),
                                                      road.notConfirmed, road.action, current));
            }
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE verdict = 'reject' AND id IN (?, ?)"),
                            {changed, after}), 2) << what;
            const QString stored = storedState();
            const qint64 changes = changesSoFar();
            const AnalyteQc full = evaluate(true);
            EXPECT_EQ(changesSoFar(), changes) << what << ": the full evaluation still had rows to write";
            EXPECT_EQ(storedState().toStdString(), stored.toStdString()) << what;
            EXPECT_EQ(shown(got).toStdString(), shown(full).toStdString()) << what;
            EXPECT_EQ(got.openViolations, full.openViolations) << what;
        }
    }
}

// An edit or a delete of a result and the evaluation it calls for are one transaction: done, the
// stored verdicts and violations are those of the full evaluation; failing anywhere, nothing of it
// is stored, so no verdict stays stored for a value that is gone.
TEST_F(BiochemServiceTest, AnEditOrADeleteIsStoredWithItsEvaluationOrNotAtAll)
{
    const struct {
        const char *what;
        bool remove;
    } changes[] = {{"an edit", false}, {"a delete", true}};
    auto changesSoFar = [&] { return tdb.sync([](sqlite::Connection &c) { return c.totalChanges(); }); };
    for (const auto &change : changes) {
        for (const bool fails : {false, true}) {
            const std::string what = std::string(change.what) + (fails ? " that fails" : "");
            exec(QStringLiteral("DELETE FROM entries"));
            exec(QStringLiteral("DELETE FROM lot_profiles"));
            storeAlternating(40);
            const qint64 changed = runSync(repo.entries(lotId, analyteId)).at(30).id;
            // Result 31 more than 3 SD low: it and result 32 are rejects, with open violations.
            exec(QStringLiteral("UPDATE entries SET value = 96.0 WHERE id = ?"), {changed});
            evaluate();
            ASSERT_GT(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE resolved = 0")), 0) << what;
            const QString before = storedState();
            if (fails)
                exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF verdict ON entries BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            auto run = [&] {
                return change.remove ? runSync(svc.deleteEntryAndEvaluate(lot(), analyte(), changed))
                                     : runSync(svc.updateEntryAndEvaluate(lot(), analyte(), changed, 99.0));
            };
            if (fails) {
                EXPECT_THROW(run(), sqlite::SqliteError) << what;
                exec(QStringLiteral("DROP TRIGGER refuse"));
                EXPECT_EQ(storedState().toStdString(), before.toStdString()) << what;
                continue;
            }
            const AnalyteQc got = run();
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations")), 0) << what;
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE verdict <> 'accept'")), 0) << what;
            const QString stored = storedState();
            const qint64 written = changesSoFar();
            const AnalyteQc full = evaluate(true);
            EXPECT_EQ(changesSoFar(), written) << what << ": the full evaluation still had rows to write";
            EXPECT_EQ(storedState().toStdString(), stored.toStdString()) << what;
            EXPECT_EQ(shown(got).toStdString(), shown(full).toStdString()) << what;
        }
    }
}

// A manual profile and the verdicts it gives are one write. When a write of the evaluation is
// refused (by a trigger another program put on the file), the earlier profile stays with the
// verdicts and open violations it gave; once stored, the verdicts are those of a fresh evaluation.
TEST_F(BiochemServiceTest, AManualProfileIsStoredWithItsEvaluationOrNotAtAll)
{
    const struct {
        const char *what;
        const char *refused;
    } failures[] = {
        {"a violation", "BEFORE INSERT ON westgard_violations"},
        {"a verdict", "BEFORE UPDATE OF verdict ON entries"},
    };
    const double mean = 110.0, sd = 2.0, cv = sd / mean * 100.0;
    for (const auto &f : failures) {
        SCOPED_TRACE(f.what);
        exec(QStringLiteral("DELETE FROM entries"));
        exec(QStringLiteral("DELETE FROM lot_profiles"));
        exec(QStringLiteral("UPDATE control_lots SET status = 'building'"));
        storeAlternating(25);
        evaluate();
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE verdict = 'accept'")), 25);
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations")), 0);
        const QString before = storedState();
        {
            sqlite::Connection other(tdb.path());
            other.execBatch(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                .arg(QLatin1String(f.refused)));
        }
        EXPECT_THROW(runSync(svc.setManualProfileAndEvaluate(lot(), analyte(), mean, sd, cv, mean)), sqlite::SqliteError);
        exec(QStringLiteral("DROP TRIGGER refuse"));
        EXPECT_EQ(storedState().toStdString(), before.toStdString());

        const AnalyteQc got = runSync(svc.setManualProfileAndEvaluate(lot(), analyte(), mean, sd, cv, mean));
        const LotProfile p = *runSync(repo.profile(lotId, analyteId));
        EXPECT_TRUE(p.isManual);
        EXPECT_EQ(p.mean, mean);
        EXPECT_EQ(p.sd, sd);
        EXPECT_EQ(p.target, mean);
        EXPECT_EQ(count(QStringLiteral("SELECT n FROM lot_profiles")), 0);
        EXPECT_EQ(lot().status, LotStatus::active); // as the automatic profile left it
        // Every result lies 5 SD below the new mean.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE verdict = 'reject'")), 25);
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE resolved = 0")), 25);
        const QString stored = storedState();
        const AnalyteQc full = evaluate(true);
        EXPECT_EQ(storedState().toStdString(), stored.toStdString());
        EXPECT_EQ(shown(got).toStdString(), shown(full).toStdString());
    }
}

// One add is one transaction: whatever step fails, nothing of the add stays stored and the
// caller gets the error.
TEST_F(BiochemServiceTest, AnAddThatFailsStoresNothing)
{
    struct Case {
        const char *what;
        int stored;       // results before the add
        double value;
        const char *table; // where the failing write goes
        const char *event;
        std::optional<QString> action;
    } cases[] = {
        {"the violation of a judged result", 20, 100.0 + 3.5 * kSd20, "westgard_violations", "INSERT", std::nullopt},
        {"the verdict of a judged result", 20, 100.0, "entries", "UPDATE", std::nullopt},
        {"the corrective action", 20, 100.0 + 3.5 * kSd20, "corrective_actions", "INSERT", QStringLiteral("fixed")},
        {"the profile the result completes", 19, 100.0, "lot_profiles", "INSERT", std::nullopt},
        {"the activation of the lot", 19, 100.0, "control_lots", "UPDATE", std::nullopt},
    };
    for (const Case &c : cases) {
        exec(QStringLiteral("DELETE FROM entries"));
        exec(QStringLiteral("DELETE FROM lot_profiles"));
        exec(QStringLiteral("DELETE FROM corrective_actions"));
        exec(QStringLiteral("UPDATE control_lots SET status = 'building'"));
        storeAlternating(c.stored);
        if (c.stored >= 20)
            evaluate();
        const QString before = storedState();
        exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                 .arg(QLatin1String(c.event), QLatin1String(c.table)));
        try {
            add(c.value, false, c.action);
            ADD_FAILURE() << c.what << ": the add must fail";
        } catch (const sqlite::SqliteError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("disk full")) << c.what;
        }
        exec(QStringLiteral("DROP TRIGGER refuse"));
        EXPECT_EQ(storedState().toStdString(), before.toStdString()) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), c.stored) << c.what;
    }
}

// Another program on the same file holds a write for a second: the add waits for it and stores.
TEST_F(BiochemServiceTest, AnAddWaitsForAnotherConnectionsWrite)
{
    storeAlternating(20);
    evaluate();
    std::promise<void> locked;
    std::thread other([&] {
        sqlite::Connection c(tdb.path());
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        c.execute(QStringLiteral("INSERT INTO settings(key, value) VALUES('other', 'copy')"));
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        tx.commit();
    });
    locked.get_future().wait();
    const auto started = std::chrono::steady_clock::now();
    const AnalyteQc qc = add(100.5);
    const auto waited = std::chrono::steady_clock::now() - started;
    other.join();
    EXPECT_EQ(qc.points.size(), 21);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), 21);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = 'other'")), 1);
    EXPECT_GE(waited, std::chrono::milliseconds(500));
}

// The write-back touches only what differs: an unchanged series writes no row, and a stored
// state that went wrong (a verdict, a missing, a stray and a changed violation) is mended.
TEST_F(BiochemServiceTest, WriteBackChangesOnlyWhatDiffers)
{
    storeAlternating(20);
    add(100.0 + 2.5 * kSd20);
    add(100.0 + 2.5 * kSd20);
    add(100.0 + 3.5 * kSd20);
    evaluate();
    const QString whole = storedState();
    auto changes = [&] { return tdb.sync([](sqlite::Connection &c) { return c.totalChanges(); }); };
    const qint64 before = changes();
    evaluate();
    EXPECT_EQ(changes(), before);

    const std::vector<Entry> stored = runSync(repo.entries(lotId, analyteId));
    exec(QStringLiteral("UPDATE entries SET verdict = 'reject' WHERE id = ?"), {stored[3].id});
    exec(QStringLiteral("DELETE FROM westgard_violations WHERE entry_id = ? AND rule = '2_2s'"), {stored[21].id});
    exec(QStringLiteral("INSERT INTO westgard_violations(entry_id, rule, verdict, resolved, created_at) VALUES(?, '10x', 'reject', 0, 1)"),
         {stored[5].id});
    exec(QStringLiteral("UPDATE westgard_violations SET description = 'old text' WHERE entry_id = ?"), {stored[22].id});
    evaluate();
    EXPECT_EQ(storedState().toStdString(), whole.toStdString());
}

TEST_F(BiochemServiceTest, FlagCountsReadEachViolationOnce)
{
    // The lot's counts, and one analyte's after its evaluation.
    const std::pair<QString, QVariantList> counts[] = {{ControlsRepository::kOpenCountSql, {lotId}},
                                                       {ControlsRepository::kPairOpenCountSql, {lotId, analyteId}}};
    for (const auto &[sql, params] : counts) {
        const QStringList steps = planOf(sql, params);
        ASSERT_GE(steps.size(), 2) << sql.toStdString();
        // The violations are scanned once, first; each finds its result by its key.
        EXPECT_TRUE(steps.at(0).startsWith(QStringLiteral("SCAN v"))) << steps.join(" / ").toStdString();
        EXPECT_TRUE(steps.at(1).startsWith(QStringLiteral("SEARCH e USING INTEGER PRIMARY KEY"))) << steps.join(" / ").toStdString();
    }
}
