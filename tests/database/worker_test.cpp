#include "core/database/app_database.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qc;
using qc::test::runSync;

namespace {
struct LabError : std::runtime_error {
    explicit LabError(int c) : std::runtime_error("lab"), code(c) {}
    int code;
};

QCoro::Task<int> awaitThrowingJob(AppDatabase &db)
{
    QFuture<int> job = db.run([](sqlite::Connection &) -> int { throw LabError(42); });
    const int v = co_await job;
    co_return v;
}
} // namespace

TEST(DatabaseWorker, JobsRunOneAtATimeInTheOrderTheyWereMade)
{
    test::TempDatabase t;
    std::vector<int> seen;
    std::vector<QFuture<void>> futures;
    for (int i = 0; i < 200; ++i)
        futures.push_back(t.db().run([&seen, i](sqlite::Connection &) { seen.push_back(i); }));
    runSync(futures.back());
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(DatabaseWorker, AnExceptionKeepsItsTypeUpToTheAwaitingCoroutine)
{
    test::TempDatabase t;
    try {
        runSync(awaitThrowingJob(t.db()));
        FAIL();
    } catch (const LabError &e) {
        EXPECT_EQ(e.code, 42);
    }
    try {
        t.sync([](sqlite::Connection &c) { c.execute("INSERT INTO no_such_table VALUES(1)"); });
        FAIL();
    } catch (const sqlite::SqliteError &e) {
        EXPECT_EQ(e.primaryCode(), 1); // SQLITE_ERROR
        EXPECT_NE(e.message().indexOf("no_such_table"), -1);
    }
}

TEST(DatabaseWorker, AJobThatThrowsInsideATransactionLeavesNoTransactionOpen)
{
    test::TempDatabase t;
    EXPECT_THROW(t.sync([](sqlite::Connection &c) {
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        c.execute("INSERT INTO settings(key, value) VALUES('half', 'done')");
        throw LabError(1);
    }),
                 LabError);
    t.sync([](sqlite::Connection &c) {
        EXPECT_FALSE(c.inTransaction());
        EXPECT_TRUE(c.query("SELECT * FROM settings WHERE key = 'half'").empty());
    });
}

TEST(SqliteRows, EachColumnKeepsItsStorageClass)
{
    test::TempDatabase t;
    t.sync([](sqlite::Connection &c) {
        const auto rows = c.query("SELECT ? AS i, ? AS r, ? AS t, ? AS n, 5.0 AS whole", {qint64(7), 2.5, QStringLiteral("x"), QVariant()});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value("i").typeId(), QMetaType::LongLong);
        EXPECT_EQ(rows[0].value("r").typeId(), QMetaType::Double);
        EXPECT_EQ(rows[0].value("t").typeId(), QMetaType::QString);
        EXPECT_FALSE(rows[0].value("n").isValid());
        EXPECT_EQ(rows[0].value("whole").typeId(), QMetaType::Double);
    });
    EXPECT_THROW(t.sync([](sqlite::Connection &c) { c.query("SELECT ?", {}); }), sqlite::SqliteError);
}
