/*
 * Checks DashboardPage on a seeded database: the stat grid, the CV trend chart or its empty state,
 * the newest violations, the greeting and date line, refresh, column count by width, card geometry
 * and the read-failure panel. Each test shows the page and waits until state().loading clears,
 * since reading is asynchronous. It then finds child widgets by object name. FixedTime pins the
 * clock so "today", the date line and the counts are the same on every run.
 */
#include "core/utils/text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "features/dashboard/cv_trend_chart.h"
#include "core/widgets/read_failure_panel.h"
#include "features/dashboard/dashboard_page.h"
#include "review/review_fixture.h"
#include "support/reading_order.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace qc::test {
namespace {

// The whole text of a label (an elided one shows less).
QString shownText(QLabel *l)
{
    // An ElidedLabel may show a shortened text; fullText holds all of it.
    if (auto *e = qobject_cast<ElidedLabel *>(l))
        return e->fullText();
    return l->text();
}

// Members start in declaration order, and seed takes ui.database, so ui must stay declared before
// seed.
class DashboardPageTest : public ::testing::Test {
protected:
    FixedTime time;
    UiFixture ui;
    Seed seed{ui.database};

    // The statValue text of each grid cell, in the grid's cell order.
    QStringList values(DashboardPage &page)
    {
        QStringList out;
        for (QWidget *cell : page.grid()->cells())
            out << cell->findChild<QLabel *>(QStringLiteral("statValue"))->text();
        return out;
    }
    QStringList violationLines(DashboardPage &page)
    {
        QStringList out;
        // Hidden rows are skipped, and direction marks are stripped so the comparison ignores bidi
        // control characters.
        for (QLabel *l : page.findChildren<QLabel *>(QStringLiteral("violationText")))
            if (!l->isHidden())
                out << withoutDirectionMarks(shownText(l));
        return out;
    }
};

TEST(DashboardGrid, ColumnsByTheWidthWithExclusiveBounds)
{
    struct Case {
        int width, columns;
    };
    // Each bound belongs to the narrower side: 1101 gives 4 columns but 1100 gives 3, 721 gives 3
    // but 720 gives 2, 461 gives 2 but 460 gives 1.
    for (const Case c : {Case{1400, 4}, {1101, 4}, {1100, 3}, {721, 3}, {720, 2}, {461, 2}, {460, 1}, {200, 1}})
        EXPECT_EQ(DashboardPageState::columnsFor(c.width), c.columns) << c.width;
}

TEST_F(DashboardPageTest, ShowsTheCountsTheTrendAndTheNewestViolations)
{
    // The lot expires one day from now, so it is both active and expiring.
    const qint64 m = seed.material("Control N"), l = seed.lot(m, "L1", "active", kNow + kDay), a = seed.analyte(m, "Glu");
    seed.entry(l, a, 100, kTodayStart + kHour);
    seed.entry(l, a, 110, kTodayStart + 2 * kHour, QStringLiteral("reject"));
    const qint64 e = seed.entry(l, a, 120, kTodayStart + 3 * kHour, QStringLiteral("reject"));
    // Only the third entry carries a violation, so the recent list has one line.
    seed.violation(e, "1_3s", "reject", kTodayStart + 3 * kHour);

    DashboardPage page;
    page.resize(1280, 820);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.state().loading; }));
    // Three tests today, one of them without a reject; one reject violation and no warning, which
    // gives the single 0.
    EXPECT_EQ(values(page), (QStringList{"3", "1", "0", "1", "1", "1", "1", "1"}));
    EXPECT_EQ(page.grid()->cells().at(0)->findChild<QLabel *>(QStringLiteral("statTitle"))->text(),
              QStringLiteral("تست\u200cهای امروز"));
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("loadingRing"))->isHidden());
    EXPECT_FALSE(page.chart()->isHidden());
    EXPECT_EQ(page.chart()->height(), CvTrendModel::kChartHeight);
    // The stored rule code 1_3s is shown as 1:3s after the word for rule.
    EXPECT_EQ(violationLines(page), (QStringList{"Control N - Glu | قانون 1:3s"}));
    // With no one logged in, the name is empty, leaving two spaces between the comma and the
    // emoji.
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("greeting"))->text(), QStringLiteral("سلام،  👋"));
    // Weekday, Jalali date and page title, joined by bullets with figure spaces around them.
    EXPECT_EQ(withoutDirectionMarks(page.findChild<QLabel *>(QStringLiteral("dateLine"))->text()),
              QStringLiteral("چهارشنبه\u2007•\u20071403/01/22\u2007•\u2007داشبورد کنترل کیفیت"));

    // The refresh button reads everything again; the old content stays meanwhile.
    seed.entry(l, a, 100, kNow);
    page.findChild<QPushButton *>(QStringLiteral("refreshButton"))->click();
    // The loading ring stays hidden during a refresh, because the old content stays shown.
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("loadingRing"))->isHidden());
    // The entry added at kNow raises today's tests from 3 to 4.
    ASSERT_TRUE(waitUntil([&] { return values(page).value(0) == QStringLiteral("4"); }));
}

TEST_F(DashboardPageTest, EmptyDatabaseShowsTheEmptyStatesAndTheGreetingFollowsTheUser)
{
    DashboardPage page;
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.state().loading; }));
    // With no month above zero the chart hides and the trendEmpty placeholder shows instead.
    EXPECT_TRUE(page.chart()->isHidden());
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("trendEmpty"))->isHidden());
    EXPECT_TRUE(violationLines(page).isEmpty());
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("recentCard"))->findChild<EmptyState *>() != nullptr);

    // Logging in changes the greeting without reloading the page.
    ASSERT_TRUE(runSync(ui.registry.get<SessionController>().login("admin", "admin-test-pw")));
    EXPECT_EQ(withoutDirectionMarks(page.findChild<QLabel *>(QStringLiteral("greeting"))->text()),
              QStringLiteral("سلام، مدیر سیستم 👋"));
}

// A long name cut in the greeting reads from the right after "سلام،", and the "…" stands at the
// end of the name as it reads: at the right of a cut Latin name, at the left of a Persian one.
TEST_F(DashboardPageTest, ALongNameInTheGreetingIsCutAtItsOwnEnd)
{
    DashboardPage page;
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.state().loading; }));
    auto *greeting = page.findChild<ElidedLabel *>(QStringLiteral("greeting"));
    const QString ellipsis(QChar(0x2026));
    int n = 0;
    // Each case creates a fresh user with the long name and logs in as that user.
    for (const CutNameCase &c : cutNameCases()) {
        const QString user = QStringLiteral("user%1").arg(++n);
        runSync(ui.registry.get<UserRepository>().create(c.name, "pw-12345", "operator", user));
        ASSERT_TRUE(runSync(ui.registry.get<SessionController>().login(user, "pw-12345")));
        // The greeting updates asynchronously after login, so the test waits until it holds the
        // new name and is cut.
        ASSERT_TRUE(waitUntil([&] { return greeting->isElided() && withoutDirectionMarks(greeting->fullText()).contains(c.name); }))
            << c.name.toStdString();
        const QString shown = greeting->text();
        // Read right to left, the greeting word comes before the name's first word.
        EXPECT_TRUE(readsInOrder(shown, {QStringLiteral("سلام،"), c.firstWord}, true, Qt::LayoutDirectionAuto, greeting->font()))
            << shown.toStdString();
        // The ellipsis follows the first word in the name's own direction.
        EXPECT_TRUE(readsInOrder(shown, {c.firstWord, ellipsis}, c.rightToLeft, Qt::LayoutDirectionAuto, greeting->font()))
            << shown.toStdString();
    }
}

TEST_F(DashboardPageTest, CardsAreTwoPointTwoTimesAsWideAsHighFourteenPixelsApart)
{
    DashboardPage page;
    page.resize(1280, 820);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.state().loading; }));
    // Cells have no real width until layout runs, so the test waits before measuring.
    ASSERT_TRUE(waitUntil([&] { return page.grid()->cells().at(0)->width() > 100; }));
    StatGrid *grid = page.grid();
    for (int width : {1180, 900, 600, 400}) {
        // Sizing the grid to its own heightForWidth makes the cards fill it exactly.
        grid->resize(width, grid->heightForWidth(width));
        const int columns = DashboardPageState::columnsFor(width);
        const QRect first = grid->cells().at(0)->geometry();
        // Whole-pixel sizes allow a small error around the 2.2 ratio.
        EXPECT_NEAR(first.width() / double(first.height()), 2.2, 0.03) << width;
        if (columns > 1) {
            const QRect second = grid->cells().at(1)->geometry();
            // Right to left: the second card lies to the left of the first.
            EXPECT_EQ(first.left() - second.right() - 1, StatGrid::kGap) << width;
        }
        // The cell at index columns opens the second row.
        const QRect below = grid->cells().at(columns)->geometry();
        EXPECT_EQ(below.top() - first.bottom() - 1, StatGrid::kGap) << width;
        // The last card ends exactly at the height the grid asked for.
        EXPECT_EQ(grid->cells().last()->geometry().bottom() + 1, grid->heightForWidth(width)) << width;
    }
}

TEST_F(DashboardPageTest, AFailedLoadShowsNoCountsAndSaysSoUntilALoadSucceeds)
{
    // Renaming a table the dashboard reads makes the load fail.
    seed.exec(QStringLiteral("ALTER TABLE control_materials RENAME TO cm_away"));
    DashboardPage page;
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.readFailure()->isVisible(); }));
    // No counts were read: none is shown, and no ring spins on for a reading that has ended.
    EXPECT_TRUE(page.state().loading);
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("dashboardBody"))->isHidden());
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("loadingRing"))->isHidden());
    // Restoring the table and refreshing must clear the failure panel.
    seed.exec(QStringLiteral("ALTER TABLE cm_away RENAME TO control_materials"));
    page.findChild<QPushButton *>(QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.state().loading; }));
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("loadingRing"))->isHidden());
    EXPECT_FALSE(page.readFailure()->isVisible());
}

} // namespace
} // namespace qc::test
