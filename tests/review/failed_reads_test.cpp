// The review screens say when they cannot read or write their file, once for a reading that a
// screen repeats, and keep what they showed.
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/combo_box.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/snack_bar.h"
#include "features/capa/capa_page.h"
#include "features/dashboard/dashboard_page.h"
#include "features/history/history_page.h"
#include "review/review_fixture.h"
#include "support/biochem_fixture.h"
#include "support/failing_file.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>
#include <memory>

using namespace qc;
using namespace qc::test;

namespace {

// Whether a widget of that name shows (one retired from the screen waits hidden for its delete).
bool shows(QWidget *within, const QString &name)
{
    // Every match is checked, not just the first. A replaced widget with the same object name can
    // remain a hidden child until its deferred delete runs, and only a visible one counts.
    for (QWidget *w : within->findChildren<QWidget *>(name))
        if (w->isVisible())
            return true;
    return false;
}

// One screen under test. It holds a label for SCOPED_TRACE, a factory that builds a fresh page, a
// probe for that page's loading flag, and the prefix the screen puts before the reason when its
// first reading fails.
struct ScreenCase {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open;
    std::function<bool(QWidget *)> loading;
    QString notDone;
};

} // namespace

TEST(ReviewScreens, AFirstReadingThatFailsKeepsTheProgressIndicatorAndSaysSo)
{
    FixedTime time;
    UiFixture ui;
    Seed seed{ui.database};
    seed.material("Control N");
    // Each case's probe casts the opened widget back to its page type to reach its state, so the
    // factory and the probe of one case must name the same class.
    const ScreenCase cases[] = {
        {"dashboard", [] { return std::unique_ptr<QWidget>(new DashboardPage); },
         [](QWidget *w) { return static_cast<DashboardPage *>(w)->state().loading; }, DashboardPageState::notReadText()},
        {"corrective actions", [] { return std::unique_ptr<QWidget>(new CapaPage); },
         [](QWidget *w) { return static_cast<CapaPage *>(w)->state().loading; }, CapaPageState::notReadText()},
    };
    for (const ScreenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so each page is opened while this hold is in place and the hold
        // ends with the iteration, before the next case opens its page.
        OtherProgramHolds other(ui.database);
        std::unique_ptr<QWidget> page = c.open();
        page->resize(1280, 820);
        page->show();
        // The test checks this right after show() with no wait, so the text must already be there
        // when show() returns. It is the screen's prefix, a colon and a space, then kInUseReason.
        EXPECT_EQ(failureShown(page.get()), c.notDone + QStringLiteral(": ") + kInUseReason);
        // The loading flag stays set after the failure, so the screen keeps its progress state
        // rather than drawing an empty result.
        EXPECT_TRUE(c.loading(page.get()));
    }
}

TEST(ReviewScreens, TheHistorySaysOnceThatItsPeriodCannotBeReadAndAFailedArchiveChangesNothing)
{
    FixedTime time;
    UiFixture ui;
    Seed seed{ui.database};
    const qint64 material = seed.material("Control N");
    const qint64 lot = seed.lot(material, "L1");
    seed.analyte(material, "Glu");
    HistoryPage page;
    page.resize(1100, 800);
    page.show();
    // The material list arrives after show, so the test waits for it before choosing the first
    // material.
    ASSERT_TRUE(waitUntil([&] { return !page.state().materials.empty(); }));
    runSync(page.state().onMaterial(page.state().materials.front()));
    // The material's reload must settle first, so the preset changes below start from a loaded
    // page and not one still reading.
    ASSERT_TRUE(waitUntil([&] { return !page.state().loading; }));

    {
        // The hold lasts only for this block. After the block ends, the same period reads succeed
        // again.
        OtherProgramHolds other(ui.database);
        // A new period reads the results again, and that reading meets the hold.
        page.state().setPreset(RangePreset::all);
        EXPECT_EQ(failureShown(&page), QStringLiteral("نتایج این دوره خوانده نشد: ") + kInUseReason);
        // After the failure the state stays loading, yet the panel below replaces the spinning
        // ring.
        EXPECT_TRUE(page.state().loading);
        // Said where the results would be, instead of a ring that spins on.
        ASSERT_TRUE(waitUntil([&] { return page.biochemReadFailure()->isVisible(); }));
        EXPECT_EQ(withoutDirectionMarks(page.biochemReadFailure()->message()),
                  QStringLiteral("نتایج این دوره خوانده نشد: ") + kInUseReason);
        EXPECT_FALSE(shows(&page, QStringLiteral("loadingRing")));
        // The same reading failing again is not told again.
        SnackBar::show(&page, QStringLiteral("-"));
        // Another period while the hold still stands: the same failing reading is repeated.
        page.state().setPreset(RangePreset::last3);
        // A fixed wait rather than waitUntil, because the expectation is that nothing changes.
        QTest::qWait(200);
        EXPECT_EQ(SnackBar::current(&page)->message(), QStringLiteral("-"));
        EXPECT_TRUE(page.state().loading);
    }
    // Once the hold has ended, a new period reads successfully and the in-place failure panel
    // hides again.
    page.state().setPreset(RangePreset::last6);
    ASSERT_TRUE(waitUntil([&] { return !page.state().loading; }));
    EXPECT_FALSE(page.biochemReadFailure()->isVisible());

    // From here the file refuses writes, so the expected message ends with kReadOnlyReason rather
    // than kInUseReason.
    refuseWrites(ui.database);
    // The task is created before the dialog is looked for and is run to completion only after the
    // button is pressed, so the confirmation is answered while the task waits on it.
    QCoro::Task<> archiving = page.state().archiveLot();
    QDialog *ask = openDialog(&page, QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(pressButton(ask, QStringLiteral("آرشیو")));
    runSync(std::move(archiving));
    EXPECT_EQ(failureShown(&page), QStringLiteral("لات «L1» آرشیو نشد: ") + kReadOnlyReason);
    // The row's status is still active in the database: the refused write stored nothing.
    EXPECT_EQ(seed.query(QStringLiteral("SELECT status FROM control_lots WHERE id = ?"), {lot})[0].value("status"),
              QVariant(QStringLiteral("active")));
    // The selection is kept on the same lot. It is neither cleared nor moved to another lot.
    ASSERT_TRUE(page.state().lot);
    EXPECT_EQ(page.state().lot->id, lot);
}

TEST(ReviewScreens, EachHistoryTabSaysWhatItCouldNotReadAndReadsItAgainOnItsOwnButton)
{
    FixedTime time;
    UiFixture ui;
    Seed seed{ui.database};
    seed.material("Control N");
    // Owned outside the block, so the page outlives the hold and can read again once the hold is
    // gone.
    std::unique_ptr<HistoryPage> opened;
    {
        OtherProgramHolds other(ui.database);
        // Created and shown under the hold, so the very first reading of the material list fails.
        opened = std::make_unique<HistoryPage>();
        opened->resize(1100, 800);
        opened->show();
        HistoryPage &page = *opened;
        // The biochem panel appears without any tab being chosen, so it is the tab shown first.
        ASSERT_TRUE(waitUntil([&] { return page.biochemReadFailure()->isVisible(); }));
        EXPECT_EQ(withoutDirectionMarks(page.biochemReadFailure()->message()),
                  QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد: ") + kInUseReason);
        // No prompt to choose from lists that could not be read.
        EXPECT_FALSE(shows(&page, QStringLiteral("selectPrompt")));
        // Switching to the hema tab reads its worksheet list, which also fails under the hold.
        page.state().setTab(QStringLiteral("hema"));
        ASSERT_TRUE(waitUntil([&] { return page.hemaReadFailure()->isVisible(); }));
        EXPECT_EQ(withoutDirectionMarks(page.hemaReadFailure()->message()),
                  QStringLiteral("فهرست برگه\u200cهای هماتولوژی خوانده نشد: ") + kInUseReason);
        // A list that could not be read is not told as empty.
        EXPECT_FALSE(shows(&page, QStringLiteral("hemaEmpty")));
    }
    HistoryPage &page = *opened;
    // The hold has ended. No worksheets are seeded, so a successful re-read through this button
    // shows the empty notice in place of the failure panel.
    QTest::mouseClick(page.hemaReadFailure()->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shows(&page, QStringLiteral("hemaEmpty")); }));
    EXPECT_FALSE(page.hemaReadFailure()->isVisible());
    // The materials list is still empty: retrying the hema tab did not re-read the biochem list.
    EXPECT_TRUE(page.state().materials.empty()); // each tab reads again by its own button

    page.state().setTab(QStringLiteral("biochem"));
    // The biochem panel's own button reads the materials again. The box then fills with the one
    // seeded material.
    QTest::mouseClick(page.biochemReadFailure()->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.materialBox()->count() == 1; }));
    EXPECT_FALSE(page.biochemReadFailure()->isVisible());
}
