/*
 * Tests AppDatabase's guard against use before init() and its settings store, driving each
 * coroutine to completion with runSync. TempDatabase supplies an initialised database whose seeded
 * settings include theme_mode. updateSetting must read and write within one job, so two updates
 * compose and a second raw connection cannot write between its read and its write.
 */
#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace qc;
using qc::test::runSync;

TEST(AppDatabaseState, EveryUseBeforeInitFailsWithTheStateError)
{
    // init() is never called, so every call below must fail with the not-initialised check.
    AppDatabase db(QStringLiteral("/nonexistent/never-opened.db"));
    EXPECT_THROW(db.db(), DatabaseStateError);
    try {
        // getSetting is a coroutine, so its error only surfaces when runSync drives it; that is
        // why the try block wraps runSync.
        runSync(db.getSetting(QStringLiteral("theme_mode")));
        FAIL() << "getSetting before init must fail";
    } catch (const DatabaseStateError &e) {
        // The message is compared exactly as UTF-8-decoded text, so any change to its wording
        // breaks this check.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("دیتابیس مقداردهی اولیه نشده است. init() را صدا بزنید."));
    }
    EXPECT_THROW(runSync(db.setSetting(QStringLiteral("k"), QStringLiteral("v"))), DatabaseStateError);
}

TEST(AppDatabaseSettings, ReadAndWrite)
{
    test::TempDatabase t;
    EXPECT_EQ(runSync(t.db().getSetting(QStringLiteral("theme_mode"))), QStringLiteral("light"));
    // An absent key yields std::nullopt, not an empty string.
    EXPECT_EQ(runSync(t.db().getSetting(QStringLiteral("missing"))), std::nullopt);
    runSync(t.db().setSetting(QStringLiteral("k"), QStringLiteral("one")));
    runSync(t.db().setSetting(QStringLiteral("k"), QStringLiteral("two")));
    EXPECT_EQ(runSync(t.db().getSetting(QStringLiteral("k"))), QStringLiteral("two"));
    // The table is counted directly because a second setSetting must replace the row for "k", not
    // add a second one.
    const auto count = t.sync([](sqlite::Connection &c) {
        return c.query(QStringLiteral("SELECT COUNT(*) AS n FROM settings WHERE key = 'k'")).front().value("n").toLongLong();
    });
    EXPECT_EQ(count, 1);
}

TEST(AppDatabaseSettings, UpdateReadsAndWritesInOneJob)
{
    test::TempDatabase t;
    // Two updates started together each see what the other wrote: nothing is lost.
    auto append = [](QString part) {
        return [part](std::optional<QString> old) { return old.value_or(QString()) + part; };
    };
    // Both tasks exist before either runs; the order of the runSync calls fixes the expected
    // result as "a" then "b".
    QCoro::Task<> first = t.db().updateSetting(QStringLiteral("list"), append(QStringLiteral("a")));
    QCoro::Task<> second = t.db().updateSetting(QStringLiteral("list"), append(QStringLiteral("b")));
    runSync(std::move(first));
    runSync(std::move(second));
    EXPECT_EQ(runSync(t.db().getSetting(QStringLiteral("list"))), QStringLiteral("ab"));
}

// Another program on the file cannot write the key between the update's read and its write: the
// write it tries then waits (here: fails at once) instead of being overwritten without trace.
TEST(AppDatabaseSettings, UpdateHoldsTheFileBetweenItsReadAndItsWrite)
{
    test::TempDatabase t;
    runSync(t.db().setSetting(QStringLiteral("memory"), QStringLiteral("a")));
    const QByteArray path = t.path().toUtf8();
    int otherWrite = SQLITE_OK;
    // The callback runs after the old value is read and before it is written. A raw sqlite3
    // connection opened here has no busy timeout, so a held lock makes its write return
    // SQLITE_BUSY at once.
    runSync(t.db().updateSetting(QStringLiteral("memory"), [&](std::optional<QString> old) {
        sqlite3 *other = nullptr;
        sqlite3_open(path.constData(), &other);
        otherWrite = sqlite3_exec(other, "INSERT OR REPLACE INTO settings(key, value) VALUES('memory', 'other')",
                                  nullptr, nullptr, nullptr);
        sqlite3_close(other);
        return old.value_or(QString()) + QStringLiteral("b");
    }));
    EXPECT_EQ(otherWrite, SQLITE_BUSY);
    // "ab" confirms that the other connection's value never landed.
    EXPECT_EQ(runSync(t.db().getSetting(QStringLiteral("memory"))), QStringLiteral("ab"));
}
