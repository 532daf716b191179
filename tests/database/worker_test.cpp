#include "core/database/app_database.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <functional>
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
    DatabaseJob<int> job = db.run([](sqlite::Connection &) -> int { throw LabError(42); });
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
        futures.push_back(t.db().run([&seen, i](sqlite::Connection &) { seen.push_back(i); }).future());
    runSync(futures.back());
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);
}

// A job that has already ended when it is awaited still resumes after every earlier job's
// awaiting coroutine: otherwise an older read can land after a newer one.
TEST(DatabaseWorker, AwaitingCoroutinesResumeInTheOrderTheJobsWereSubmitted)
{
    test::TempDatabase t;
    std::vector<QString> resumed;
    auto await = [&resumed](DatabaseJob<int> job, QString who) -> QCoro::Task<> {
        const int v = co_await job;
        resumed.push_back(who + QString::number(v));
    };
    auto value = [](int v) { return [v](sqlite::Connection &) { return v; }; };

    // The older job ends while its coroutine waits on the queue.
    QCoro::Task<> older = await(t.db().run(value(1)), QStringLiteral("older"));
    // The newer one has ended before it is awaited: nothing of the queue was handled in between.
    DatabaseJob<int> quick = t.db().run(value(2));
    quick.future().waitForFinished();
    ASSERT_TRUE(quick.isFinished());
    QCoro::Task<> newer = await(quick, QStringLiteral("newer"));
    EXPECT_TRUE(resumed.empty()); // neither resumes inline

    runSync(t.db().run(value(3)));
    EXPECT_EQ(resumed, (std::vector<QString>{QStringLiteral("older1"), QStringLiteral("newer2")}));

    // A job refused before the database is open resumes the same way, with its error.
    AppDatabase closed;
    auto refused = [](AppDatabase &db, bool &threw) -> QCoro::Task<> {
        try {
            co_await db.run([](sqlite::Connection &) { return 0; });
        } catch (const DatabaseStateError &) {
            threw = true;
        }
    };
    bool threw = false;
    QCoro::Task<> refusal = refused(closed, threw);
    EXPECT_FALSE(threw);
    runSync(std::move(refusal));
    EXPECT_TRUE(threw);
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

// A job's result (a period's results can be hundreds of thousands of records) reaches the
// awaiting coroutine whole and is never copied on the way; a refused job still throws.
TEST(DatabaseWorker, AResultIsHandedOverWithoutACopy)
{
    struct Counted {
        std::vector<int> values;
        int *copies = nullptr;
        Counted() = default;
        Counted(std::vector<int> v, int *c) : values(std::move(v)), copies(c) {}
        Counted(const Counted &o) : values(o.values), copies(o.copies) { ++*copies; }
        Counted(Counted &&) noexcept = default;
        Counted &operator=(const Counted &o)
        {
            values = o.values;
            copies = o.copies;
            ++*copies;
            return *this;
        }
        Counted &operator=(Counted &&) noexcept = default;
    };
    test::TempDatabase t;
    int copies = 0;
    auto read = [&](std::vector<int> v) {
        DatabaseJob<Counted> job = t.db().run([&copies, v](sqlite::Connection &) { return Counted(v, &copies); });
        auto awaiting = [](DatabaseJob<Counted> j) -> QCoro::Task<Counted> { co_return co_await j; };
        return runSync(awaiting(std::move(job)));
    };
    for (const std::vector<int> &v : {std::vector<int>{}, std::vector<int>{1, 2, 3}, std::vector<int>(100000, 7)}) {
        const Counted got = read(v);
        EXPECT_EQ(got.values, v);
    }
    EXPECT_EQ(copies, 0);

    AppDatabase closed;
    auto refused = [](AppDatabase &db) -> QCoro::Task<Counted> {
        co_return co_await db.run([](sqlite::Connection &) { return Counted(); });
    };
    EXPECT_THROW(runSync(refused(closed)), DatabaseStateError);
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

// A job that ends with its transaction (or a savepoint) still open is a fault of that job: the
// worker rolls all of it back and the job fails, with TransactionLeftOpenError when it returned
// normally or with its own exception when it threw; the next job runs outside any transaction
// and nothing of the failed job's writes is in the file.
TEST(DatabaseWorker, AJobThatLeavesATransactionOpenFailsAndTheNextJobRunsOutsideIt)
{
    struct Case {
        const char *what;
        std::function<void(sqlite::Connection &)> job;
        bool throwsItsOwn;
    };
    const Case cases[] = {
        {"BEGIN without an end", [](sqlite::Connection &c) { c.execBatch("BEGIN IMMEDIATE"); }, false},
        {"a savepoint without a release", [](sqlite::Connection &c) { c.execBatch("SAVEPOINT kept"); }, false},
        {"BEGIN, then a throw", [](sqlite::Connection &c) {
             c.execBatch("BEGIN");
             c.execute("INSERT INTO settings(key, value) VALUES('left', 'open')");
             throw LabError(7);
         }, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        test::TempDatabase t;
        auto job = [&k](sqlite::Connection &c) {
            k.job(c);
            c.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('left', 'open')");
            return 1;
        };
        if (k.throwsItsOwn)
            EXPECT_THROW(t.sync(job), LabError);
        else
            EXPECT_THROW(t.sync(job), TransactionLeftOpenError);
        t.sync([](sqlite::Connection &c) {
            EXPECT_FALSE(c.inTransaction());
            c.execute("INSERT INTO settings(key, value) VALUES('next', 'job')");
        });
        sqlite::Connection reopened(t.path());
        EXPECT_TRUE(reopened.query("SELECT * FROM settings WHERE key = 'left'").empty());
        EXPECT_EQ(reopened.query("SELECT * FROM settings WHERE key = 'next'").size(), 1u);
    }
}
