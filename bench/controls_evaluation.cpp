// Cost of reading, evaluating and adding to a stored series, on a real database file, each
// beside its bare reference measured in the same run:
//   a bare INSERT committed with the program's journal mode and synchronous level;
//   a bare sqlite3_step loop reading the same columns (and, for the evaluation, the same rules).
//   bench_controls_evaluation [--benchmark_filter=...]
// Each series is stored once with its profile, verdicts and violations written back; added
// results are taken away again (outside the timing) so the length stays put.

#include "core/database/cascade_delete.h"
#include "core/database/installation.h"
#include "features/biochemistry/biochem_service.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <random>

using namespace qc;
using qc::test::runSync;

namespace {

// The resident memory of this process, in bytes.
double residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 : 0;
}

struct Series {
    test::TempDatabase tdb;
    ControlsRepository repo{tdb.db()};
    BiochemService svc{repo};
    ControlLot lot;
    Analyte analyte;
    qint64 length = 0;
    qint64 spareAnalyte = 0; // the reference inserts go here, away from the series

    explicit Series(int n) : length(n)
    {
        const qint64 material = runSync(repo.createMaterial(QStringLiteral("Bench"), std::nullopt, std::nullopt));
        const qint64 lotId = runSync(repo.createLot(material, QStringLiteral("B-1"), qint64(0)));
        const qint64 analyteId = runSync(repo.createAnalyte(material, QStringLiteral("Glucose"), 5.0));
        spareAnalyte = runSync(repo.createAnalyte(material, QStringLiteral("Spare"), 5.0));
        tdb.sync([=](sqlite::Connection &c) {
            sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
            std::mt19937_64 gen(42);
            std::normal_distribution<double> value(100.0, 2.0);
            std::bernoulli_distribution excluded(0.02);
            sqlite::Statement insert(c, QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, "
                                                       "is_rejected, recorded_by) VALUES(?, ?, ?, ?, ?, ?)"));
            const qint64 start = 1'600'000'000'000;
            for (int i = 0; i < n; ++i) {
                insert.reset();
                insert.bindAll({lotId, analyteId, value(gen), start + qint64(i) * 3'600'000, excluded(gen) ? 1 : 0,
                                QStringLiteral("Bench")});
                insert.step();
            }
            tx.commit();
        });
        lot = *runSync(repo.lotById(lotId));
        for (const Analyte &a : runSync(repo.analytes(material)))
            if (a.id == analyteId)
                analyte = a;
        runSync(svc.evaluate(lot, analyte, true));
    }
    qint64 totalChanges() { return tdb.sync([](sqlite::Connection &c) { return c.totalChanges(); }); }
};

Series &series(int length)
{
    static std::map<int, std::unique_ptr<Series>> made;
    auto &slot = made[length];
    if (!slot)
        slot = std::make_unique<Series>(length);
    return *slot;
}

// ---- adding one result -------------------------------------------------------------

// Reference: one bare INSERT of a result row, committed on its own.
void BM_BareCommittedInsert(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    for (auto _ : state) {
        s.tdb.sync([&](sqlite::Connection &c) {
            c.execute(QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, is_rejected, recorded_by) "
                                     "VALUES(?, ?, ?, ?, 0, 'Bench')"),
                      {s.lot.id, s.spareAnalyte, 100.0, qint64(1)});
        });
    }
    s.tdb.sync([&](sqlite::Connection &c) {
        c.execute(QStringLiteral("DELETE FROM entries WHERE analyte_id = ?"), {s.spareAnalyte});
    });
}

// As the panel adds: the series it shows is handed in and extended, and the series the add gives
// is the one shown for the next add. (Deleting the result again after each add would change the
// file under the shown series, and every add would then read the whole series again.)
void BM_AddEntryAndEvaluate(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    AnalyteQc shown = runSync(s.svc.evaluate(s.lot, s.analyte, false));
    double value = 99.0;
    for (auto _ : state) {
        shown = runSync(s.svc.addEntryAndEvaluate(s.lot, s.analyte, value, QStringLiteral("Bench add"), false,
                                                  std::nullopt, std::move(shown)));
        value = value > 101.0 ? 99.0 : value + 0.3;
    }
    // After the timed loop: the series gets its length back for the next benchmark.
    s.tdb.sync([&](sqlite::Connection &c) {
        sqlite::deleteCascading(c, QStringLiteral("entries"), QStringLiteral("analyte_id = ? AND recorded_by = 'Bench add'"),
                                {s.analyte.id});
    });
}

// Without the caller's series: the whole series is evaluated inside the add, and what differs stored.
void BM_AddEntryAndEvaluateReadingAgain(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    double value = 99.0;
    for (auto _ : state) {
        AnalyteQc qc = runSync(s.svc.addEntryAndEvaluate(s.lot, s.analyte, value, QStringLiteral("Bench"), false));
        state.PauseTiming();
        runSync(s.repo.deleteEntry(qc.points.constLast().entry.id));
        value = value > 101.0 ? 99.0 : value + 0.3;
        state.ResumeTiming();
    }
}

// ---- evaluating without storing -------------------------------------------------------

void BM_EvaluateStoringOff(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    for (auto _ : state) {
        AnalyteQc qc = runSync(s.svc.evaluate(s.lot, s.analyte, false));
        benchmark::DoNotOptimize(qc);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reference: a bare step loop over the same columns, then the same rule checks of every result.
void BM_BareReadAndRules(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    for (auto _ : state) {
        const int hits = s.tdb.sync([&](sqlite::Connection &c) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c.handle(),
                               "SELECT * FROM entries WHERE lot_id = ? AND analyte_id = ? ORDER BY entered_at, id", -1,
                               &st, nullptr);
            sqlite3_bind_int64(st, 1, s.lot.id);
            sqlite3_bind_int64(st, 2, s.analyte.id);
            QList<QcPoint> series;
            int found = 0;
            double sum = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                const qint64 id = sqlite3_column_int64(st, 0);
                const double v = sqlite3_column_double(st, 3);
                const qint64 at = sqlite3_column_int64(st, 4);
                const bool rejected = sqlite3_column_int64(st, 8) == 1;
                const unsigned char *verdict = sqlite3_column_text(st, 9);
                const unsigned char *by = sqlite3_column_text(st, 10);
                const unsigned char *action = sqlite3_column_text(st, 11);
                sum += double(id + at) + (verdict ? 1 : 0) + (by ? 1 : 0) + (action ? 1 : 0);
                series.append(QcPoint{(v - 100.0) / 2.0});
                found += int(Westgard::evaluate(series).hits.size());
                if (rejected)
                    series.removeLast();
            }
            sqlite3_finalize(st);
            benchmark::DoNotOptimize(sum);
            return found;
        });
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Opening the panel evaluates with storing on: an unchanged series writes no row.
void BM_EvaluateStoringOnUnchanged(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    const qint64 before = s.totalChanges();
    for (auto _ : state) {
        AnalyteQc qc = runSync(s.svc.evaluate(s.lot, s.analyte, true));
        benchmark::DoNotOptimize(qc);
    }
    state.counters["rows_written"] = double(s.totalChanges() - before);
}

// ---- the flags of a lot -------------------------------------------------------------------

void BM_LotAnalyteStatus(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    // Violations of other results too, as a laboratory's file holds them.
    for (auto _ : state) {
        auto status = runSync(s.repo.lotAnalyteStatus(s.lot.id));
        benchmark::DoNotOptimize(status);
    }
    state.counters["violations"] = double(s.tdb.sync([](sqlite::Connection &c) {
        return c.query(QStringLiteral("SELECT COUNT(*) FROM westgard_violations")).front().first().toLongLong();
    }));
}

// Reference: bare step loops over the same two reads (values, then the violations once each).
void BM_BareLotAnalyteStatus(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    for (auto _ : state) {
        const double sum = s.tdb.sync([&](sqlite::Connection &c) {
            double total = 0;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c.handle(), "SELECT analyte_id, value FROM entries WHERE lot_id = ? AND is_rejected = 0",
                               -1, &st, nullptr);
            sqlite3_bind_int64(st, 1, s.lot.id);
            while (sqlite3_step(st) == SQLITE_ROW)
                total += sqlite3_column_double(st, 1) + double(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            sqlite3_prepare_v2(c.handle(), "SELECT v.entry_id FROM westgard_violations v WHERE v.resolved = 0", -1, &st,
                               nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                total += double(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            return total;
        });
        benchmark::DoNotOptimize(sum);
    }
}

// ---- memory ------------------------------------------------------------------------------

void BM_MemoryReadAndEvaluated(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    double grown = 0;
    double total = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        AnalyteQc qc = runSync(s.svc.evaluate(s.lot, s.analyte, false));
        grown = residentBytes() - before;
        total = residentBytes();
        benchmark::DoNotOptimize(qc);
    }
    state.counters["MB_more"] = grown / 1e6;
    state.counters["MB_process"] = total / 1e6;
}

} // namespace

BENCHMARK(BM_BareCommittedInsert)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddEntryAndEvaluate)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddEntryAndEvaluateReadingAgain)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateStoringOff)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadAndRules)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateStoringOnUnchanged)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LotAnalyteStatus)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLotAnalyteStatus)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryReadAndEvaluated)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    installation::overrideForTesting(QStringLiteral("BeNcHsAlT"), QStringLiteral("bench-admin-pw"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
