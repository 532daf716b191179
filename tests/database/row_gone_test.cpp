/*
 * Tests the helpers that report a row that is no longer there. executeById throws RowGoneError
 * when its statement matches no row. deleteByIdCascading throws it for an absent id and lets an
 * enclosing transaction roll back. failureText and isRowGone turn the error into a message and
 * pick it out from other exceptions. Fixture seeds one row per table, so adding 1 to any stored id
 * gives an id that is absent.
 */
#include "core/database/row_gone.h"
#include "core/widgets/failure_notice.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qc;

namespace {

struct Fixture {
    test::TempDatabase t;
    qint64 material = 0;
    qint64 lot = 0;
    qint64 entry = 0;

    // Each id is read from lastInsertRowId right after its own insert, before the next insert
    // replaces it.
    Fixture()
    {
        t.sync([&](sqlite::Connection &c) {
            c.execute("INSERT INTO control_materials(name, section, created_at) VALUES('M', 'biochem', 1)");
            material = c.lastInsertRowId();
            c.execute("INSERT INTO control_lots(material_id, lot_number, created_at) VALUES(?, 'L', 1)", {material});
            lot = c.lastInsertRowId();
            c.execute("INSERT INTO analytes(material_id, name, created_at) VALUES(?, 'A', 1)", {material});
            // The analyte id is taken inline from lastInsertRowId, which still holds the analytes
            // insert at this point.
            c.execute("INSERT INTO entries(lot_id, analyte_id, value, entered_at) VALUES(?, ?, 5, 1)",
                      {lot, c.lastInsertRowId()});
            entry = c.lastInsertRowId();
        });
    }

    // Counts in a separate job, so it sees the table after the previous job's transaction has
    // ended.
    qint64 count(const char *table)
    {
        return t.sync([table](sqlite::Connection &c) {
            return c.query(QStringLiteral("SELECT COUNT(*) n FROM %1").arg(QLatin1String(table))).front().value("n").toLongLong();
        });
    }
};

} // namespace

TEST(RowGone, AWriteByIdThatFindsNoRowFailsAndOneThatFindsItCounts)
{
    Fixture f;
    const QString update = QStringLiteral("UPDATE entries SET value = ? WHERE id = ?");
    // The fixture holds one entry, so f.entry + 1 matches nothing and executeById must throw.
    EXPECT_THROW(f.t.sync([&](sqlite::Connection &c) { executeById(c, update, {7.0, f.entry + 1}); }), RowGoneError);
    // The same value again still matches the row: that is a change, not a gone row.
    EXPECT_EQ(f.t.sync([&](sqlite::Connection &c) { return executeById(c, update, {5.0, f.entry}); }), 1);
}

TEST(RowGone, ACascadeDeleteOfARowAlreadyGoneFailsAndLeavesTheCallersTransactionToIt)
{
    Fixture f;
    // On its own: nothing deleted, no transaction left open.
    EXPECT_THROW(f.t.sync([&](sqlite::Connection &c) { deleteByIdCascading(c, "control_lots", f.lot + 1); }), RowGoneError);
    // The failed delete must not leave a transaction open on the shared connection.
    EXPECT_FALSE(f.t.sync([](sqlite::Connection &c) { return c.inTransaction(); }));
    // Inside the caller's transaction: the caller's earlier write goes with the failure.
    EXPECT_THROW(f.t.sync([&](sqlite::Connection &c) {
        sqlite::Transaction tx(c);
        // This delete succeeds. The next one throws before commit(), so tx is destroyed
        // uncommitted and this entry is restored; the count of 1 below shows it.
        deleteByIdCascading(c, "entries", f.entry);
        deleteByIdCascading(c, "control_lots", f.lot + 1);
        tx.commit();
    }),
                 RowGoneError);
    EXPECT_EQ(f.count("entries"), 1);
    EXPECT_EQ(f.count("control_lots"), 1);
    // A row that is there goes with what hangs on it.
    f.t.sync([&](sqlite::Connection &c) { deleteByIdCascading(c, "control_lots", f.lot); });
    EXPECT_EQ(f.count("control_lots"), 0);
    EXPECT_EQ(f.count("entries"), 0);
}

TEST(RowGone, TheFailureIsToldInPlainWordsAndKnownForWhatItIs)
{
    const std::exception_ptr gone = std::make_exception_ptr(RowGoneError());
    EXPECT_EQ(failureText(QStringLiteral("اقدام اصلاحی ثبت نشد"), gone),
              QStringLiteral("اقدام اصلاحی ثبت نشد: این مورد دیگر وجود ندارد؛ در جای دیگری حذف شده است"));
    EXPECT_TRUE(isRowGone(gone));
    // Only RowGoneError counts. A plain runtime_error, an SqliteError with code 5 and a null
    // pointer all give false.
    EXPECT_FALSE(isRowGone(std::make_exception_ptr(std::runtime_error("disk"))));
    EXPECT_FALSE(isRowGone(std::make_exception_ptr(sqlite::SqliteError(5, QStringLiteral("busy")))));
    EXPECT_FALSE(isRowGone(nullptr));
}
