// Every screen that opens on a file another program holds says so once: its reads all fail for
// the one reason, and the first message is not replaced by the lesser ones that follow it.
#include "app/module_pages.h"
#include "features/hematology/worksheet_tab.h"
#include "support/biochem_fixture.h"
#include "support/failing_file.h"

#include <gtest/gtest.h>

#include <QWidget>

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
