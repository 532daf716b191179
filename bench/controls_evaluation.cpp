// Cost of evaluating a stored series and of adding one result to it, on a real database file.
//   bench_controls_evaluation [--benchmark_filter=...]
// Each series is stored once with its automatic profile, verdicts and violations written back;
// adding a result is undone (outside the timing) after every iteration so the length stays put.

#include "core/database/installation.h"
#include "features/biochemistry/biochem_service.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

using namespace qc;
using qc::test::runSync;

namespace {

struct Series {
    test::TempDatabase tdb;
    ControlsRepository repo{tdb.db()};
    BiochemService svc{repo};
    ControlLot lot;
    Analyte analyte;

    explicit Series(int length)
    {
        const qint64 material = runSync(repo.createMaterial(QStringLiteral("Bench"), std::nullopt, std::nullopt));
        const qint64 lotId = runSync(repo.createLot(material, QStringLiteral("B-1"), qint64(0)));
        const qint64 analyteId = runSync(repo.createAnalyte(material, QStringLiteral("Glucose"), 5.0));
        tdb.sync([=](sqlite::Connection &c) {
            sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
            std::mt19937_64 gen(42);
            std::normal_distribution<double> value(100.0, 2.0);
            std::bernoulli_distribution excluded(0.02);
            sqlite::Statement insert(c, QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, "
                                                       "is_rejected, recorded_by) VALUES(?, ?, ?, ?, ?, ?)"));
            const qint64 start = 1'600'000'000'000;
            for (int i = 0; i < length; ++i) {
                insert.reset();
                insert.bindAll({lotId, analyteId, value(gen), start + qint64(i) * 3'600'000, excluded(gen) ? 1 : 0,
                                QStringLiteral("Bench")});
                insert.step();
            }
            tx.commit();
        });
        lot = *runSync(repo.lotById(lotId));
        analyte = runSync(repo.analytes(material)).front();
        runSync(svc.evaluate(lot, analyte, true));
    }
};

Series &series(int length)
{
    static std::map<int, std::unique_ptr<Series>> made;
    auto &slot = made[length];
    if (!slot)
        slot = std::make_unique<Series>(length);
    return *slot;
}

void BM_EvaluateStoringOff(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    for (auto _ : state) {
        AnalyteQc qc = runSync(s.svc.evaluate(s.lot, s.analyte, false));
        benchmark::DoNotOptimize(qc);
    }
    state.SetComplexityN(state.range(0));
}

void BM_AddEntryAndEvaluate(benchmark::State &state)
{
    Series &s = series(int(state.range(0)));
    double value = 97.0;
    for (auto _ : state) {
        AnalyteQc qc = runSync(s.svc.addEntryAndEvaluate(s.lot, s.analyte, value, QStringLiteral("Bench"), false));
        state.PauseTiming();
        runSync(s.repo.deleteEntry(qc.points.constLast().entry.id));
        value = value > 104.0 ? 97.0 : value + 0.7;
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_EvaluateStoringOff)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AddEntryAndEvaluate)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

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
