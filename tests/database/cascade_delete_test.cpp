#include "core/database/cascade_delete.h"
#include "support/other_connection.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

using namespace qc;

namespace {

// Two materials, each with two lots and two analytes; results of every pair, a violation on
// most results (two on some), corrective actions on part of the violations, profiles of
// every pair. Made the same way in every database, so the ids match.
void fill(sqlite::Connection &c)
{
    sqlite::Transaction tx(c);
    for (int m = 0; m < 2; ++m) {
        c.execute("INSERT INTO control_materials(name, section, created_at) VALUES(?, 'biochem', 1)", {QStringLiteral("M%1").arg(m)});
        const qint64 material = c.lastInsertRowId();
        std::vector<qint64> lots, analytes;
        for (int i = 0; i < 2; ++i) {
            c.execute("INSERT INTO control_lots(material_id, lot_number, created_at) VALUES(?, ?, 1)", {material, QStringLiteral("L%1").arg(i)});
            lots.push_back(c.lastInsertRowId());
            c.execute("INSERT INTO analytes(material_id, name, created_at) VALUES(?, ?, 1)", {material, QStringLiteral("A%1").arg(i)});
            analytes.push_back(c.lastInsertRowId());
        }
        for (qint64 lot : lots)
            for (qint64 analyte : analytes) {
                c.execute("INSERT INTO lot_profiles(lot_id, analyte_id, mean, sd, updated_at) VALUES(?, ?, 100, 2, 1)", {lot, analyte});
                for (int k = 0; k < 6; ++k) {
                    c.execute("INSERT INTO entries(lot_id, analyte_id, value, entered_at) VALUES(?, ?, ?, ?)",
                              {lot, analyte, 100.0 + k, qint64(1000 + k)});
                    const qint64 entry = c.lastInsertRowId();
                    for (int v = 0; v < (k % 3); ++v) {
                        c.execute("INSERT INTO westgard_violations(entry_id, rule, verdict, resolved, created_at) "
                                  "VALUES(?, ?, 'reject', ?, 5)",
                                  {entry, v ? QStringLiteral("R_4s") : QStringLiteral("1_3s"), (k + v) % 2});
                        const qint64 violation = c.lastInsertRowId();
                        if ((entry + v) % 2 == 0)
                            c.execute("INSERT INTO corrective_actions(violation_id, cause, action, created_at) "
                                      "VALUES(?, 'c', 'a', 6)",
                                      {violation});
                    }
                }
            }
    }
    // An action whose violation was already gone.
    c.execute("INSERT INTO corrective_actions(violation_id, cause, action, created_at) VALUES(NULL, 'c', 'a', 7)");
    tx.commit();
}

// Every row of every table of the fixture, and the stored schema.
QStringList contents(sqlite::Connection &c)
{
    QStringList out;
    for (const char *table : {"control_materials", "control_lots", "analytes", "lot_profiles", "entries",
                              "westgard_violations", "corrective_actions"})
        for (const sqlite::Row &row : c.query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)))) {
            QStringList cells;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                cells << it.key() + QLatin1Char('=') + (it->isValid() ? it->toString() : QStringLiteral("NULL"));
            out << QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char(','));
        }
    return out;
}

QStringList schema(sqlite::Connection &c)
{
    QStringList out;
    for (const sqlite::Row &row : c.query("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name"))
        out << row.value("type").toString() + QLatin1Char('|') + row.value("name").toString() + QLatin1Char('|') +
                   row.value("sql").toString();
    return out;
}

struct Deletion {
    const char *what;
    const char *table;
    const char *where;
    QVariantList params;
};

const Deletion kDeletions[] = {
    {"a lot", "control_lots", "id = ?", {qint64(1)}},
    {"an analyte", "analytes", "id = ?", {qint64(2)}},
    {"a material", "control_materials", "id = ?", {qint64(2)}},
    {"a result with two violations", "entries", "id = ?", {qint64(3)}},
    {"a result without violations", "entries", "id = ?", {qint64(1)}},
    {"the results of a pair", "entries", "lot_id = ? AND analyte_id = ?", {qint64(1), qint64(1)}},
    {"the open violations of a pair", "westgard_violations",
     "resolved = 0 AND entry_id IN (SELECT id FROM entries WHERE lot_id = ? AND analyte_id = ?)", {qint64(1), qint64(1)}},
    {"violations by a list of ids", "westgard_violations", "id IN (SELECT value FROM json_each(?))",
     {QStringLiteral("[1,2,3,5,8,13,21]")}},
    {"nothing", "entries", "id = ?", {qint64(999)}},
};

// The statements run on a connection while it is alive, as SQLite reports them.
class StatementLog {
public:
    explicit StatementLog(sqlite::Connection &c) : m_c(c)
    {
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &StatementLog::note, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_c.handle(), 0, nullptr, nullptr); }
    // The statements since the last call that contain `part`.
    QStringList take(const char *part)
    {
        const QStringList seen = m_seen.filter(QLatin1String(part), Qt::CaseInsensitive);
        m_seen.clear();
        return seen;
    }

private:
    static int note(unsigned, void *self, void *, void *sql)
    {
        static_cast<StatementLog *>(self)->m_seen << QString::fromUtf8(static_cast<const char *>(sql));
        return 0;
    }
    sqlite::Connection &m_c;
    QStringList m_seen;
};

} // namespace

// What is left equals what SQLite's own cascade leaves, and the stored schema stays as it was.
TEST(CascadeDelete, LeavesWhatThePlainCascadeLeaves)
{
    for (const Deletion &d : kDeletions) {
        test::TempDatabase plain, ours;
        QStringList want, before;
        plain.sync([&](sqlite::Connection &c) {
            fill(c);
            c.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(d.table), QLatin1String(d.where)), d.params);
            want = contents(c);
        });
        ours.sync([&](sqlite::Connection &c) {
            fill(c);
            before = schema(c);
            const QStringList all = contents(c);
            const int deleted = sqlite::deleteCascading(c, QLatin1String(d.table), QLatin1String(d.where), d.params);
            EXPECT_EQ(contents(c), want) << d.what;
            EXPECT_EQ(schema(c), before) << d.what;
            EXPECT_EQ(deleted == 0, all == want) << d.what;
            EXPECT_FALSE(c.inTransaction()) << d.what;
        });
    }
}

// A failure in the middle (here a refused update of a corrective action, after results and
// violations were already deleted and the search indexes made) leaves everything as it was,
// and inside a caller's transaction leaves that transaction's own work.
TEST(CascadeDelete, AFailureInTheMiddleLeavesEverythingAsItWas)
{
    test::TempDatabase t;
    t.sync([](sqlite::Connection &c) {
        fill(c);
        // The last action on a violation of the lot's results.
        const qint64 last = c.query("SELECT MAX(a.id) AS id FROM corrective_actions a JOIN westgard_violations v ON "
                                    "v.id = a.violation_id JOIN entries e ON e.id = v.entry_id WHERE e.lot_id = 1")
                                .front()
                                .value("id")
                                .toLongLong();
        ASSERT_GT(last, 0);
        c.execBatch(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF violation_id ON corrective_actions "
                                   "WHEN OLD.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(last));
        const QStringList rows = contents(c), stored = schema(c);
        EXPECT_THROW(sqlite::deleteCascading(c, "control_lots", "id = ?", {qint64(1)}), sqlite::SqliteError);
        EXPECT_EQ(contents(c), rows);
        EXPECT_EQ(schema(c), stored);
        EXPECT_FALSE(c.inTransaction());

        sqlite::Transaction tx(c);
        c.execute("UPDATE control_materials SET name = 'kept' WHERE id = 1");
        EXPECT_THROW(sqlite::deleteCascading(c, "control_lots", "id = ?", {qint64(1)}), sqlite::SqliteError);
        EXPECT_TRUE(c.inTransaction());
        tx.commit();
        EXPECT_EQ(c.query("SELECT name FROM control_materials WHERE id = 1").front().value("name").toString(), "kept");
        EXPECT_EQ(c.query("SELECT COUNT(*) AS n FROM entries WHERE lot_id = 1").front().value("n").toLongLong(), 12);
        EXPECT_EQ(schema(c), stored);
    });
}

// Another program reads the file for longer than the program waits: the delete is refused with
// the locked error, nothing of it stays, and no transaction is left open, so the writes that
// follow once the read has ended are made and are in the file. Inside a caller's transaction
// the refusal comes at the caller's COMMIT, which rolls back the whole transaction.
TEST(CascadeDelete, UnderAnotherProgramsLongReadIsRefusedAndLeavesNoTransactionOpen)
{
    for (const bool insideCallersTransaction : {false, true}) {
        SCOPED_TRACE(insideCallersTransaction ? "inside the caller's transaction" : "alone");
        test::TempDatabase t;
        QStringList before;
        t.sync([&](sqlite::Connection &c) {
            fill(c);
            before = contents(c);
        });
        test::setBusyTimeout(t.db(), 200);
        {
            test::OtherConnection reader(t.path());
            reader.holdRead();
            // Checked inside the same job: the worker would end a transaction left open after it.
            t.sync([&](sqlite::Connection &c) {
                try {
                    if (insideCallersTransaction) {
                        sqlite::Transaction tx(c);
                        c.execute("UPDATE control_materials SET name = 'renamed' WHERE id = 1");
                        sqlite::deleteCascading(c, "control_lots", "id = ?", {qint64(1)});
                        tx.commit();
                    } else {
                        sqlite::deleteCascading(c, "control_lots", "id = ?", {qint64(1)});
                    }
                    ADD_FAILURE() << "the delete was not refused";
                } catch (const sqlite::SqliteError &e) {
                    EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
                }
                EXPECT_FALSE(c.inTransaction());
                EXPECT_EQ(contents(c), before);
            });
        }
        test::setBusyTimeout(t.db(), sqlite::Connection::kBusyTimeoutMs);
        t.sync([](sqlite::Connection &c) {
            c.execute("INSERT INTO settings(key, value) VALUES('after', 'the read')");
            EXPECT_EQ(sqlite::deleteCascading(c, "entries", "id = ?", {qint64(3)}), 1);
            EXPECT_FALSE(c.inTransaction());
        });
        sqlite::Connection reopened(t.path());
        EXPECT_EQ(reopened.query("SELECT value FROM settings WHERE key = 'after'").size(), 1u);
        EXPECT_TRUE(reopened.query("SELECT id FROM entries WHERE id = 3").empty());
        EXPECT_EQ(reopened.query("SELECT id FROM control_lots WHERE id = 1").size(), 1u);
    }
}

// Another program writes for a moment: the delete waits for it, as a plain statement would,
// and both writes are in the file.
TEST(CascadeDelete, WaitsForAnotherProgramsShortWrite)
{
    test::TempDatabase t;
    t.sync([](sqlite::Connection &c) { fill(c); });
    test::OtherConnection writer(t.path());
    writer.holdWrite(QStringLiteral("other_write"), 800);
    const int deleted = t.sync([](sqlite::Connection &c) {
        const int n = sqlite::deleteCascading(c, "control_lots", "id = ?", {qint64(1)});
        EXPECT_FALSE(c.inTransaction());
        return n;
    });
    EXPECT_EQ(deleted, 1);
    writer.release();
    sqlite::Connection reopened(t.path());
    EXPECT_TRUE(reopened.query("SELECT id FROM entries WHERE lot_id = 1").empty());
    EXPECT_EQ(reopened.query("SELECT value FROM settings WHERE key = 'other_write'").size(), 1u);
}

// The schema's foreign keys are read on the first delete and again only after the schema has
// changed (here by another program, which adds a table that refers to the results); a search
// index is made for many parent rows only, not for a result or two.
TEST(CascadeDelete, ReadsTheKeysOncePerSchemaAndIndexesOnlyForManyRows)
{
    test::TempDatabase t;
    t.sync([&](sqlite::Connection &c) {
        fill(c);
        StatementLog log(c);
        auto deleted = [&](const char *where, const QVariantList &params) {
            return sqlite::deleteCascading(c, "entries", QLatin1String(where), params);
        };
        EXPECT_EQ(deleted("id = ?", {qint64(3)}), 1); // a result with two violations
        EXPECT_FALSE(log.take("pragma_foreign_key_list").isEmpty());
        EXPECT_EQ(deleted("id IN (?, ?)", {qint64(5), qint64(6)}), 2);
        EXPECT_TRUE(log.take("CREATE INDEX").isEmpty());

        EXPECT_EQ(deleted("lot_id = ? AND analyte_id = ?", {qint64(1), qint64(2)}), 6);
        // Six results with six violations: both unindexed child keys are searched through an index.
        const QStringList made = log.take("CREATE INDEX");
        ASSERT_EQ(made.size(), 2);
        EXPECT_TRUE(made[0].contains("ON \"westgard_violations\"(\"entry_id\")")) << made[0].toStdString();
        EXPECT_TRUE(made[1].contains("ON \"corrective_actions\"(\"violation_id\")")) << made[1].toStdString();
        EXPECT_EQ(deleted("lot_id = ? AND analyte_id = ?", {qint64(2), qint64(1)}), 6);
        EXPECT_TRUE(log.take("pragma_foreign_key_list").isEmpty()); // its own scratch indexes change nothing

        {
            sqlite::Connection other(t.path());
            other.execBatch("CREATE TABLE lab_notes(id INTEGER PRIMARY KEY, "
                            "entry_id INTEGER REFERENCES entries(id) ON DELETE CASCADE);"
                            "INSERT INTO lab_notes(entry_id) SELECT id FROM entries;");
        }
        EXPECT_EQ(deleted("lot_id = ? AND analyte_id = ?", {qint64(2), qint64(2)}), 6);
        const QStringList all = log.take("");
        EXPECT_FALSE(all.filter("pragma_foreign_key_list").isEmpty());
        EXPECT_EQ(all.filter("CREATE INDEX").filter("ON \"lab_notes\"(\"entry_id\")").size(), 1);
        EXPECT_EQ(c.query("SELECT * FROM lab_notes WHERE entry_id NOT IN (SELECT id FROM entries)").size(), 0u);
        EXPECT_EQ(c.query("SELECT name FROM sqlite_schema WHERE name LIKE 'scratch%'").size(), 0u);
    });
}
