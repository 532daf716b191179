/*
 * Checks how failures become the reason a user reads. SQLite codes map to fixed reasons, with
 * extended codes reading like their primary code, and other errors keep their own text. Real
 * writes against a held file or a read-only file give the in-use or read-only reason. showFailure
 * and startDetached put the message over a widget in the error colour, and FailureOnce shows a run
 * of failures once until a success resets it.
 */
#include "core/database/app_database.h"
#include "core/database/sqlite.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/widget_pieces.h"
#include "support/failing_file.h"
#include "support/ui_fixture.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QWidget>

#include <stdexcept>

using namespace qc;
using namespace qc::test;

namespace {

// Expected reasons for SQLITE_FULL and for the damaged-file codes SQLITE_CORRUPT and
// SQLITE_NOTADB, and the opening sentence of any unmapped SQLite failure.
const QString kFull = QStringLiteral("دیسک پر است");
const QString kDamaged = QStringLiteral("پرونده\u200cی پایگاه داده آسیب دیده است");
const QString kGeneral = QStringLiteral("خطایی در پایگاه داده رخ داد");

struct CodeCase {
    int code;
    QString reason;
};

} // namespace

TEST(FailureReason, SaysInPlainWordsWhySqliteFailedFromItsExtendedCode)
{
    // Each extended code must give the same reason as its primary code; SQLITE_CANTOPEN is grouped
    // with the read-only reason.
    const CodeCase cases[] = {
        {SQLITE_BUSY, kInUseReason},
        {SQLITE_BUSY_SNAPSHOT, kInUseReason},
        {SQLITE_LOCKED, kInUseReason},
        {SQLITE_LOCKED_SHAREDCACHE, kInUseReason},
        {SQLITE_READONLY, kReadOnlyReason},
        {SQLITE_READONLY_DBMOVED, kReadOnlyReason},
        {SQLITE_CANTOPEN, kReadOnlyReason},
        {SQLITE_FULL, kFull},
        {SQLITE_CORRUPT, kDamaged},
        {SQLITE_NOTADB, kDamaged},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.code);
        // The bare code and an SqliteError carrying it must give the same reason.
        EXPECT_EQ(sqliteFailureReason(c.code), c.reason);
        // The library's English message is not what the user reads.
        EXPECT_EQ(failureReason(sqlite::SqliteError(c.code, QStringLiteral("database is locked"))), c.reason);
    }
}

TEST(FailureReason, AnyOtherSqliteFailureIsAPersianSentenceOtherErrorsKeepTheirOwnText)
{
    // Another SQLite failure keeps the library's words after a sentence of its own, for whoever
    // is asked for help.
    const QString io = failureReason(sqlite::SqliteError(SQLITE_IOERR_WRITE, QStringLiteral("disk I/O error")));
    EXPECT_TRUE(io.startsWith(kGeneral)) << io.toStdString();
    // The English text may sit inside direction marks within the right-to-left sentence, so they
    // are stripped before searching.
    EXPECT_TRUE(withoutDirectionMarks(io).contains(QStringLiteral("disk I/O error")));
    // A constraint failure is not in the mapped set, so it too falls to the general sentence.
    const QString trigger = failureReason(sqlite::SqliteError(SQLITE_CONSTRAINT_TRIGGER, QStringLiteral("refused")));
    EXPECT_TRUE(trigger.startsWith(kGeneral)) << trigger.toStdString();

    // The program's own errors, and those of the PDF writer or the print service, say what
    // failed in their own words.
    EXPECT_EQ(failureReason(DatabaseStateError()), DatabaseStateError::text());
    EXPECT_EQ(failureReason(std::runtime_error("font missing")), QStringLiteral("font missing"));

    // Nothing known about it.
    EXPECT_EQ(failureReason(std::runtime_error("")), QStringLiteral("خطای ناشناخته"));
    EXPECT_EQ(failureReason(std::make_exception_ptr(42)), QStringLiteral("خطای ناشناخته"));
    EXPECT_EQ(failureReason(std::exception_ptr()), QStringLiteral("خطای ناشناخته"));
}

TEST(FailureReason, ARealWriteOnAFileAnotherProgramHoldsReadsAsInUse)
{
    UiFixture f;
    std::exception_ptr caught;
    {
        // The hold lives only in this block, so it is released before writes are refused below.
        OtherProgramHolds other(f.database);
        try {
            runSync(f.db().setSetting(QStringLiteral("lab_name"), QStringLiteral("X")));
        } catch (...) {
            caught = std::current_exception();
        }
    }
    ASSERT_TRUE(caught);
    EXPECT_EQ(failureText(QStringLiteral("نام آزمایشگاه ذخیره نشد"), caught),
              QStringLiteral("نام آزمایشگاه ذخیره نشد: ") + kInUseReason);

    refuseWrites(f.database);
    // Cleared so the next assertion cannot pass on the exception left from the first write.
    caught = nullptr;
    try {
        runSync(f.db().setSetting(QStringLiteral("lab_name"), QStringLiteral("X")));
    } catch (...) {
        caught = std::current_exception();
    }
    ASSERT_TRUE(caught);
    EXPECT_EQ(failureReason(caught), kReadOnlyReason);
}

TEST(ShowFailure, ShowsWhatWasNotDoneInTheErrorColourAndOnlyOnceForARepeatedRead)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    const std::exception_ptr busy = std::make_exception_ptr(sqlite::SqliteError(SQLITE_BUSY, "database is locked"));
    showFailure(&window, QStringLiteral("لات حذف نشد"), busy);
    ASSERT_TRUE(SnackBar::current(&window));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("لات حذف نشد: ") + kInUseReason);
    EXPECT_EQ(SnackBar::current(&window)->color(), colors::error);

    // The first failure in a run is shown; later ones stay silent until succeeded() is called.
    FailureOnce once;
    once.failed(&window, QStringLiteral("نتایج خوانده نشد"), busy);
    EXPECT_TRUE(SnackBar::current(&window)->message().startsWith(QStringLiteral("نتایج خوانده نشد")));
    // A different message is put up so that a repeated failure, if it were shown, would visibly
    // replace it.
    SnackBar::show(&window, QStringLiteral("other"));
    once.failed(&window, QStringLiteral("نتایج خوانده نشد"), busy);
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("other")) << "a second failure in a row is not told again";
    once.succeeded();
    once.failed(&window, QStringLiteral("نتایج خوانده نشد"), busy);
    EXPECT_TRUE(SnackBar::current(&window)->message().startsWith(QStringLiteral("نتایج خوانده نشد")));
}

TEST(ShowFailure, ATaskStartedWithoutWaitingTellsItsFailureOverItsScreen)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The throw comes before co_return, which is only there to make the lambda a coroutine, so the
    // task fails as soon as it runs.
    auto failing = []() -> QCoro::Task<> {
        throw sqlite::SqliteError(SQLITE_READONLY, QStringLiteral("attempt to write a readonly database"));
        co_return;
    };
    // startDetached does not wait for the task, so its failure shows later and is polled for.
    startDetached(&window, QStringLiteral("برگه ذخیره نشد"), failing());
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(&window) != nullptr; }));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("برگه ذخیره نشد: ") + kReadOnlyReason);
    EXPECT_EQ(SnackBar::current(&window)->color(), colors::error);
}
