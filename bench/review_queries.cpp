// Cost of the review screens' reads on a real database file of two years of work: 100,000
// results (40 lots, 200 analytes), 10,000 violations (1,000 open) and 3,000 corrective actions.
//   bench_review_queries [--benchmark_filter=...]
// The database work: the whole dashboard load (counts, newest violations, trend), a history
// reload of a pair with 5,000 results over "all", and the corrective-action load. The screen
// work: redrawing the corrective-action list of 1,000 open violations and the history list of
// 5,000 results once their data is there (offscreen).
// On a series database (bench/series_database.h: 10,000 to 1,000,000 results of one lot and
// analyte, about one in twenty with violations): the history's reload of a period beside the same
// rows read with bare statements, violations first; the corrective-action screen opened (its
// some 4,000 open violations at 100,000 results) beside its two statements.

#include "bench_main.h"
#include "series_database.h"
#include "app/qc_app.h"
#include "core/database/installation.h"
#include "core/registry/app_registry.h"
#include "core/utils/clock.h"
#include "core/widgets/growing_list.h"
#include "features/capa/capa_page.h"
#include "features/controls/controls_repository.h"
#include "features/dashboard/dashboard_repository.h"
#include "features/history/history_page.h"
#include "features/history/history_page_state.h"
#include "support/run_sync.h"
#include "support/temp_database.h"
#include "support/ui_fixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <random>

using namespace qc;
using qc::test::runSync;

namespace {

// Fixed "now" for the generated data. The two years end at it, and the clock is set to it so
// time-based reads see the same moment.
constexpr qint64 kNow = 1712737800000; // 2024-04-10 12:00 in Tehran
// 730 days in milliseconds, 63,072,000,000. Divided by kResults this spaces results 630,720 ms
// apart.
constexpr qint64 kTwoYears = 730LL * 24 * 3600 * 1000;
// 10 materials, each with 4 lots and 20 analytes, make 800 lot/analyte pairs.
constexpr int kMaterials = 10, kLotsPerMaterial = 4, kAnalytesPerMaterial = 20;
constexpr int kResults = 100'000, kBigPair = 5'000;
constexpr int kViolations = 10'000, kOpen = 1'000, kActions = 3'000;

// The shared database of the fixed-size benchmarks, filled once in one write transaction. It also
// remembers the pair that holds the long series.
struct Data {
    test::UiFixture ui;
    qint64 bigLot = 0, bigAnalyte = 0;

    Data()
    {
        clock::setNowForTesting(kNow);
        // One BEGIN IMMEDIATE transaction around all inserts, so the whole fill commits once
        // instead of once per row.
        ui.database.sync([this](sqlite::Connection &c) {
            sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
            std::mt19937_64 gen(7);
            std::normal_distribution<double> value(100.0, 3.0);
            std::vector<std::pair<qint64, qint64>> pairs;
            // Each material's lots expire 20 days apart, starting at kNow. For example, l = 3
            // expires 60 days after kNow.
            for (int m = 0; m < kMaterials; ++m) {
                c.execute(QStringLiteral("INSERT INTO control_materials(name, section, created_at) VALUES(?, 'biochem', ?)"),
                          {QStringLiteral("Material %1").arg(m), kNow - kTwoYears});
                const qint64 material = c.lastInsertRowId();
                std::vector<qint64> lots, analytes;
                for (int l = 0; l < kLotsPerMaterial; ++l) {
                    c.execute(QStringLiteral("INSERT INTO control_lots(material_id, lot_number, status, expire_date, "
                                             "created_at) VALUES(?, ?, 'active', ?, ?)"),
                              {material, QStringLiteral("L%1-%2").arg(m).arg(l), kNow + l * 86400000LL * 20, kNow - kTwoYears});
                    lots.push_back(c.lastInsertRowId());
                }
                for (int a = 0; a < kAnalytesPerMaterial; ++a) {
                    c.execute(QStringLiteral("INSERT INTO analytes(material_id, name, created_at) VALUES(?, ?, ?)"),
                              {material, QStringLiteral("A%1-%2").arg(m).arg(a), kNow - kTwoYears});
                    analytes.push_back(c.lastInsertRowId());
                }
                // Pairs are listed lot by lot within a material, so pairs.front() is the first lot
                // of the first material with its first analyte.
                for (qint64 l : lots)
                    for (qint64 a : analytes)
                        pairs.emplace_back(l, a);
            }
            bigLot = pairs.front().first;
            bigAnalyte = pairs.front().second;
            sqlite::Statement entry(c, QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, is_rejected, "
                                                      "verdict, recorded_by) VALUES(?, ?, ?, ?, ?, ?, 'Bench')"));
            std::vector<qint64> entryIds;
            entryIds.reserve(kResults);
            for (int i = 0; i < kResults; ++i) {
                // The first 5,000 results all go to pairs.front(). The rest go to pairs[1 + i %
                // 799], which never reaches index 0, so the big pair holds exactly kBigPair
                // results. For example, i = 5000 gives 5000 % 799 = 206, which is pairs[207].
                const auto &[lot, analyte] = i < kBigPair ? pairs.front() : pairs[1 + size_t(i) % (pairs.size() - 1)];
                const qint64 at = kNow - kTwoYears + qint64(i) * (kTwoYears / kResults);
                // Every 50th result is rejected, 2,000 in all. Results come in time order, one
                // step apart.
                entry.bindAll({lot, analyte, value(gen), at, i % 50 == 0 ? 1 : 0, QStringLiteral("accept")});
                entry.step();
                entry.reset();
                entryIds.push_back(c.lastInsertRowId());
            }
            // Copies the entry's entered_at as the violation's created_at, so each violation is
            // dated with its result.
            sqlite::Statement violation(c, QStringLiteral("INSERT INTO westgard_violations(entry_id, rule, verdict, "
                                                          "resolved, created_at) SELECT id, ?, ?, ?, entered_at FROM entries "
                                                          "WHERE id = ?"));
            std::vector<qint64> violationIds;
            for (int i = 0; i < kViolations; ++i) {
                // Violation i falls on entry 10 * i + 3, from entry 3 up to entry 99,993. Those
                // with i ≤ 499 land inside the big pair's first 5,000 entries, so that pair gets
                // 500 violations.
                const qint64 e = entryIds[size_t(i) * (kResults / kViolations) + 3];
                // Every third violation is a 1_3s reject, the rest 1_2s warnings. Only the last
                // kOpen, i ≥ 9,000, are left unresolved, which gives the 1,000 open ones
                // BM_CapaLoad checks.
                const bool reject = i % 3 == 0;
                violation.bindAll({reject ? QStringLiteral("1_3s") : QStringLiteral("1_2s"),
                                   reject ? QStringLiteral("reject") : QStringLiteral("warning"), i >= kViolations - kOpen ? 0 : 1, e});
                violation.step();
                violation.reset();
                violationIds.push_back(c.lastInsertRowId());
            }
            sqlite::Statement action(c, QStringLiteral("INSERT INTO corrective_actions(violation_id, cause, action, "
                                                       "verified_by, status, created_at) VALUES(?, 'cause', 'action', '', "
                                                       "'closed', ?)"));
            // Actions attach to the first 3,000 violations, all of them resolved, and are dated
            // 1,000,000 ms apart from the start of the two years.
            for (int i = 0; i < kActions; ++i) {
                action.bindAll({violationIds[size_t(i)], kNow - kTwoYears + qint64(i) * 1000000});
                action.step();
                action.reset();
            }
            tx.commit();
        });
    }
};

// Function-local static: the 100,000-row fill runs on first use only. Every fixed-size benchmark
// then shares it, and filtered runs that skip them never pay for it.
Data &data()
{
    static Data d;
    return d;
}

// One iteration is the three reads the dashboard makes, run one after another.
void BM_DashboardLoad(benchmark::State &state)
{
    DashboardRepository &repo = data().ui.registry.get<DashboardRepository>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(runSync(repo.load()));
        benchmark::DoNotOptimize(runSync(repo.recentViolations()));
        benchmark::DoNotOptimize(runSync(repo.monthlyCvTrend()));
    }
}

void BM_HistoryReloadAll(benchmark::State &state)
{
    ControlsRepository &repo = data().ui.registry.get<ControlsRepository>();
    const qint64 lot = data().bigLot, analyte = data().bigAnalyte;
    for (auto _ : state) {
        const std::vector<Entry> entries = runSync(repo.entries(lot, analyte));
        benchmark::DoNotOptimize(runSync(repo.violationsFor(lot, analyte)));
        // A series of another length means the data or the query differs from what the timing is
        // meant to measure, so the run is flagged rather than reported.
        if (entries.size() != size_t(kBigPair))
            state.SkipWithError("wrong series length");
    }
}

void BM_CapaLoad(benchmark::State &state)
{
    ControlsRepository &repo = data().ui.registry.get<ControlsRepository>();
    for (auto _ : state) {
        const sqlite::Rows open = runSync(repo.unresolvedViolations());
        benchmark::DoNotOptimize(runSync(repo.correctiveActions()));
        // The fill leaves exactly kOpen violations unresolved; any other count flags the run.
        if (open.size() != size_t(kOpen))
            state.SkipWithError("wrong open count");
    }
}

// From the data being there to the list drawn: the screen's redraw with the loaded rows.
void BM_CapaListShows(benchmark::State &state)
{
    // Called only so the shared database and fixture exist before the page is made.
    data();
    CapaPage page;
    page.resize(1280, 820);
    page.show();
    // The first load finishes before timing. Each iteration then re-emits changed with the same
    // rows and processes the rebuild, layout and painting that follow.
    test::waitUntil([&] { return !page.state().loading; });
    for (auto _ : state) {
        emit page.state().changed();
        QCoreApplication::processEvents();
    }
    state.counters["rows_made"] = page.openList()->built();
}

void BM_HistoryListShows(benchmark::State &state)
{
    data();
    HistoryPage page;
    page.resize(1280, 820);
    page.show();
    test::waitUntil([&] { return !page.state().materials.empty(); });
    // Selects the material whose first listed lot is bigLot, so the page's pair is the one with
    // 5,000 results.
    for (const ControlMaterial &m : page.state().materials)
        if (runSync(data().ui.registry.get<ControlsRepository>().lots(m.id)).front().id == data().bigLot)
            runSync(page.state().onMaterial(m));
    // Over "all" the range covers the whole two years. The wait below ends only once the reload
    // has delivered all kBigPair entries.
    page.state().setPreset(RangePreset::all);
    test::waitUntil([&] { return !page.state().loading && page.state().entries.size() == size_t(kBigPair); });
    for (auto _ : state) {
        emit page.state().changed();
        QCoreApplication::processEvents();
    }
    // The entry list may not exist, and then 0 rows are reported.
    state.counters["rows_made"] = page.entryList() ? page.entryList()->built() : 0;
}

// Indexed by the benchmark's first argument: 0 is last6, 1 is thisMonth.
constexpr RangePreset kPresets[] = {RangePreset::last6, RangePreset::thisMonth};

// The history's reload of the period: the results and the violations, under the pair's gate.
void BM_HistoryReload(benchmark::State &state)
{
    // The second argument is the database size. The page state is given the series' lot and
    // analyte directly, without going through the material choice.
    bench::SeriesDatabase &d = bench::seriesDatabase(int(state.range(1)));
    HistoryPageState history;
    history.lot = d.lot;
    history.analyte = d.analyte;
    history.preset = kPresets[state.range(0)];
    for (auto _ : state)
        runSync(history.reload());
    // Checked after the loop, so an empty period cannot pass as a fast reload.
    if (history.entries.empty() || history.violations.empty())
        state.SkipWithError("nothing in the period");
    state.counters["results"] = double(history.entries.size());
    state.counters["violations"] = double(history.violations.size());
}

// Reference: the same rows with bare statements, every column read, the violations first.
void BM_HistoryReloadBare(benchmark::State &state)
{
    bench::SeriesDatabase &d = bench::seriesDatabase(int(state.range(1)));
    // The period comes from the same range function as the page's, against the clock that
    // SeriesDatabase fixed at kSeriesNow.
    const auto [from, to] = HistoryPageState::range(kPresets[state.range(0)], clock::nowMs());
    const qint64 lot = d.lot.id, analyte = d.analyte.id;
    // Sums text byte lengths and integer values of every column, plus one per row. This forces
    // each cell to be fetched, and the total is kept from being optimised away.
    auto readAll = [](sqlite3_stmt *st) {
        qint64 cells = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0, n = sqlite3_column_count(st); i < n; ++i)
                if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                    cells += sqlite3_column_bytes(st, i);
                else
                    cells += sqlite3_column_int64(st, i);
            ++cells;
        }
        return cells;
    };
    for (auto _ : state) {
        // Both statements are prepared, run and finalised inside the timed region, on the
        // database's own connection, and waited for with runSync.
        const qint64 cells = runSync(d.db().run([&](sqlite::Connection &c) {
            sqlite3_stmt *entries = nullptr, *violations = nullptr;
            sqlite3_prepare_v2(c.handle(),
                               "SELECT * FROM entries WHERE lot_id = ?1 AND analyte_id = ?2 AND entered_at >= ?3 AND "
                               "entered_at <= ?4 ORDER BY entered_at, id",
                               -1, &entries, nullptr);
            // In SQLite, CROSS JOIN keeps the written table order, so violations are scanned as
            // the outer loop and entries are looked up by id.
            sqlite3_prepare_v2(c.handle(),
                               "SELECT v.*, e.entered_at, e.value FROM westgard_violations v CROSS JOIN entries e ON "
                               "e.id = v.entry_id WHERE e.lot_id = ?1 AND e.analyte_id = ?2 AND e.entered_at >= ?3 AND "
                               "e.entered_at <= ?4 ORDER BY v.created_at DESC",
                               -1, &violations, nullptr);
            // Both statements use the same numbered parameters ?1 to ?4, so one binding loop fills
            // them alike.
            for (sqlite3_stmt *st : {entries, violations}) {
                sqlite3_bind_int64(st, 1, lot);
                sqlite3_bind_int64(st, 2, analyte);
                sqlite3_bind_int64(st, 3, *from);
                sqlite3_bind_int64(st, 4, *to);
            }
            const qint64 n = readAll(entries) + readAll(violations);
            sqlite3_finalize(entries);
            sqlite3_finalize(violations);
            return n;
        }));
        benchmark::DoNotOptimize(cells);
    }
}

// Each size's benchmarks side by side: the series database of a size is made (or copied) once.
template <int Results>
void historyArgs(benchmark::internal::Benchmark *b)
{
    // Two runs per size: the last6 period, then thisMonth.
    b->Args({0, Results})->Args({1, Results});
}

// From the page made to its first view laid out and drawn, with the open violations of a
// series database of 100,000 results.
void BM_CapaScreenOpen(benchmark::State &state)
{
    // Builds or switches to the 100,000-result database before timing, so only the page's own work
    // is measured.
    bench::seriesDatabase(100'000);
    QImage image(1280, 820, QImage::Format_ARGB32_Premultiplied);
    qsizetype open = 0;
    for (auto _ : state) {
        auto page = std::make_unique<CapaPage>();
        page->resize(1280, 820);
        page->show();
        bench::settle([&] { return !page->state().loading; });
        // The list builds batches until the view is filled: let it finish.
        for (int built = -1; built != page->openList()->built();) {
            built = page->openList()->built();
            QCoreApplication::processEvents();
        }
        page->render(&image);
        open = qsizetype(page->state().open.size());
        // Destroying the page and processing the events that follow are kept out of the timing.
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["open"] = double(open);
}

// Reference: the screen's two statements on the same database.
void BM_CapaStatements(benchmark::State &state)
{
    // The same 100,000-result database as BM_CapaScreenOpen, so the two can be set side by side.
    ControlsRepository &repo = bench::seriesDatabase(100'000).registry().get<ControlsRepository>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(runSync(repo.unresolvedViolations()));
        benchmark::DoNotOptimize(runSync(repo.correctiveActions()));
    }
}

} // namespace

BENCHMARK(BM_DashboardLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryReloadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapaLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapaListShows)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryListShows)->Unit(benchmark::kMillisecond);
// Benchmarks run in registration order. Grouping them by size means seriesDatabase, which keeps
// one size at a time, switches only from 10,000 to 100,000 (shared with the two CAPA benchmarks)
// and then to 1,000,000.
BENCHMARK(BM_HistoryReload)->Apply(historyArgs<10'000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryReloadBare)->Apply(historyArgs<10'000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryReload)->Apply(historyArgs<100'000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryReloadBare)->Apply(historyArgs<100'000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapaScreenOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapaStatements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryReload)->Apply(historyArgs<1'000'000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryReloadBare)->Apply(historyArgs<1'000'000>)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // POSIX zone string for UTC+03:30, so calendar periods such as thisMonth fall the same on
    // every machine.
    qputenv("TZ", "<+0330>-3:30");
    return qc::bench::runWithApplication(argc, argv);
}
