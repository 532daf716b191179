// Every screen that opens on a file another program holds says so once: its reads all fail for
// the one reason, and the first message is not replaced by the lesser ones that follow it. Where
// its content would be, it says what it could not read, with a button that reads again.
#include "app/module_pages.h"
#include "core/utils/text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/read_failure_panel.h"
#include "features/hematology/worksheet_tab.h"
#include "support/biochem_fixture.h"
#include "support/failing_file.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

using namespace qc;
using namespace qc::test;

namespace {

struct ScreenCase {
    const char *name;
    QWidget *(*build)();
    // What the one message says was not read.
    QString notRead;
};

QWidget *buildReplicateWorksheet() { return new ReplicateCbcTab; }

} // namespace

TEST(OpeningReads, AScreenOpenedOnAFileInUseSaysSoOnce)
{
    const ScreenCase cases[] = {
        {"dashboard", buildDashboardPage, QStringLiteral("آمار داشبورد خوانده نشد")},
        {"biochemistry", buildBiochemPage, QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد")},
        {"hematology", buildHematologyPage, QStringLiteral("فهرست برگه\u200cهای ذخیره\u200cشده خوانده نشد")},
        {"replicate worksheet", buildReplicateWorksheet, QStringLiteral("فهرست برگه\u200cهای ذخیره\u200cشده خوانده نشد")},
        {"validation", buildValidationPage, QStringLiteral("فهرست سوابق ذخیره\u200cشده خوانده نشد")},
        {"history", buildHistoryPage, QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد")},
        {"corrective actions", buildCapaPage, QStringLiteral("فهرست نقض\u200cهای باز خوانده نشد")},
        {"reports", buildReportsPage, QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد")},
        {"users", buildUsersPage, QStringLiteral("فهرست کاربران خوانده نشد")},
        {"settings", buildSettingsPage, QStringLiteral("نام آزمایشگاه خوانده نشد")},
    };
    for (const ScreenCase &c : cases) {
        SCOPED_TRACE(c.name);
        BiochemFixture f;
        f.signInAdmin();
        f.makeAnalyte(f.makeMaterial());
        FailuresTold told;
        std::unique_ptr<QWidget> screen;
        {
            OtherProgramHolds other(f.database);
            screen.reset(c.build());
            screen->resize(1280, 820);
            screen->show();
            ASSERT_TRUE(waitUntil([&] { return !told.messages.isEmpty(); }));
            // Time for the other reads of the screen to fail as well.
            waitUntil([] { return false; }, 400);
        }
        EXPECT_EQ(told.messages, QStringList{c.notRead + QStringLiteral(": ") + kInUseReason});
    }
}

namespace {

// The panels of within that show, each with its sentence.
QList<ReadFailurePanel *> shownPanels(QWidget *within)
{
    QList<ReadFailurePanel *> out;
    for (ReadFailurePanel *p : within->findChildren<ReadFailurePanel *>())
        if (p->isVisible())
            out << p;
    return out;
}

// A busy ring that shows outside every panel: a reading that spins on though it has failed.
bool ringSpins(QWidget *within)
{
    for (ProgressRing *ring : within->findChildren<ProgressRing *>()) {
        if (!ring->isVisible())
            continue;
        bool inPanel = false;
        for (QWidget *w = ring; w && w != within; w = w->parentWidget())
            inPanel = inPanel || qobject_cast<ReadFailurePanel *>(w);
        if (!inPanel)
            return true;
    }
    return false;
}

bool shows(QWidget *within, const QString &name)
{
    for (QWidget *w : within->findChildren<QWidget *>(name))
        if (w->isVisible())
            return true;
    return false;
}

bool boxFilled(QWidget *within)
{
    for (QComboBox *box : within->findChildren<QComboBox *>(QStringLiteral("materialBox")))
        if (box->count() > 0)
            return true;
    return false;
}

struct RecoveryCase {
    const char *name;
    QWidget *(*build)();
    QString notRead;
    // What the screen shows once it has read its file.
    std::function<bool(QWidget *)> content;
};

} // namespace

TEST(OpeningReads, AScreenThatCouldNotReadSaysWhatWhereItsContentWouldBeAndReadsAgainOnAPress)
{
    const RecoveryCase cases[] = {
        {"dashboard", buildDashboardPage, QStringLiteral("آمار داشبورد خوانده نشد"),
         [](QWidget *w) { return shows(w, QStringLiteral("dashboardBody")); }},
        {"biochemistry", buildBiochemPage, QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد"),
         [](QWidget *w) { return !w->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^material-"))).isEmpty(); }},
        {"hematology", buildHematologyPage, QStringLiteral("فهرست برگه\u200cهای ذخیره\u200cشده خوانده نشد"),
         [](QWidget *w) { return shows(w, QStringLiteral("historyEmpty")); }},
        {"replicate worksheet", buildReplicateWorksheet, QStringLiteral("فهرست برگه\u200cهای ذخیره\u200cشده خوانده نشد"),
         [](QWidget *w) { return shows(w, QStringLiteral("historyEmpty")); }},
        {"validation", buildValidationPage, QStringLiteral("فهرست سوابق ذخیره\u200cشده خوانده نشد"),
         [](QWidget *w) { return shows(w, QStringLiteral("noRecordsText")); }},
        {"history", buildHistoryPage, QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد"), boxFilled},
        {"corrective actions", buildCapaPage, QStringLiteral("فهرست نقض\u200cهای باز خوانده نشد"),
         [](QWidget *w) { return shows(w, QStringLiteral("openEmpty")); }},
        {"reports", buildReportsPage, QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد"), boxFilled},
        {"users", buildUsersPage, QStringLiteral("فهرست کاربران خوانده نشد"),
         [](QWidget *w) { return shows(w, QStringLiteral("userRow")); }},
        {"settings", buildSettingsPage, QStringLiteral("نام آزمایشگاه خوانده نشد"),
         [](QWidget *w) {
             auto *field = w->findChild<QLineEdit *>(QStringLiteral("labNameField"));
             return field && field->text() == QStringLiteral("Lab One");
         }},
    };
    for (const RecoveryCase &c : cases) {
        SCOPED_TRACE(c.name);
        BiochemFixture f;
        f.signInAdmin();
        f.makeAnalyte(f.makeMaterial());
        runSync(f.database.db().setSetting(QStringLiteral("lab_name"), QStringLiteral("Lab One")));
        std::unique_ptr<QWidget> screen;
        QPointer<ReadFailurePanel> panel;
        {
            OtherProgramHolds other(f.database);
            screen.reset(c.build());
            screen->resize(1280, 820);
            screen->show();
            ASSERT_TRUE(waitUntil([&] { return !shownPanels(screen.get()).isEmpty(); }));
            waitUntil([] { return false; }, 300);
            const QList<ReadFailurePanel *> panels = shownPanels(screen.get());
            ASSERT_EQ(panels.size(), 1);
            panel = panels.front();
            EXPECT_EQ(withoutDirectionMarks(panel->message()), c.notRead + QStringLiteral(": ") + kInUseReason);
            EXPECT_FALSE(ringSpins(screen.get()));
            EXPECT_FALSE(c.content(screen.get()));

            // Still held: the press reads again, fails again, and the panel stays to be pressed again.
            QTest::mouseClick(panel->button(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return panel && !panel->readingAgain(); }));
            EXPECT_TRUE(panel->isVisible());
            EXPECT_TRUE(panel->button()->isEnabled());
            EXPECT_FALSE(c.content(screen.get()));
        }
        // Free again: nothing comes by itself, the press brings the content and the panel goes.
        waitUntil([] { return false; }, 100);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        QTest::mouseClick(panel->button(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return c.content(screen.get()); }));
        EXPECT_TRUE(waitUntil([&] { return shownPanels(screen.get()).isEmpty(); }));
        EXPECT_FALSE(ringSpins(screen.get()));
    }
}
