/*
 * Checks that every write by id, in the repository and in the evaluation service, fails with
 * RowGoneError when another connection has already deleted its target row. Each failure must leave
 * the database unchanged and no transaction open. Each case builds a fresh Scene through the
 * fixture's repository and deletes one row through a second connection with foreign keys on. It
 * then snapshots every table, runs the write synchronously and compares the snapshot again
 * afterwards. Rows from earlier cases stay in the database, but the snapshot is taken after the
 * deletion, so only the write under test could change it.
 */
#include "controls_fixture.h"

#include "core/database/row_gone.h"
#include "features/biochemistry/biochem_service.h"

#include <functional>

using namespace qc;
using qc::test::runSync;

namespace {

// One material with a lot and an analyte, a profile, five results and open violations on the
// last result: made anew for every case, beside the fixture's own rows, which stay.
struct Scene {
    qint64 material = 0;
    qint64 lot = 0;
    qint64 analyte = 0;
    // Overwritten by each added result, so it ends as the id of the last one, the 108.0 value,
    // which is the result that carries the open violations.
    qint64 entry = 0;
    // The lot and analyte records are read back after the results are added, because the service
    // calls in the cases take whole records rather than ids.
    ControlLot lotRow;
    Analyte analyteRow;
};

class GoneRowsTest : public qc::test::ControlsFixture {
public:
    using ControlsFixture::repo;
    Scene scene()
    {
        Scene s;
        s.material = runSync(repo.createMaterial(QStringLiteral("Control H"), std::nullopt, std::nullopt));
        s.lot = runSync(repo.createLot(s.material, QStringLiteral("LOT-H"), std::nullopt));
        s.analyte = runSync(repo.createAnalyte(s.material, QStringLiteral("Urea"), std::nullopt));
        runSync(repo.upsertProfile(s.lot, s.analyte, 100.0, 2.0, 2.0, 100.0, true));
        // Four values near the profile's 100.0, then 108.0 last. The evaluation below is expected
        // to flag only that final result, and the check after it guards this.
        for (double v : {100.0, 101.0, 99.0, 100.5, 108.0}) {
            tick();
            s.entry = runSync(repo.addEntry(s.lot, s.analyte, v, false, QStringLiteral("Sara")));
        }
        // The lot was created a few lines above, so dereferencing the optional from lotById is
        // expected to hold.
        s.lotRow = *runSync(repo.lotById(s.lot));
        // front() is the analyte created above, the only one this scene's material has.
        s.analyteRow = runSync(repo.analytes(s.material)).front();
        // Runs the evaluation so that rows in westgard_violations point at the last entry. The
        // entry cases then also have dependent rows in play when the entry is deleted elsewhere.
        runSync(svc.evaluate(s.lotRow, s.analyteRow, true));
        // Guards the scene itself: without unresolved violations on the entry, the entry cases
        // would not cover dependent rows.
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE entry_id = ? AND resolved = 0"),
                        {s.entry}),
                  0);
        return s;
    }

    // Another copy of the program deletes the row, its own foreign keys acting.
    void deleteElsewhere(const char *table, qint64 id)
    {
        // A separate connection to the same test database file, so the deletion happens outside
        // the fixture's own connection.
        sqlite::Connection other(tdb.path());
        other.execBatch(QStringLiteral("PRAGMA foreign_keys = ON"));
        // The table name is spliced in with arg() because SQL cannot bind identifiers. Only the
        // literal names from the case table reach here, while the id is bound.
        other.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(QLatin1String(table)), {id});
    }

    // Every row of every table, to compare whole.
    QStringList everything()
    {
        // Each row is flattened to "table:column=value,..." so two snapshots compare as plain
        // string lists.
        QStringList out;
        for (const char *table : {"control_materials", "control_lots", "analytes", "lot_profiles", "entries",
                                  "westgard_violations", "corrective_actions"})
            for (const sqlite::Row &row : rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)))) {
                QStringList cells;
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    cells << it.key() + QLatin1Char('=') + (it->isValid() ? it->toString() : QStringLiteral("NULL"));
                out << QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char(','));
            }
        return out;
    }

    // Built over the fixture's repository, which the base class constructs before this member.
    BiochemService svc{repo};
};

} // namespace

TEST_F(GoneRowsTest, EveryWriteByIdOnARowDeletedElsewhereFailsAndChangesNothing)
{
    struct Case {
        const char *what;
        const char *table; // what the other program deletes
        // Picks which of the scene's ids the write targets; it must be the id of a row in the
        // case's table.
        std::function<qint64(const Scene &)> id;
        // Receives the test so it can reach repo and svc; every write is reduced to a Task<> so
        // all cases share one type.
        std::function<QCoro::Task<>(GoneRowsTest &, const Scene &, qint64)> write;
    };
    auto material = [](const Scene &s) { return s.material; };
    auto lotOf = [](const Scene &s) { return s.lot; };
    auto analyteOf = [](const Scene &s) { return s.analyte; };
    auto entry = [](const Scene &s) { return s.entry; };
    // The evaluation service's writes return the new series; here only their failure counts.
    auto evaluated = [](std::function<QCoro::Task<AnalyteQc>(GoneRowsTest &, const Scene &, qint64)> f) {
        return [f](GoneRowsTest &t, const Scene &s, qint64 id) -> QCoro::Task<> {
            QCoro::Task<AnalyteQc> run = f(t, s, id);
            co_await std::move(run);
        };
    };
    const std::vector<Case> cases = {
        {"edit of a material", "control_materials", material,
         [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.updateMaterial(id, QStringLiteral("N"), std::nullopt, std::nullopt); }},
        {"pin of a material", "control_materials", material,
         [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.setMaterialPinned(id, true); }},
        {"edit of a lot", "control_lots", lotOf,
         [](GoneRowsTest &t, const Scene &, qint64 id) {
             return t.repo.updateLot(id, QStringLiteral("L2"), std::nullopt, std::nullopt, LotStatus::active);
         }},
        {"state of a lot", "control_lots", lotOf,
         [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.updateLotStatus(id, LotStatus::expired); }},
        {"archive of a lot", "control_lots", lotOf, [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.archiveLot(id); }},
        {"restore of a lot", "control_lots", lotOf,
         [](GoneRowsTest &t, const Scene &, qint64 id) -> QCoro::Task<> {
             // unarchiveLot yields a LotStatus, so it is awaited and discarded the same way to fit
             // Task<>.
             QCoro::Task<LotStatus> run = t.repo.unarchiveLot(id);
             co_await std::move(run);
         }},
        {"delete of a lot", "control_lots", lotOf, [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.deleteLot(id); }},
        {"edit of an analyte", "analytes", analyteOf,
         [](GoneRowsTest &t, const Scene &, qint64 id) {
             return t.repo.updateAnalyte(id, QStringLiteral("Urea"), std::nullopt, std::nullopt, std::nullopt);
         }},
        {"delete of an analyte", "analytes", analyteOf, [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.deleteAnalyte(id); }},
        {"edit of a result's value", "entries", entry, [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.updateEntry(id, 1.0); }},
        {"exclusion of a result", "entries", entry,
         [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.setEntryRejected(id, true); }},
        {"verdict of a result", "entries", entry,
         [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.updateEntryVerdict(id, QStringLiteral("accept")); }},
        {"delete of a result", "entries", entry, [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.deleteEntry(id); }},
        {"corrective action", "entries", entry,
         [](GoneRowsTest &t, const Scene &, qint64 id) {
             // The following case passes a single space instead of a text, which per its name
             // clears the action. Both must fail on a missing entry.
             return t.repo.recordCorrectiveAction(QStringLiteral("کالیبراسیون"), id, QStringLiteral("Sara"));
         }},
        {"corrective action cleared", "entries", entry,
         [](GoneRowsTest &t, const Scene &, qint64 id) { return t.repo.recordCorrectiveAction(QStringLiteral(" "), id, QStringLiteral("Sara")); }},
        {"exclusion with its evaluation", "entries", entry,
         evaluated([](GoneRowsTest &t, const Scene &s, qint64 id) { return t.svc.setExcluded(s.lotRow, s.analyteRow, id, true); })},
        {"edit of a value with its evaluation", "entries", entry,
         evaluated([](GoneRowsTest &t, const Scene &s, qint64 id) { return t.svc.updateEntryAndEvaluate(s.lotRow, s.analyteRow, id, 100.0); })},
        {"delete of a result with its evaluation", "entries", entry,
         evaluated([](GoneRowsTest &t, const Scene &s, qint64 id) { return t.svc.deleteEntryAndEvaluate(s.lotRow, s.analyteRow, id); })},
    };
    // Each case gets its own scene, so a row deleted in one case never leaves a later case without
    // its target.
    for (const Case &c : cases) {
        const Scene s = scene();
        const qint64 id = c.id(s);
        // Deletion comes before the snapshot, so the comparison sees only what the write itself
        // changes.
        deleteElsewhere(c.table, id);
        const QStringList before = everything();
        try {
            // Only RowGoneError is caught; any other exception leaves the loop and fails the test.
            runSync(c.write(*this, s, id));
            // Reached only if the write returned normally on a row that no longer exists.
            ADD_FAILURE() << c.what << ": reported done";
        } catch (const RowGoneError &e) {
            // The message must be the fixed text from RowGoneError::text(), not some other
            // wording.
            EXPECT_EQ(QString::fromUtf8(e.what()), RowGoneError::text()) << c.what;
        }
        // A write that changed other rows before noticing the missing one would show up as a
        // difference here.
        EXPECT_EQ(everything(), before) << c.what;
        // Runs on the fixture's connection: a write that threw partway must still have closed its
        // transaction.
        EXPECT_FALSE(tdb.sync([](sqlite::Connection &conn) { return conn.inTransaction(); })) << c.what;
    }
}
