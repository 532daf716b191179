// Deleting a lot of 100,000 results, 5,000 of them with a violation and 1,000 of those with a
// corrective action, beside a second lot of 100,000 results with as many violations:
//   bench_cascade_delete [--benchmark_filter=...]
// The program's deletion against the reference, the same DELETE with the child keys indexed
// (an index made only in the benchmark's own copy; the stored schema has none there). SQLite's
// plain cascade without those indexes scans every violation per result and is too slow to run.
//
// And deleting a few results (1 to 256) of a file of 150,000, every tenth with a violation and
// every fifth violation with a corrective action, each result deleted with two violations and
// two actions: the program's deletion against the plain DELETE (which scans the violations and
// the actions once per result). Where the two cross, a search index starts to pay.

#include "bench_main.h"
#include "core/database/cascade_delete.h"
#include "core/database/schema.h"
#include "core/database/sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace qc;

namespace {

constexpr int kResults = 100'000, kViolations = 5'000, kActions = 1'000;

// A fresh copy of the file, opened with its foreign keys enforced as the program opens it.
std::unique_ptr<sqlite::Connection> freshCopy(const QString &master, const QString &work)
{
    QFile::remove(work);
    QFile::copy(master, work);
    auto c = std::make_unique<sqlite::Connection>(work);
    c->execBatch(QStringLiteral("PRAGMA foreign_keys = ON"));
    return c;
}

struct LotFile {
    QTemporaryDir dir;
    QString master = dir.filePath(QStringLiteral("master.db"));
    QString work = dir.filePath(QStringLiteral("work.db"));

    LotFile()
    {
        sqlite::Connection c(master);
        Schema::createAll(c);
        sqlite::Transaction tx(c);
        c.execute(QStringLiteral("INSERT INTO control_materials(name, section, created_at) VALUES('M', 'biochem', 1)"));
        c.execute(QStringLiteral("INSERT INTO analytes(material_id, name, created_at) VALUES(1, 'Glucose', 1)"));
        for (int lot = 1; lot <= 2; ++lot) {
            c.execute(QStringLiteral("INSERT INTO control_lots(material_id, lot_number, created_at) VALUES(1, ?, 1)"),
                      {QStringLiteral("L%1").arg(lot)});
            sqlite::Statement entry(c, QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at) VALUES(?, 1, 100, ?)"));
            sqlite::Statement violation(c, QStringLiteral("INSERT INTO westgard_violations(entry_id, rule, verdict, created_at) "
                                                          "VALUES(?, '1_3s', 'reject', ?)"));
            sqlite::Statement action(c, QStringLiteral("INSERT INTO corrective_actions(violation_id, cause, action, created_at) "
                                                       "VALUES(?, 'c', 'a', 1)"));
            for (int i = 0; i < kResults; ++i) {
                entry.reset();
                entry.bindAll({lot, qint64(i)});
                entry.step();
                if (i % (kResults / kViolations) != 0)
                    continue;
                violation.reset();
                violation.bindAll({c.lastInsertRowId(), qint64(i)});
                violation.step();
                if (i % (kResults / kActions) != 0)
                    continue;
                action.reset();
                action.bindAll({c.lastInsertRowId()});
                action.step();
            }
        }
        tx.commit();
    }

    std::unique_ptr<sqlite::Connection> copy() { return freshCopy(master, work); }
};

LotFile &lotFile()
{
    static LotFile file;
    return file;
}

void BM_DeleteLot(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<sqlite::Connection> c = lotFile().copy();
        state.ResumeTiming();
        sqlite::deleteCascading(*c, QStringLiteral("control_lots"), QStringLiteral("id = ?"), {qint64(1)});
        state.PauseTiming();
        if (c->query(QStringLiteral("SELECT COUNT(*) AS n FROM westgard_violations")).front().value("n").toInt() != kViolations)
            state.SkipWithError("wrong rows left");
        c.reset();
        state.ResumeTiming();
    }
}

// Reference: the plain cascading DELETE with the child keys indexed.
void BM_DeleteLotIndexed(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<sqlite::Connection> c = lotFile().copy();
        c->execBatch(QStringLiteral("CREATE INDEX bench_violation_entry ON westgard_violations(entry_id);"
                                    "CREATE INDEX bench_action_violation ON corrective_actions(violation_id);"));
        state.ResumeTiming();
        c->execute(QStringLiteral("DELETE FROM control_lots WHERE id = ?"), {qint64(1)});
        state.PauseTiming();
        if (c->query(QStringLiteral("SELECT COUNT(*) AS n FROM westgard_violations")).front().value("n").toInt() != kViolations)
            state.SkipWithError("wrong rows left");
        c.reset();
        state.ResumeTiming();
    }
}

constexpr int kManyResults = 150'000;

struct ResultsFile {
    QTemporaryDir dir;
    QString master = dir.filePath(QStringLiteral("master.db"));
    QString work = dir.filePath(QStringLiteral("work.db"));

    ResultsFile()
    {
        sqlite::Connection c(master);
        Schema::createAll(c);
        sqlite::Transaction tx(c);
        c.execute(QStringLiteral("INSERT INTO control_materials(name, section, created_at) VALUES('M', 'biochem', 1)"));
        c.execute(QStringLiteral("INSERT INTO analytes(material_id, name, created_at) VALUES(1, 'Glucose', 1)"));
        c.execute(QStringLiteral("INSERT INTO control_lots(material_id, lot_number, created_at) VALUES(1, 'L', 1)"));
        sqlite::Statement entry(c, QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at) VALUES(1, 1, 100, ?)"));
        sqlite::Statement violation(c, QStringLiteral("INSERT INTO westgard_violations(entry_id, rule, verdict, created_at) "
                                                      "VALUES(?, '1_3s', 'reject', 1)"));
        sqlite::Statement action(c, QStringLiteral("INSERT INTO corrective_actions(violation_id, cause, action, created_at) "
                                                   "VALUES(?, 'c', 'a', 1)"));
        auto add = [](sqlite::Statement &st, const QVariantList &params) {
            st.reset();
            st.bindAll(params);
            st.step();
        };
        for (int i = 1; i <= kManyResults; ++i) {
            add(entry, {qint64(i)});
            // The first 256 results are the ones deleted: two violations, each with an action.
            const int violations = i <= 256 ? 2 : (i % 10 == 0 ? 1 : 0);
            for (int v = 0; v < violations; ++v) {
                add(violation, {qint64(i)});
                if (i <= 256 || i % 50 == 0)
                    add(action, {c.lastInsertRowId()});
            }
        }
        tx.commit();
    }

    std::unique_ptr<sqlite::Connection> copy() { return freshCopy(master, work); }
};

ResultsFile &resultsFile()
{
    static ResultsFile file;
    return file;
}

// Deletes the first state.range(0) results, one statement, on a fresh copy each time; the
// connection has deleted once before, as the program's has (what it learns of the schema is kept).
template <bool plain>
void deleteResults(benchmark::State &state)
{
    const qint64 count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<sqlite::Connection> c = resultsFile().copy();
        sqlite::deleteCascading(*c, QStringLiteral("entries"), QStringLiteral("id = ?"), {qint64(kManyResults)});
        state.ResumeTiming();
        if (plain)
            c->execute(QStringLiteral("DELETE FROM entries WHERE id <= ?"), {count});
        else
            sqlite::deleteCascading(*c, QStringLiteral("entries"), QStringLiteral("id <= ?"), {count});
        state.PauseTiming();
        if (c->query(QStringLiteral("SELECT COUNT(*) AS n FROM entries")).front().value("n").toLongLong() != kManyResults - 1 - count)
            state.SkipWithError("wrong rows left");
        c.reset();
        state.ResumeTiming();
    }
}

void BM_DeleteResults(benchmark::State &state) { deleteResults<false>(state); }
void BM_DeleteResultsPlain(benchmark::State &state) { deleteResults<true>(state); }

} // namespace

BENCHMARK(BM_DeleteResults)->RangeMultiplier(2)->Range(1, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteResultsPlain)->RangeMultiplier(2)->Range(1, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteLot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteLotIndexed)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return qc::bench::runWithApplication(argc, argv); }
