/*
 * Google Test cases that pin down how ControlsRepository reads and writes control materials, lots,
 * analytes, results, lot profiles, Westgard violations and corrective actions in SQLite. Each case
 * starts from ControlsFixture's database, which already holds one material, lot and analyte. The
 * case drives the repository through runSync, which waits for each asynchronous call. It then
 * checks the stored state with the fixture's raw SQL helpers (exec, rows, count) or with further
 * repository reads. Several cases install failing triggers or hold a read from a second
 * connection, to show that a multi-step write either lands whole or leaves nothing and no open
 * transaction behind.
 */
#include "controls_fixture.h"
#include "support/other_connection.h"

#include <QRandomGenerator>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

using namespace qc;
using qc::test::runSync;

namespace {

// Adds two shortcuts to the shared fixture so that cases can seed violations and count the open
// ones in one call each.
class ControlsRepositoryTest : public qc::test::ControlsFixture {
protected:
    // Stores a violation on entryId with a "reject" verdict, fixed probable-error and description
    // texts, and creation time at (0 unless given). It returns the new row's id, so callers can
    // later resolve, close or delete that exact row with raw SQL.
    qint64 violation(qint64 entryId, const char *rule, qint64 at = 0)
    {
        return runSync(repo.addViolation(entryId, QString::fromLatin1(rule), QStringLiteral("reject"),
                                         QStringLiteral("خطای سیستماتیک"), QStringLiteral("desc"), at));
    }
    // Counts violations across every lot and analyte, not just the fixture's pair, so a case that
    // expects 0 also proves that no other result kept an open one.
    qint64 openViolations() { return count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE resolved = 0")); }
};

} // namespace

// A repository over a database whose init() was never called must refuse every kind of call,
// whether it is a read, a single insert or a multi-row transactional write.
TEST(ControlsRepositoryState, EveryOperationFailsBeforeTheDatabaseIsOpen)
{
    // The path is never opened. Only the missing initialisation is being tested, not a failure to
    // open the file.
    AppDatabase closed(QStringLiteral("/nonexistent/never-opened.db"));
    ControlsRepository repo(closed);
    try {
        runSync(repo.materials());
        FAIL() << "materials() must fail";
    } catch (const DatabaseStateError &e) {
        // Besides the error type, the exact user-facing message is fixed, so changing that wording
        // breaks this case.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("دیتابیس مقداردهی اولیه نشده است. init() را صدا بزنید."));
    }
    EXPECT_THROW(runSync(repo.addEntry(1, 1, 2.0, false, QStringLiteral("x"))), DatabaseStateError);
    EXPECT_THROW(runSync(repo.recordCorrectiveAction(QStringLiteral("a"), 1, QStringLiteral("x"))), DatabaseStateError);
    EXPECT_THROW(runSync(repo.writeEvaluation(1, 1, {})), DatabaseStateError);
}

// materials() puts pinned rows ahead of all others and orders the rest by creation time, newest
// first. Unpinning restores the plain newest-first order.
TEST_F(ControlsRepositoryTest, MaterialsArePinnedFirstThenNewest)
{
    // Each tick before a create gives that material a later creation time than the fixture's,
    // which the expected orders depend on.
    tick();
    const qint64 second = runSync(repo.createMaterial(QStringLiteral("B"), std::nullopt, std::nullopt));
    tick();
    const qint64 third = runSync(repo.createMaterial(QStringLiteral("C"), std::nullopt, QStringLiteral("High")));
    // This raw row is the newest of all, yet it is absent from every expected list, so materials()
    // leaves out rows whose section is 'hema'.
    exec(QStringLiteral("INSERT INTO control_materials(name, section, created_at) VALUES('H', 'hema', ?)"), {now + 5});

    auto ids = [&] {
        std::vector<qint64> out;
        for (const ControlMaterial &m : runSync(repo.materials()))
            out.push_back(m.id);
        return out;
    };
    // The fixture's material is the oldest of the three, so it comes last until it is pinned.
    EXPECT_EQ(ids(), (std::vector<qint64>{third, second, materialId}));

    runSync(repo.setMaterialPinned(materialId, true));
    EXPECT_EQ(ids(), (std::vector<qint64>{materialId, third, second}));
    runSync(repo.setMaterialPinned(materialId, false));
    EXPECT_EQ(ids(), (std::vector<qint64>{third, second, materialId}));

    // Passing nullopt for the level clears it rather than keeping the old value, as the check on
    // all[1].level shows.
    runSync(repo.updateMaterial(second, QStringLiteral("B2"), QStringLiteral("Maker"), std::nullopt));
    const std::vector<ControlMaterial> all = runSync(repo.materials());
    EXPECT_EQ(all[1].name, QStringLiteral("B2"));
    EXPECT_EQ(all[1].company, QStringLiteral("Maker"));
    EXPECT_FALSE(all[1].level.has_value());
    // The update left the other rows alone: the newest material still has the level it was created
    // with.
    EXPECT_EQ(all[0].level, QStringLiteral("High"));
}

// A new lot starts in the building state with use_reference 0. lots() lists lots by creation time,
// newest first, whatever their status.
TEST_F(ControlsRepositoryTest, LotsAreCreatedBuildingAndListedNewestFirst)
{
    tick();
    const qint64 newer = runSync(repo.createLot(materialId, QStringLiteral("LOT-2"), qint64(5)));
    runSync(repo.archiveLot(newer));
    const std::vector<ControlLot> lots = runSync(repo.lots(materialId));
    ASSERT_EQ(lots.size(), 2u);
    EXPECT_EQ(lots[0].id, newer);
    EXPECT_EQ(lots[0].status, LotStatus::archived);
    EXPECT_EQ(lots[1].status, LotStatus::building);
    EXPECT_EQ(count(QStringLiteral("SELECT use_reference FROM control_lots WHERE id = ?"), {lotId}), 0);

    // updateLot rewrites the number, start date, expiry date and status in one call. lotById
    // returns an empty optional for an id that does not exist, not an error.
    runSync(repo.updateLot(lotId, QStringLiteral("LOT-1b"), qint64(7), qint64(99), LotStatus::expired));
    const std::optional<ControlLot> lot = runSync(repo.lotById(lotId));
    ASSERT_TRUE(lot);
    EXPECT_EQ(lot->lotNumber, QStringLiteral("LOT-1b"));
    EXPECT_EQ(lot->startDate, 7);
    EXPECT_EQ(lot->expireDate, 99);
    EXPECT_EQ(lot->status, LotStatus::expired);
    EXPECT_FALSE(runSync(repo.lotById(9999)).has_value());
}

// unarchiveLot returns, and also stores, active only when the lot has at least one profile with
// both a mean and an SD and an SD above zero. The manual flag plays no part. Otherwise the lot
// goes back to building.
TEST_F(ControlsRepositoryTest, UnarchiveChoosesTheStateFromUsableProfiles)
{
    // A second analyte whose profile is made deliberately unusable (SD 0), to show that one usable
    // profile is enough and that the unusable one neither blocks nor grants activation.
    const qint64 other = runSync(repo.createAnalyte(materialId, QStringLiteral("Urea"), std::nullopt));
    struct Case {
        const char *what;
        std::optional<double> mean, sd;
        bool manual;
        LotStatus expected;
    } cases[] = {
        {"SD 0", 100.0, 0.0, false, LotStatus::building},
        {"SD NULL", 100.0, std::nullopt, true, LotStatus::building},
        {"mean NULL", std::nullopt, 2.0, true, LotStatus::building},
        {"manual SD 1.5", 100.0, 1.5, true, LotStatus::active},
        {"automatic SD 2", 100.0, 2.0, false, LotStatus::active},
    };
    // Even with no profile at all, unarchiving never fails. It simply yields building.
    EXPECT_EQ(runSync(repo.unarchiveLot(lotId)), LotStatus::building) << "no profile";
    for (const Case &c : cases) {
        // Each case starts from an empty profile table so that no earlier case's usable profile
        // can turn the lot active.
        exec(QStringLiteral("DELETE FROM lot_profiles"));
        runSync(repo.upsertProfile(lotId, other, 50.0, 0.0, 0.0, 50.0, false)); // an unusable one beside it
        runSync(repo.upsertProfile(lotId, analyteId, c.mean, c.sd, std::nullopt, c.mean, c.manual));
        // The lot is archived before each unarchive so that every case measures the transition out
        // of the archived state.
        runSync(repo.archiveLot(lotId));
        EXPECT_EQ(runSync(repo.unarchiveLot(lotId)), c.expected) << c.what;
        // The returned state and the stored state must agree. The method is not just a pure
        // computation.
        EXPECT_EQ(runSync(repo.lotById(lotId))->status, c.expected) << c.what;
    }
}

// activateLotIfBuilding changes only a building lot and reports whether it did. A lot that is
// already active, archived or expired keeps its status and the call returns false.
TEST_F(ControlsRepositoryTest, ActivationChangesOnlyABuildingLot)
{
    EXPECT_TRUE(runSync(repo.activateLotIfBuilding(lotId)));
    EXPECT_EQ(runSync(repo.lotById(lotId))->status, LotStatus::active);
    EXPECT_FALSE(runSync(repo.activateLotIfBuilding(lotId)));
    for (LotStatus kept : {LotStatus::archived, LotStatus::expired}) {
        runSync(repo.updateLotStatus(lotId, kept));
        EXPECT_FALSE(runSync(repo.activateLotIfBuilding(lotId)));
        EXPECT_EQ(runSync(repo.lotById(lotId))->status, kept);
    }
}

// analytes() sorts by name: ALT, BUN and then the fixture's Glucose. The rename of Urea to BUN
// moves it in the order.
TEST_F(ControlsRepositoryTest, AnalytesAreOrderedByName)
{
    runSync(repo.createAnalyte(materialId, QStringLiteral("ALT"), std::nullopt));
    const qint64 urea = runSync(repo.createAnalyte(materialId, QStringLiteral("Urea"), 8.0));
    // updateAnalyte takes the name, unit, TEa and acceptable CV. Passing nullopt for the CV clears
    // it, as the check on list[1] shows.
    runSync(repo.updateAnalyte(urea, QStringLiteral("BUN"), QStringLiteral("mg/dL"), 9.0, std::nullopt));
    const std::vector<Analyte> list = runSync(repo.analytes(materialId));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, QStringLiteral("ALT"));
    EXPECT_EQ(list[1].name, QStringLiteral("BUN"));
    EXPECT_EQ(list[1].unit, QStringLiteral("mg/dL"));
    EXPECT_EQ(list[1].tea, 9.0);
    EXPECT_FALSE(list[1].acceptableCv.has_value());
    EXPECT_EQ(list[2].acceptableCv, 5.0);
    // decimals was never passed, so 2 is the value a newly created analyte gets.
    EXPECT_EQ(count(QStringLiteral("SELECT decimals FROM analytes WHERE id = ?"), {urea}), 2);

    // Read together with the lots, in the same orders.
    tick();
    const qint64 newer = runSync(repo.createLot(materialId, QStringLiteral("LOT-2"), qint64(5)));
    // lotsAndAnalytes returns both lists in one read, in the same orders as lots() and analytes()
    // separately.
    const ControlsRepository::MaterialContents both = runSync(repo.lotsAndAnalytes(materialId));
    ASSERT_EQ(both.lots.size(), 2u);
    EXPECT_EQ(both.lots[0].id, newer);
    ASSERT_EQ(both.analytes.size(), 3u);
    EXPECT_EQ(both.analytes[0].name, QStringLiteral("ALT"));
    EXPECT_EQ(both.analytes[2].id, list[2].id);
    // An unknown material gives empty lists, not an error.
    EXPECT_TRUE(runSync(repo.lotsAndAnalytes(9999)).lots.empty());
}

// entries() treats from and to as inclusive millisecond bounds, and either may be open. With the
// four results at t0..t3, the range [t1, t2] yields values 2 and 3.
TEST_F(ControlsRepositoryTest, EntriesAreFilteredByInclusiveBounds)
{
    std::vector<qint64> times;
    for (double v : {1.0, 2.0, 3.0, 4.0}) {
        addEntry(v);
        // addEntry stores each result at the fixture's current time, so times[i] is the exact
        // entered_at of the i-th value.
        times.push_back(now);
    }
    auto values = [&](std::optional<qint64> from, std::optional<qint64> to) {
        std::vector<double> out;
        for (const Entry &e : runSync(repo.entries(lotId, analyteId, from, to)))
            out.push_back(e.value);
        return out;
    };
    EXPECT_EQ(values(std::nullopt, std::nullopt), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(values(times[1], times[2]), (std::vector<double>{2, 3}));
    EXPECT_EQ(values(std::nullopt, times[1]), (std::vector<double>{1, 2}));
    EXPECT_EQ(values(times[2], std::nullopt), (std::vector<double>{3, 4}));
}

// addEntry stores the fixture's time, the rejected flag and the recorder, with no verdict yet. A
// new result's entered_at is kept after the latest stored result of the series.
TEST_F(ControlsRepositoryTest, AddEntryStoresTheResultLastInTheSeries)
{
    const qint64 first = addEntry(5.5, true);
    const sqlite::Rows stored = rows(QStringLiteral("SELECT * FROM entries WHERE id = ?"), {first});
    EXPECT_EQ(stored[0].value("entered_at").toLongLong(), now);
    EXPECT_EQ(stored[0].value("is_rejected").toLongLong(), 1);
    EXPECT_EQ(stored[0].value("recorded_by").toString(), QStringLiteral("Sara"));
    // An unset verdict reads back as an invalid QVariant, meaning the column is NULL.
    EXPECT_FALSE(stored[0].value("verdict").isValid());

    // A stored result dated after this machine's clock: the new one still sorts after it.
    exec(QStringLiteral("UPDATE entries SET entered_at = ? WHERE id = ?"), {now + 60'000, first});
    const qint64 second = addEntry(6.0);
    const std::vector<Entry> list = runSync(repo.entries(lotId, analyteId));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].id, second);
    // now - 1000 is the first result's original time. The new result therefore lands one
    // millisecond after the future-dated one, at t + 60000 + 1, instead of at the clock's own
    // value.
    EXPECT_EQ(list[1].enteredAt, now - 1000 + 60'000 + 1);

    // Results of one millisecond stay in the order they were stored.
    exec(QStringLiteral("UPDATE entries SET entered_at = 5"));
    const std::vector<Entry> tied = runSync(repo.entries(lotId, analyteId));
    EXPECT_EQ(tied[0].id, first);
    EXPECT_EQ(tied[1].id, second);
}

// updateEntry, setEntryRejected and updateEntryVerdict each change one column. Rejection can be
// set and then cleared again.
TEST_F(ControlsRepositoryTest, EntryEditsAndFlags)
{
    const qint64 id = addEntry(5.0);
    runSync(repo.updateEntry(id, 7.25));
    runSync(repo.setEntryRejected(id, true));
    runSync(repo.updateEntryVerdict(id, QStringLiteral("warning")));
    Entry e = runSync(repo.entries(lotId, analyteId)).front();
    EXPECT_DOUBLE_EQ(e.value, 7.25);
    EXPECT_TRUE(e.isRejected);
    EXPECT_EQ(e.verdict, QStringLiteral("warning"));
    runSync(repo.setEntryRejected(id, false));
    EXPECT_FALSE(runSync(repo.entries(lotId, analyteId)).front().isRejected);
}

// A second upsert for the same lot and analyte replaces the row: it gets a new id, and the fields
// passed as nullopt become NULL instead of keeping their old values. The pair never has more than
// one row.
TEST_F(ControlsRepositoryTest, UpsertProfileReplacesTheWholeRow)
{
    // profile() gives an empty optional before any upsert, not an error.
    EXPECT_FALSE(runSync(repo.profile(lotId, analyteId)).has_value());
    runSync(repo.upsertProfile(lotId, analyteId, 100.0, 2.0, 2.0, 101.0, true, 0));
    const LotProfile first = *runSync(repo.profile(lotId, analyteId));
    EXPECT_TRUE(first.isManual);
    // The arguments are mean, SD, CV, target, manual flag and n. The CV and target are left out
    // this time, so both must come back empty.
    runSync(repo.upsertProfile(lotId, analyteId, 90.0, 3.0, std::nullopt, std::nullopt, false, 20));
    const LotProfile second = *runSync(repo.profile(lotId, analyteId));
    EXPECT_NE(second.id, first.id);
    EXPECT_FALSE(second.isManual);
    EXPECT_EQ(second.mean, 90.0);
    EXPECT_FALSE(second.target.has_value());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM lot_profiles")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT n FROM lot_profiles")), 20);
    EXPECT_EQ(rows(QStringLiteral("SELECT cv FROM lot_profiles"))[0].value("cv").isValid(), false);
}

// Violation reads scoped to one lot and analyte. resolvedViolationKeys, violationsFor and
// unresolvedViolations each pick different rows from the same seed. The final delete removes only
// the pair's open rows.
TEST_F(ControlsRepositoryTest, ViolationsOfOneLotAndAnalyte)
{
    const qint64 a = addEntry(1.0);
    // tA is a's entered_at. The time filters below are applied to the result's time, so tA is the
    // boundary.
    const qint64 tA = now;
    const qint64 b = addEntry(2.0);
    const qint64 otherLot = runSync(repo.createLot(materialId, QStringLiteral("LOT-9"), qint64(0)));
    tick();
    // A result in another lot for the same analyte. None of the pair-scoped reads may return its
    // violation.
    const qint64 elsewhere = runSync(repo.addEntry(otherLot, analyteId, 3.0, false, QStringLiteral("x")));

    const qint64 va = violation(a, "1_3s", tA);
    // now - 1000 is b's entered_at, so b's two violations are newer than a's.
    violation(b, "2_2s", now - 1000);
    violation(b, "R_4s", now - 1000);
    violation(elsewhere, "1_3s", now);
    exec(QStringLiteral("UPDATE westgard_violations SET resolved = 1 WHERE id = ?"), {va});

    // The key joins the entry id and the rule with '|'. Only resolved violations are included, so
    // just a's 1_3s appears.
    EXPECT_EQ(runSync(repo.resolvedViolationKeys(lotId, analyteId)), QSet<QString>{QString::number(a) + "|1_3s"});

    const sqlite::Rows forLot = runSync(repo.violationsFor(lotId, analyteId));
    ASSERT_EQ(forLot.size(), 3u);
    // b's two violations carry b's later time, so a's violation is last in the newest-first order.
    // The row also carries the result's entered_at and value.
    EXPECT_EQ(forLot[2].value("entry_id").toLongLong(), a); // newest first
    EXPECT_EQ(forLot[2].value("entered_at").toLongLong(), tA);
    EXPECT_DOUBLE_EQ(forLot[2].value("value").toDouble(), 1.0);
    // from = tA + 1 drops a's result, leaving b's two violations. to = tA keeps only a's.
    EXPECT_EQ(runSync(repo.violationsFor(lotId, analyteId, tA + 1, std::nullopt)).size(), 2u);
    EXPECT_EQ(runSync(repo.violationsFor(lotId, analyteId, std::nullopt, tA)).size(), 1u);

    const sqlite::Rows open = runSync(repo.unresolvedViolations());
    ASSERT_EQ(open.size(), 3u);
    // unresolvedViolations spans every lot, newest first, and joins in the analyte, material and
    // lot names. The other lot's violation was created at the latest time, so it comes first.
    EXPECT_EQ(open[0].value("entry_id").toLongLong(), elsewhere);
    EXPECT_EQ(open[0].value("analyte_name").toString(), QStringLiteral("Glucose"));
    EXPECT_EQ(open[0].value("material_name").toString(), QStringLiteral("Control N"));
    EXPECT_EQ(open[0].value("lot_number").toString(), QStringLiteral("LOT-9"));
    EXPECT_EQ(open[1].value("lot_id").toLongLong(), lotId);
    EXPECT_EQ(open[1].value("analyte_id").toLongLong(), analyteId);

    runSync(repo.deleteUnresolvedViolationsForAnalyte(lotId, analyteId));
    // The resolved violation of the pair and the other lot's open violation both survive the
    // delete.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations")), 2); // the resolved one and the other lot's
}

// A seeded set of two lots and two analytes whose results share milliseconds and whose
// violations carry their result's time or another one: for each period the rows are those of the
// pair's results inside it, all columns, newest violation first, ties in the order the results
// and then the violations were stored.
TEST_F(ControlsRepositoryTest, PeriodViolationsMatchAPlainReadingOfEveryRow)
{
    // A second lot and a second analyte give four pairs, and each pair must receive only its own
    // rows.
    const qint64 otherLot = runSync(repo.createLot(materialId, QStringLiteral("LOT-2"), qint64(0)));
    const qint64 otherAnalyte = runSync(repo.createAnalyte(materialId, QStringLiteral("Urea"), std::nullopt));
    const qint64 start = now;
    // A fixed seed makes the 600 results and 900 violations the same on every run, so a failure
    // can be reproduced.
    QRandomGenerator rng(4711);
    tdb.sync([&](sqlite::Connection &c) {
        // All inserts go into one transaction so that seeding 1500 rows stays fast.
        sqlite::Transaction tx(c);
        for (int i = 0; i < 600; ++i) {
            // About a third of the rows go to each of the other lot and the other analyte.
            const qint64 lot = rng.bounded(3) == 0 ? otherLot : lotId;
            const qint64 analyte = rng.bounded(3) == 0 ? otherAnalyte : analyteId;
            // Often the same millisecond as another result; stored out of time order too.
            const qint64 at = start + qint64(rng.bounded(200)) * 1000;
            c.execute(QStringLiteral("INSERT INTO entries(lot_id, analyte_id, value, entered_at, is_rejected, verdict, "
                                     "recorded_by) VALUES(?, ?, ?, ?, ?, 'reject', 'Sara')"),
                      {lot, analyte, rng.generateDouble() * 10.0, at, int(rng.bounded(2))});
        }
        // The violations are attached to results drawn at random from every stored result, so some
        // results get several violations and some get none.
        const sqlite::Rows ids = c.query(QStringLiteral("SELECT id, entered_at FROM entries"));
        for (int i = 0; i < 900; ++i) {
            const sqlite::Row &e = ids[rng.bounded(quint32(ids.size()))];
            // One violation in four gets a random creation time instead of its result's time.
            // Ordering by creation time and filtering by result time then disagree.
            const qint64 at = rng.bounded(4) == 0 ? start + qint64(rng.bounded(200)) * 1000
                                                  : e.value("entered_at").toLongLong();
            c.execute(QStringLiteral("INSERT INTO westgard_violations(entry_id, rule, verdict, probable_error, "
                                     "description, resolved, created_at) VALUES(?, ?, 'reject', ?, NULL, ?, ?)"),
                      {e.value("id"), QStringLiteral("R%1").arg(i), rng.bounded(2) ? QVariant(QStringLiteral("pe")) : QVariant(),
                       int(rng.bounded(2)), at});
        }
        tx.commit();
    });

    const sqlite::Rows allEntries = rows(QStringLiteral("SELECT id, lot_id, analyte_id, entered_at, value FROM entries"));
    const sqlite::Rows allViolations = rows(QStringLiteral("SELECT * FROM westgard_violations"));
    // Builds the expected answer by brute force. It keeps the pair's results inside the inclusive
    // period, sorts them by (entered_at, id), lists each result's violations in id order, and then
    // stable-sorts by creation time, newest first. The stable sort is what keeps ties in result
    // and then violation order.
    auto expected = [&](qint64 lot, qint64 analyte, std::optional<qint64> from, std::optional<qint64> to) {
        std::vector<sqlite::Row> pair;
        for (const sqlite::Row &e : allEntries) {
            const qint64 at = e.value("entered_at").toLongLong();
            if (e.value("lot_id").toLongLong() == lot && e.value("analyte_id").toLongLong() == analyte &&
                (!from || at >= *from) && (!to || at <= *to))
                pair.push_back(e);
        }
        std::stable_sort(pair.begin(), pair.end(), [](const sqlite::Row &a, const sqlite::Row &b) {
            return std::pair(a.value("entered_at").toLongLong(), a.value("id").toLongLong()) <
                   std::pair(b.value("entered_at").toLongLong(), b.value("id").toLongLong());
        });
        sqlite::Rows out;
        for (const sqlite::Row &e : pair)
            for (const sqlite::Row &v : allViolations) // in id order
                if (v.value("entry_id") == e.value("id")) {
                    sqlite::Row row = v;
                    // The expected rows carry the result's entered_at and value beside every
                    // violation column, matching the shape violationsFor returns.
                    row.insert("entered_at", e.value("entered_at"));
                    row.insert("value", e.value("value"));
                    out.push_back(row);
                }
        std::stable_sort(out.begin(), out.end(), [](const sqlite::Row &a, const sqlite::Row &b) {
            return a.value("created_at").toLongLong() > b.value("created_at").toLongLong();
        });
        return out;
    };

    // mid is one of the 200 possible result times, so the periods that use it test inclusiveness
    // on a boundary where results really exist.
    const qint64 mid = start + 100 * 1000;
    const struct {
        const char *what;
        std::optional<qint64> from, to;
    } periods[] = {
        {"all", std::nullopt, std::nullopt},
        {"from a result's millisecond on", mid, std::nullopt},
        {"up to a result's millisecond", std::nullopt, mid},
        {"one millisecond", mid, mid},
        {"a middle stretch", start + 40 * 1000, start + 150 * 1000},
        {"before every result", std::nullopt, start - 1},
    };
    for (const qint64 lot : {lotId, otherLot})
        for (const qint64 analyte : {analyteId, otherAnalyte})
            for (const auto &p : periods) {
                const sqlite::Rows want = expected(lot, analyte, p.from, p.to);
                const sqlite::Rows got = runSync(repo.violationsFor(lot, analyte, p.from, p.to));
                ASSERT_EQ(got.size(), want.size()) << p.what;
                for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ(got[i], want[i]) << p.what << ", row " << i;
                // The history's one read of a period: the same violations, beside the period's results.
                const ControlsRepository::PeriodResults period = runSync(repo.periodResults(lot, analyte, p.from, p.to));
                ASSERT_EQ(period.violations.size(), want.size()) << p.what;
                for (size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(period.violations[i], want[i]) << p.what << ", row " << i;
                // periodResults must return the same results as entries() over the same period, in
                // the same order and with the same fields.
                const std::vector<Entry> results = runSync(repo.entries(lot, analyte, p.from, p.to));
                ASSERT_EQ(period.entries.size(), results.size()) << p.what;
                for (size_t i = 0; i < results.size(); ++i) {
                    EXPECT_EQ(period.entries[i].id, results[i].id) << p.what;
                    EXPECT_EQ(period.entries[i].value, results[i].value) << p.what;
                    EXPECT_EQ(period.entries[i].enteredAt, results[i].enteredAt) << p.what;
                    EXPECT_EQ(period.entries[i].isRejected, results[i].isRejected) << p.what;
                }
            }
}

// Reads SQLite's query plan for the period read. The violations table must be scanned once, and
// each violation's result must be found by its integer primary key, rather than the results being
// scanned repeatedly.
TEST_F(ControlsRepositoryTest, PeriodViolationsReadEachViolationOnce)
{
    // The NULL from and to stand for an open period.
    const QStringList steps = planOf(ControlsRepository::kPeriodViolationsSql, {lotId, analyteId, QVariant(), QVariant()});
    ASSERT_GE(steps.size(), 2);
    // The violations are scanned once, first; each finds its result by its key.
    EXPECT_TRUE(steps.at(0).startsWith(QStringLiteral("SCAN v"))) << steps.join(" / ").toStdString();
    EXPECT_TRUE(steps.at(1).startsWith(QStringLiteral("SEARCH e USING INTEGER PRIMARY KEY"))) << steps.join(" / ").toStdString();
    // Narrowed to the period's result ids, the read keeps that plan.
    const QStringList narrowed = planOf(ControlsRepository::kPeriodViolationsInIdsSql,
                                        {lotId, analyteId, QVariant(), QVariant(), qint64(1), qint64(100)});
    ASSERT_GE(narrowed.size(), 2);
    EXPECT_TRUE(narrowed.at(0).startsWith(QStringLiteral("SCAN v"))) << narrowed.join(" / ").toStdString();
    EXPECT_TRUE(narrowed.at(1).startsWith(QStringLiteral("SEARCH e USING INTEGER PRIMARY KEY")))
        << narrowed.join(" / ").toStdString();
}

// lotAnalyteStatus counts only results that are not rejected when computing n and the CV.
// openViolations counts unresolved violations even when they sit on a rejected result. An analyte
// with no results at all does not appear in the map.
TEST_F(ControlsRepositoryTest, LotAnalyteStatusCountsIncludedValuesAndOpenViolations)
{
    addEntry(10.0);
    addEntry(20.0);
    const qint64 excludedOnly = runSync(repo.createAnalyte(materialId, QStringLiteral("Urea"), std::nullopt));
    tick();
    // The only result of this analyte is rejected, so its n and CV are 0 even though it has
    // violations.
    const qint64 x = runSync(repo.addEntry(lotId, excludedOnly, 99.0, true, QStringLiteral("x")));
    violation(x, "1_3s");
    violation(x, "R_4s");
    const qint64 resolvedOne = violation(x, "2_2s");
    exec(QStringLiteral("UPDATE westgard_violations SET resolved = 1 WHERE id = ?"), {resolvedOne});
    // This analyte has no results, which is why the map holds two keys, not three.
    runSync(repo.createAnalyte(materialId, QStringLiteral("Empty"), std::nullopt));

    const std::map<qint64, AnalyteStatus> status = runSync(repo.lotAnalyteStatus(lotId));
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status.at(analyteId).n, 2);
    // For 10 and 20: mean 15, sample SD sqrt((25 + 25) / 1) = 7.0711, CV = 7.0711 / 15 * 100 =
    // 47.14 %.
    EXPECT_NEAR(status.at(analyteId).cv, 47.14045207910317, 1e-9);
    EXPECT_EQ(status.at(analyteId).openViolations, 0);
    EXPECT_EQ(status.at(excludedOnly).n, 0);
    EXPECT_EQ(status.at(excludedOnly).cv, 0);
    // Of the three violations on x, one is resolved, so two remain open.
    EXPECT_EQ(status.at(excludedOnly).openViolations, 2);
}

// recordCorrectiveAction trims the text onto the entry. It also closes each open violation of that
// entry with one corrective-action row, whose cause is the rule with its first underscore turned
// into a colon, then " — ", then the probable error, falling back to the description.
TEST_F(ControlsRepositoryTest, CorrectiveActionClosesEveryOpenViolationOfTheEntry)
{
    const qint64 e = addEntry(9.0);
    const qint64 v1 = violation(e, "2_2s");
    const qint64 v2 = runSync(repo.addViolation(e, QStringLiteral("R_4s"), QStringLiteral("reject"), QString(),
                                                QStringLiteral("desc R"), 0));
    // Forces a NULL probable error, so this violation's cause must fall back to its description.
    exec(QStringLiteral("UPDATE westgard_violations SET probable_error = NULL WHERE id = ?"), {v2});
    const qint64 v3 = violation(e, "1_3s");
    // Both texts are NULL here, so the cause ends after the dash with nothing behind it.
    exec(QStringLiteral("UPDATE westgard_violations SET probable_error = NULL, description = NULL WHERE id = ?"), {v3});
    // This violation is already resolved, so it must get no action row, which keeps the total at
    // three.
    const qint64 done = violation(e, "4_1s");
    exec(QStringLiteral("UPDATE westgard_violations SET resolved = 1 WHERE id = ?"), {done});

    runSync(repo.recordCorrectiveAction(QStringLiteral("  recalibrated  "), e, QStringLiteral("Sara")));
    EXPECT_EQ(rows(QStringLiteral("SELECT corrective_action FROM entries"))[0].value("corrective_action").toString(),
              QStringLiteral("recalibrated"));
    EXPECT_EQ(openViolations(), 0);
    const sqlite::Rows actions = rows(QStringLiteral("SELECT * FROM corrective_actions ORDER BY id"));
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].value("violation_id").toLongLong(), v1);
    EXPECT_EQ(actions[0].value("cause").toString(), QStringLiteral("2:2s — خطای سیستماتیک"));
    EXPECT_EQ(actions[1].value("cause").toString(), QStringLiteral("R:4s — desc R"));
    EXPECT_EQ(actions[2].value("cause").toString(), QStringLiteral("1:3s — "));
    for (const sqlite::Row &a : actions) {
        EXPECT_EQ(a.value("action").toString(), QStringLiteral("recalibrated"));
        EXPECT_EQ(a.value("verified_by").toString(), QStringLiteral("Sara"));
        EXPECT_EQ(a.value("status").toString(), QStringLiteral("closed"));
        EXPECT_EQ(a.value("created_at").toLongLong(), now);
    }
}

// A whitespace-only action sets the entry's text to NULL but closes no violation and writes no
// action row.
TEST_F(ControlsRepositoryTest, BlankCorrectiveActionClearsTheTextOnly)
{
    const qint64 e = addEntry(9.0);
    violation(e, "1_3s");
    exec(QStringLiteral("UPDATE entries SET corrective_action = 'old'"));
    runSync(repo.recordCorrectiveAction(QStringLiteral(" \t "), e, QStringLiteral("Sara")));
    EXPECT_FALSE(rows(QStringLiteral("SELECT corrective_action FROM entries"))[0].value("corrective_action").isValid());
    EXPECT_EQ(openViolations(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")), 0);
}

// A failure on the second of two action inserts must roll back the entry's text, the first action
// and every resolved flag. No transaction may be left open either, so a later call can still
// write.
TEST_F(ControlsRepositoryTest, CorrectiveActionRollsBackWholeOnAFailure)
{
    const qint64 e = addEntry(9.0);
    violation(e, "2_2s");
    violation(e, "R_4s");
    // The second corrective-action row fails: nothing of the transaction may stay.
    exec(QStringLiteral("CREATE TRIGGER fail_second BEFORE INSERT ON corrective_actions "
                        "WHEN (SELECT COUNT(*) FROM corrective_actions) >= 1 "
                        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"));
    EXPECT_THROW(runSync(repo.recordCorrectiveAction(QStringLiteral("fixed"), e, QStringLiteral("Sara"))),
                 sqlite::SqliteError);
    EXPECT_FALSE(rows(QStringLiteral("SELECT corrective_action FROM entries"))[0].value("corrective_action").isValid());
    EXPECT_EQ(openViolations(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")), 0);
    EXPECT_FALSE(tdb.sync([](sqlite::Connection &c) { return c.inTransaction(); }));

    exec(QStringLiteral("DROP TRIGGER fail_second"));
    // Once the trigger is gone, the same call succeeds. That shows the failure left nothing behind
    // that blocks a retry.
    runSync(repo.recordCorrectiveAction(QStringLiteral("fixed"), e, QStringLiteral("Sara")));
    EXPECT_EQ(openViolations(), 0);
}

// resolveViolation closes one violation and always writes its action row with the action text as
// given. The entry's text changes only when the trimmed action is not blank and is not already
// contained in the trimmed existing text. In that case it is appended on a new line, for example "
// C " plus "A" gives "C\nA".
TEST_F(ControlsRepositoryTest, ResolveViolationAppendsTheActionOnlyWhenNew)
{
    struct Case {
        const char *what;
        QVariant existing;
        QString action;
        QVariant expected;
    } cases[] = {
        {"no text yet", QVariant(), QStringLiteral(" A "), QStringLiteral("A")},
        {"already holds it", QStringLiteral("A then more"), QStringLiteral("A"), QStringLiteral("A then more")},
        {"other text", QStringLiteral(" C "), QStringLiteral("A"), QStringLiteral("C\nA")},
        {"blank action", QStringLiteral("C"), QStringLiteral("  "), QStringLiteral("C")},
    };
    // Each case uses a fresh result and violation, so the cases cannot see each other's rows.
    for (const Case &c : cases) {
        const qint64 e = addEntry(1.0);
        exec(QStringLiteral("UPDATE entries SET corrective_action = ? WHERE id = ?"), {c.existing, e});
        const qint64 v = violation(e, "1_3s");
        runSync(repo.resolveViolation(v, QStringLiteral("cause"), c.action, QStringLiteral("Reza")));
        EXPECT_EQ(rows(QStringLiteral("SELECT corrective_action FROM entries WHERE id = ?"), {e})[0].value("corrective_action"),
                  c.expected)
            << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT resolved FROM westgard_violations WHERE id = ?"), {v}), 1) << c.what;
        const sqlite::Row action = rows(QStringLiteral("SELECT * FROM corrective_actions WHERE violation_id = ?"), {v}).at(0);
        EXPECT_EQ(action.value("cause").toString(), QStringLiteral("cause"));
        // The action row stores the text untrimmed, including the blank one, unlike the entry's
        // column.
        EXPECT_EQ(action.value("action").toString(), c.action);
        EXPECT_EQ(action.value("verified_by").toString(), QStringLiteral("Reza"));
        EXPECT_EQ(action.value("status").toString(), QStringLiteral("closed"));
    }
}

// resolveViolation returns false and writes nothing when the violation is already resolved or no
// longer exists. Only the call that actually flips an open violation to resolved stores an action.
TEST_F(ControlsRepositoryTest, ResolvingAViolationThatIsNoLongerOpenStoresNothing)
{
    const qint64 e = addEntry(1.0);
    const qint64 open = violation(e, "1_3s");
    const qint64 closed = violation(e, "R_4s");
    exec(QStringLiteral("UPDATE westgard_violations SET resolved = 1 WHERE id = ?"), {closed});
    const qint64 gone = violation(e, "1_2s");
    exec(QStringLiteral("DELETE FROM westgard_violations WHERE id = ?"), {gone});

    EXPECT_FALSE(runSync(repo.resolveViolation(closed, QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("r"))));
    EXPECT_FALSE(runSync(repo.resolveViolation(gone, QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("r"))));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")), 0);
    EXPECT_FALSE(rows(QStringLiteral("SELECT corrective_action FROM entries WHERE id = ?"), {e})[0].value("corrective_action").isValid());

    EXPECT_TRUE(runSync(repo.resolveViolation(open, QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("r"))));
    // A second resolve of the same violation (a double press, another screen) adds no second action.
    EXPECT_FALSE(runSync(repo.resolveViolation(open, QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("r"))));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")), 1);
}

// When the update of the violation fails, the action insert and the entry's text must not stay
// behind either, and the same call must succeed once the write can go through.
TEST_F(ControlsRepositoryTest, AResolveWhoseWriteFailsStoresNothingAndCanBeTriedAgain)
{
    const qint64 e = addEntry(1.0);
    const qint64 v = violation(e, "1_3s");
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON westgard_violations "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(runSync(repo.resolveViolation(v, QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("r"))),
                 sqlite::SqliteError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT resolved FROM westgard_violations WHERE id = ?"), {v}), 0);

    exec(QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_TRUE(runSync(repo.resolveViolation(v, QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("r"))));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM corrective_actions")), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT corrective_action FROM entries WHERE id = ?"), {e})[0].value("corrective_action").toString(),
              QStringLiteral("a"));
}

// Deleting a result removes its violations but keeps their corrective actions, whose violation
// link becomes NULL. Deleting a lot removes its profiles, results and violations but not the
// analytes. Deleting an analyte removes its results and profiles but not the lot.
TEST_F(ControlsRepositoryTest, DeletesCascadeAndKeepCorrectiveActions)
{
    const qint64 e1 = addEntry(1.0);
    const qint64 e2 = addEntry(2.0);
    const qint64 v1 = violation(e1, "1_3s");
    violation(e2, "1_2s");
    runSync(repo.resolveViolation(v1, QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("r")));

    runSync(repo.deleteEntry(e1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE entry_id = ?"), {e1}), 0);
    const sqlite::Rows actions = runSync(repo.correctiveActions());
    ASSERT_EQ(actions.size(), 1u);
    // correctiveActions() still lists the orphaned action. The rule and names that it joins
    // through the violation come back NULL.
    EXPECT_FALSE(actions[0].value("violation_id").isValid());
    EXPECT_FALSE(actions[0].value("rule").isValid());
    EXPECT_FALSE(actions[0].value("analyte_name").isValid());
    EXPECT_FALSE(actions[0].value("material_name").isValid());
    EXPECT_EQ(actions[0].value("action").toString(), QStringLiteral("a"));

    runSync(repo.upsertProfile(lotId, analyteId, 1.0, 1.0, 1.0, 1.0, false));
    runSync(repo.deleteLot(lotId));
    for (const char *table : {"control_lots", "lot_profiles", "entries", "westgard_violations"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM analytes")), 1);

    // A second lot with a result and a profile, so that the analyte delete has something to
    // cascade through.
    const qint64 lot2 = runSync(repo.createLot(materialId, QStringLiteral("L2"), std::nullopt));
    tick();
    runSync(repo.addEntry(lot2, analyteId, 3.0, false, QStringLiteral("x")));
    runSync(repo.upsertProfile(lot2, analyteId, 1.0, 1.0, 1.0, 1.0, false));
    runSync(repo.deleteAnalyte(analyteId));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM entries")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM lot_profiles")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM control_lots")), 1);
}

// Another program holds a read of the file for longer than the program waits (a backup tool, a
// second copy of the program). Each delete is refused with the locked error, with nothing of it
// done and no transaction left open: the results added afterwards in the same session are in the
// file, and so are the deletes made once the read has ended.
TEST_F(ControlsRepositoryTest, DeletesRefusedUnderAnotherProgramsLongReadLeaveLaterWritesWhole)
{
    const qint64 e1 = addEntry(1.0);
    const qint64 e2 = addEntry(2.0);
    // Case "a result" counts rows with the literal id 1, which is only valid if e1 got that id.
    ASSERT_EQ(e1, 1);
    violation(e1, "1_3s");
    violation(e2, "1_2s");
    runSync(repo.upsertProfile(lotId, analyteId, 1.0, 1.0, 1.0, 1.0, false));
    // What each table holds, as another connection reads the file.
    auto inFile = [this](const char *sql) {
        sqlite::Connection reopened(tdb.path());
        return reopened.query(QLatin1String(sql)).front().first().toLongLong();
    };
    struct Case {
        const char *what;
        std::function<QCoro::Task<>()> remove;
        const char *left; // a count the delete brings to 0
    };
    // The cases run in this order both times. Each delete would otherwise have removed rows that a
    // later case still expects to find.
    const Case cases[] = {
        {"the pair's open violations", [&] { return repo.deleteUnresolvedViolationsForAnalyte(lotId, analyteId); },
         "SELECT COUNT(*) FROM westgard_violations"},
        {"a result", [&] { return repo.deleteEntry(e1); }, "SELECT COUNT(*) FROM entries WHERE id = 1"},
        {"an analyte", [&] { return repo.deleteAnalyte(analyteId); }, "SELECT COUNT(*) FROM analytes"},
        {"a lot", [&] { return repo.deleteLot(lotId); }, "SELECT COUNT(*) FROM control_lots"},
    };

    // A short busy timeout makes each refused delete give up after about 200 ms instead of waiting
    // the full default.
    test::setBusyTimeout(tdb.db(), 200);
    {
        test::OtherConnection reader(tdb.path());
        reader.holdRead();
        for (const Case &k : cases) {
            // Names the case in any failure message from this loop.
            SCOPED_TRACE(k.what);
            try {
                runSync(k.remove());
                ADD_FAILURE() << "the delete was not refused";
            } catch (const sqlite::SqliteError &e) {
                // Only the primary result code is checked, so any extended variant of SQLITE_BUSY
                // is also accepted.
                EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
            }
            // Without this, a transaction left open by the failed delete would silently swallow
            // the writes that follow.
            EXPECT_FALSE(tdb.sync([](sqlite::Connection &c) { return c.inTransaction(); }));
            EXPECT_GT(inFile(k.left), 0);
        }
    }
    // Restores the default timeout before the writes that must succeed.
    test::setBusyTimeout(tdb.db(), sqlite::Connection::kBusyTimeoutMs);

    addEntry(3.0);
    // The later result is visible to another connection, so it was committed and not held inside a
    // leftover transaction.
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM entries"), 3);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        runSync(k.remove());
        EXPECT_EQ(inFile(k.left), 0);
    }
    // Deleting the analyte removed the remaining results, leaving the table empty.
    EXPECT_EQ(inFile("SELECT COUNT(*) FROM entries"), 0);
}

// correctiveActions() returns only the 50 newest actions, newest first, with the rule, analyte and
// material names joined in. Of 55 actions with causes 0..54, it keeps 54 down to 5.
TEST_F(ControlsRepositoryTest, CorrectiveActionsListsTheFiftyNewest)
{
    const qint64 e = addEntry(1.0);
    for (int i = 0; i < 55; ++i) {
        // The tick gives each action a later creation time, so the newest-first order is defined.
        tick();
        runSync(repo.resolveViolation(violation(e, "1_3s"), QString::number(i), QStringLiteral("a"), QStringLiteral("r")));
    }
    const sqlite::Rows list = runSync(repo.correctiveActions());
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front().value("cause").toString(), QStringLiteral("54"));
    EXPECT_EQ(list.back().value("cause").toString(), QStringLiteral("5"));
    EXPECT_EQ(list.front().value("rule").toString(), QStringLiteral("1_3s"));
    EXPECT_EQ(list.front().value("analyte_name").toString(), QStringLiteral("Glucose"));
    EXPECT_EQ(list.front().value("material_name").toString(), QStringLiteral("Control N"));
}

// writeEvaluation sets each judged result's verdict and replaces the pair's open violations with
// the judged hits in one transaction. A hit already stored as resolved for the same result and
// rule is not stored again. A judgement for a result that no longer exists stores nothing. Running
// it twice leaves the same rows.
TEST_F(ControlsRepositoryTest, WriteEvaluationReplacesOpenViolationsInOneTransaction)
{
    const qint64 a = addEntry(1.0);
    const qint64 tA = now;
    const qint64 b = addEntry(2.0);
    const qint64 tB = now;
    // The only open violation before the run. Result a's judgement has no hits, so it disappears.
    violation(a, "1_2s");                       // open: replaced
    const qint64 resolved = violation(b, "2_2s");
    exec(QStringLiteral("UPDATE westgard_violations SET resolved = 1 WHERE id = ?"), {resolved});

    const ViolationWrite h22{QStringLiteral("2_2s"), QStringLiteral("reject"), QStringLiteral("pe"), QStringLiteral("d")};
    const ViolationWrite hR4{QStringLiteral("R_4s"), QStringLiteral("reject"), QStringLiteral("pe"), QStringLiteral("d")};
    std::vector<EntryJudgement> judgements{
        {a, tA, QStringLiteral("accept"), {}},
        {b, tB, QStringLiteral("reject"), {h22, hR4}},
        {987654, tB, QStringLiteral("reject"), {hR4}}, // deleted since it was read
    };
    runSync(repo.writeEvaluation(lotId, analyteId, judgements));
    runSync(repo.writeEvaluation(lotId, analyteId, judgements)); // a second run stores nothing twice

    const std::vector<Entry> list = runSync(repo.entries(lotId, analyteId));
    EXPECT_EQ(list[0].verdict, QStringLiteral("accept"));
    EXPECT_EQ(list[1].verdict, QStringLiteral("reject"));
    const sqlite::Rows open = rows(QStringLiteral("SELECT * FROM westgard_violations WHERE resolved = 0"));
    // b's 2_2s hit matches a resolved violation, so only R_4s is stored as open, once, even after
    // two runs.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].value("entry_id").toLongLong(), b);
    EXPECT_EQ(open[0].value("rule").toString(), QStringLiteral("R_4s"));
    // The new violation takes the judgement's time, tB, as its creation time.
    EXPECT_EQ(open[0].value("created_at").toLongLong(), tB);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM westgard_violations WHERE resolved = 1")), 1);

    // A failing insert leaves the earlier state whole: verdicts and open violations untouched.
    exec(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON westgard_violations "
                        "BEGIN SELECT RAISE(ABORT, 'full'); END"));
    judgements[0].verdict = QStringLiteral("warning");
    judgements[1].hits.push_back({QStringLiteral("1_3s"), QStringLiteral("reject"), QStringLiteral("pe"), QStringLiteral("d")});
    EXPECT_THROW(runSync(repo.writeEvaluation(lotId, analyteId, judgements)), sqlite::SqliteError);
    // Result a's verdict stays "accept", so the verdict update made earlier in the same call was
    // rolled back too.
    EXPECT_EQ(runSync(repo.entries(lotId, analyteId))[0].verdict, QStringLiteral("accept"));
    EXPECT_EQ(openViolations(), 1);
}
