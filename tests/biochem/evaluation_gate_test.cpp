/*
 * Tests EvaluationGate, which lets one evaluation at a time hold a given lot and analyte pair and
 * makes later callers wait in arrival order. The work helper takes a lease, logs its name with
 * "+", holds the pair for a set time, then logs its name with "-", so any overlap would show in
 * the log. The tests check that one pair runs one holder at a time, that other pairs do not wait,
 * and that a moved lease frees the pair only once.
 */
#include "features/biochemistry/evaluation_gate.h"
#include "support/run_sync.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace qc;
using qc::test::runSync;

namespace {

// Holds the pair for a while and notes when it starts and ends, so overlaps show.
QCoro::Task<> work(EvaluationGate &gate, qint64 lot, qint64 analyte, int ms, std::vector<QString> &log,
                   QString name)
{
    // The lease lives until the coroutine ends, so the pair stays held through the timer and is
    // freed only after the "-" entry.
    EvaluationGate::Lease lease = co_await gate.acquire(lot, analyte);
    log.push_back(name + QStringLiteral("+"));
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
    log.push_back(name + QStringLiteral("-"));
}

QCoro::Task<> all(std::vector<QCoro::Task<>> tasks)
{
    // Awaiting in list order only waits for each task to finish, because the tasks already began
    // when they were created.
    for (auto &t : tasks)
        co_await std::move(t);
}

} // namespace

TEST(EvaluationGate, OnePairRunsOneAtATimeInArrivalOrder)
{
    EvaluationGate gate;
    std::vector<QString> log;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(work(gate, 1, 7, 30, log, QStringLiteral("a")));
    tasks.push_back(work(gate, 1, 7, 5, log, QStringLiteral("b")));
    tasks.push_back(work(gate, 1, 7, 5, log, QStringLiteral("c")));
    // Before any event loop runs, a already holds the pair and b and c wait behind it.
    EXPECT_TRUE(gate.isBusy(1, 7));
    EXPECT_EQ(gate.waiting(1, 7), 2);
    runSync(all(std::move(tasks)));
    // a holds for 30 ms and b and c for 5 ms each, so this order shows they queued by arrival, not
    // by length.
    const std::vector<QString> expected{"a+", "a-", "b+", "b-", "c+", "c-"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(gate.isBusy(1, 7));
}

TEST(EvaluationGate, OtherPairsDoNotWait)
{
    EvaluationGate gate;
    std::vector<QString> log;
    std::vector<QCoro::Task<>> tasks;
    // a holds for 40 ms, longer than b and c together, so both start and end inside a's hold.
    tasks.push_back(work(gate, 1, 7, 40, log, QStringLiteral("a")));
    tasks.push_back(work(gate, 1, 8, 5, log, QStringLiteral("b")));
    tasks.push_back(work(gate, 2, 7, 5, log, QStringLiteral("c")));
    runSync(all(std::move(tasks)));
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log.front(), QStringLiteral("a+"));
    EXPECT_EQ(log.back(), QStringLiteral("a-"));
}

TEST(EvaluationGate, AReleasedOrMovedLeaseFreesThePairOnce)
{
    EvaluationGate gate;
    EvaluationGate::Lease first = runSync(gate.acquire(3, 4));
    EXPECT_TRUE(first.holds());
    EvaluationGate::Lease moved = std::move(first);
    EXPECT_FALSE(first.holds());
    EXPECT_TRUE(gate.isBusy(3, 4));
    first.release(); // a moved-from lease frees nothing
    EXPECT_TRUE(gate.isBusy(3, 4));
    moved.release();
    EXPECT_FALSE(gate.isBusy(3, 4));
    EvaluationGate::Lease again = runSync(gate.acquire(3, 4));
    EXPECT_TRUE(again.holds());
}
