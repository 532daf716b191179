/*
 * Checks DashboardRepository against temporary SQLite databases filled through Seed under a fixed
 * clock. It covers the eight dashboard counts, the moments they are measured from, the count
 * helper, the newest violations and the six-month CV trend along Jalali month bounds. A last test
 * shows every read throwing DatabaseStateError on a database that was never opened. Each count
 * case gets a database of its own so rows from one case cannot change another's totals.
 */
#include "features/dashboard/dashboard_repository.h"
#include "review/review_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qc::test {
namespace {

class DashboardRepositoryTest : public ::testing::Test {
protected:
    FixedTime time;
    TempDatabase tdb;
    Seed seed{tdb};
    // Declared after tdb, so the database exists when the repository is built on it.
    DashboardRepository repo{tdb.db()};
};

TEST_F(DashboardRepositoryTest, CountsTakeExactlyTheirRows)
{
    struct Case {
        const char *name;
        std::function<void(Seed &)> fill;
        DashboardStats expected;
    };
    const Case cases[] = {
        {"today's results, by their time and verdict",
         [](Seed &s) {
             const qint64 m = s.material(), l = s.lot(m, "L1", "building"), a = s.analyte(m);
             s.entry(l, a, 1, kTodayStart);                             // counts, valid
             s.entry(l, a, 1, kTodayStart - 1);                         // yesterday
             s.entry(l, a, 1, kNow + kHour, std::nullopt);              // later than now, no verdict: valid
             s.entry(l, a, 1, kNow, QStringLiteral("accept"), true);    // excluded accept: valid
             s.entry(l, a, 1, kNow, QStringLiteral("reject"), true);    // excluded reject: a test only
         },
         {.testsToday = 4, .validToday = 3, .materials = 1}},
        {"violations of the month, resolved ones too",
         [](Seed &s) {
             const qint64 m = s.material(), l = s.lot(m, "L1", "building"), a = s.analyte(m);
             const qint64 e = s.entry(l, a, 9, kNow - kDay, QStringLiteral("reject"));
             s.violation(e, "1_3s", "reject", kNow - kDay);
             // Two violations on one entry count as two rejects, yet one analyte out of control.
             s.violation(e, "R_4s", "reject", kNow - kDay);
             const qint64 w = s.entry(l, a, 5, kNow - 2 * kDay, QStringLiteral("warning"));
             // The warning counts although it is resolved, as the case title requires.
             s.violation(w, "1_2s", "warning", kNow - 2 * kDay, true);
             const qint64 old = s.entry(l, a, 9, kMonthStart - 1, QStringLiteral("reject"));
             // One millisecond before the month starts, so neither the violation nor its analyte
             // counts.
             s.violation(old, "1_3s", "reject", kMonthStart - 1);
         },
         {.warningsThisMonth = 1, .rejectsThisMonth = 2, .outOfControlAnalytes = 1, .materials = 1}},
        {"lots expiring within thirty days, both ends included",
         [](Seed &s) {
             const qint64 m = s.material();
             s.lot(m, "A", "active", kNow);
             s.lot(m, "B", "active", kNow + DashboardMoments::kHorizonMs);
             s.lot(m, "C", "archived", kNow + kDay);
             s.lot(m, "D", "active", kNow - 1);
             s.lot(m, "E", "active", kNow + DashboardMoments::kHorizonMs + 1);
             s.lot(m, "F", "building");
         },
         {.activeLots = 4, .expiringLots = 3, .materials = 1}},
        {"one test name under two materials is two analytes",
         [](Seed &s) {
             // The same analyte name under two materials must not merge into one.
             for (const char *name : {"Control N", "Control P"}) {
                 const qint64 m = s.material(name), l = s.lot(m, "L1", "building"), a = s.analyte(m, "Glu");
                 const qint64 e = s.entry(l, a, 9, kNow, QStringLiteral("reject"));
                 s.violation(e, "1_3s", "reject", kNow);
             }
         },
         {.testsToday = 2, .rejectsThisMonth = 2, .outOfControlAnalytes = 2, .materials = 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database per case; the fixture's tdb is not used here.
        TempDatabase db;
        Seed s(db);
        c.fill(s);
        const DashboardStats got = runSync(DashboardRepository(db.db()).load());
        EXPECT_EQ(got.testsToday, c.expected.testsToday);
        EXPECT_EQ(got.validToday, c.expected.validToday);
        EXPECT_EQ(got.warningsThisMonth, c.expected.warningsThisMonth);
        EXPECT_EQ(got.rejectsThisMonth, c.expected.rejectsThisMonth);
        EXPECT_EQ(got.activeLots, c.expected.activeLots);
        EXPECT_EQ(got.expiringLots, c.expected.expiringLots);
        EXPECT_EQ(got.outOfControlAnalytes, c.expected.outOfControlAnalytes);
        EXPECT_EQ(got.materials, c.expected.materials);
    }
}

TEST_F(DashboardRepositoryTest, MomentsComeFromOneReadingInLocalTime)
{
    // All three moments come from the same single clock reading at kNow.
    const DashboardMoments t = DashboardMoments::at(kNow);
    EXPECT_EQ(t.todayStart, kTodayStart);
    EXPECT_EQ(t.monthStart, kMonthStart);
    EXPECT_EQ(t.horizon, 1715329800000);
}

TEST_F(DashboardRepositoryTest, CountReadsTheFirstValueAndNullAsZero)
{
    // MAX over an empty table is NULL, which count reads as 0.
    EXPECT_EQ(runSync(repo.count(QStringLiteral("SELECT MAX(id) FROM entries"))), 0);
    // Bound parameters take the values in order: 2 + 3.
    EXPECT_EQ(runSync(repo.count(QStringLiteral("SELECT ? + ?"), {2, 3})), 5);
}

TEST_F(DashboardRepositoryTest, RecentViolationsAreTheEightNewestWithTheirNames)
{
    const qint64 m = seed.material("Control N"), l = seed.lot(m), a = seed.analyte(m, "Glu");
    // Ten violations a day apart, every other one resolved; resolved ones are listed too.
    for (int i = 0; i < 10; ++i) {
        const qint64 e = seed.entry(l, a, 9, kNow - i * kDay, QStringLiteral("reject"));
        seed.violation(e, "1_3s", "reject", kNow - i * kDay, i % 2 == 0);
    }
    const sqlite::Rows rows = runSync(repo.recentViolations());
    ASSERT_EQ(rows.size(), 8u);
    // Newest first: days 0 to 7 are kept, days 8 and 9 dropped.
    EXPECT_EQ(rows.front().value("created_at").toLongLong(), kNow);
    EXPECT_EQ(rows.back().value("created_at").toLongLong(), kNow - 7 * kDay);
    // Each row carries the analyte and material names joined in, not only ids.
    EXPECT_EQ(rows.front().value("analyte").toString(), QStringLiteral("Glu"));
    EXPECT_EQ(rows.front().value("material").toString(), QStringLiteral("Control N"));
    EXPECT_EQ(rows.front().value("rule").toString(), QStringLiteral("1_3s"));
    EXPECT_EQ(rows.front().value("verdict").toString(), QStringLiteral("reject"));
}

QStringList labels(const std::vector<TrendItem> &items)
{
    QStringList out;
    for (const TrendItem &i : items)
        out << i.label;
    return out;
}

TEST_F(DashboardRepositoryTest, TrendMonthsRunFiveMonthsBackAcrossTheYear)
{
    // The window starts at the first bound and ends at the last, which lies after the sixth month.
    const TrendMonths months = TrendMonths::endingAt(kNow);
    EXPECT_EQ(months.bounds.front(), 1698006600000); // 1 Aban 1402
    EXPECT_EQ(months.bounds.back(), 1713558600000);  // 1 Ordibehesht 1403
    EXPECT_EQ(labels(runSync(repo.monthlyCvTrend())),
              (QStringList{"آبان", "آذر", "دی", "بهمن", "اسفند", "فروردین"}));
    // Moving the clock a month forward shifts the window by one month.
    clock::setNowForTesting(1715329800000); // 20 Ordibehesht 1403
    EXPECT_EQ(labels(runSync(repo.monthlyCvTrend())),
              (QStringList{"آذر", "دی", "بهمن", "اسفند", "فروردین", "اردیبهشت"}));
}

TEST_F(DashboardRepositoryTest, EachSeriesWeighsTheSameInItsMonth)
{
    const qint64 m = seed.material(), l1 = seed.lot(m, "L1"), l2 = seed.lot(m, "L2");
    const qint64 a = seed.analyte(m, "Glu"), b = seed.analyte(m, "Na");
    const qint64 farvardin = kMonthStart + kDay;
    // Two kept series in Farvardin: CVs 14.142… and 1.4142…, whatever their sizes.
    seed.entry(l1, a, 9, farvardin);
    seed.entry(l1, a, 11, farvardin + 1);
    seed.entry(l2, a, 99, farvardin);
    seed.entry(l2, a, 101, farvardin);
    // Series that add nothing: one value, a CV of 0, a negative mean, an excluded value, a later month.
    seed.entry(l1, b, 5, farvardin);
    seed.entry(l2, b, 3, farvardin);
    seed.entry(l2, b, 3, farvardin);
    const qint64 c = seed.analyte(m, "K");
    seed.entry(l1, c, -9, farvardin);
    seed.entry(l1, c, -11, farvardin);
    seed.entry(l2, a, 500, farvardin, QStringLiteral("accept"), true);
    seed.entry(l1, b, 50, 1713558600000); // 1 Ordibehesht: after the six months
    // Aban: the first month starts exactly at its midnight; a millisecond earlier is not read.
    seed.entry(l1, a, 10, 1698006600000);
    seed.entry(l1, a, 30, 1698006600000 + kDay);
    // Aban keeps 10 and 30: mean 20, SD 10√2, CV 70.71 %; the 1000, a millisecond early, would
    // change it.
    seed.entry(l1, a, 1000, 1698006600000 - 1);

    // Values stored by an older version beyond what the program carries: an infinite CV adds nothing.
    const qint64 k2 = seed.analyte(m, "Cl");
    seed.entry(l1, k2, 100, farvardin);
    seed.entry(l1, k2, 1e300, farvardin);
    seed.entry(l1, k2, 1e300, farvardin);

    const std::vector<TrendItem> trend = runSync(repo.monthlyCvTrend());
    ASSERT_EQ(trend.size(), 6u);
    EXPECT_DOUBLE_EQ(trend[5].cv, 7.778174593052023);
    EXPECT_DOUBLE_EQ(trend[0].cv, 70.71067811865476);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(trend[size_t(i)].cv, 0.0) << i;
}

TEST(DashboardRepositoryClosed, EveryReadFailsBeforeTheDatabaseIsOpen)
{
    // The path is never opened, so each read throws DatabaseStateError through runSync rather than
    // returning rows.
    AppDatabase closed(QStringLiteral("/nonexistent/never.db"));
    DashboardRepository repo(closed);
    EXPECT_THROW(runSync(repo.load()), DatabaseStateError);
    EXPECT_THROW(runSync(repo.recentViolations()), DatabaseStateError);
    EXPECT_THROW(runSync(repo.monthlyCvTrend()), DatabaseStateError);
    EXPECT_THROW(runSync(repo.count(QStringLiteral("SELECT 1"))), DatabaseStateError);
}

} // namespace
} // namespace qc::test
