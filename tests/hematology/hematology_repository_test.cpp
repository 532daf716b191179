/*
 * Exercises HematologyRepository against a temporary database, driving each asynchronous call to
 * completion with runSync. The fixture pins the clock to a fixed millisecond so that creation
 * times, and therefore list order, are predictable. Each test moves that clock forward before a
 * save to set its creation time. The tests cover worksheet save, update and delete, the
 * newest-first capped lists, how NULL columns read back, the column mapping of saveCheck, and the
 * error every call raises when the database was never opened.
 */
#include "features/hematology/hematology_repository.h"
#include "core/database/row_gone.h"

#include "core/utils/clock.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

using test::runSync;

// Members are built in declaration order, so the database exists before repo is handed its handle;
// moving repo above db would pass it an unbuilt database.
class HematologyRepositoryTest : public ::testing::Test {
protected:
    HematologyRepositoryTest() { clock::setNowForTesting(now); }
    // The clock override is cleared on teardown, so a pinned time never leaks into the next test.
    ~HematologyRepositoryTest() override { clock::setNowForTesting(std::nullopt); }

    // Saves with title "T", the fixture's fixed reference date and an empty summary, and returns
    // the new row id; the creation time comes from whatever the clock is pinned to at the call.
    qint64 save(const QString &type, const QString &payload = QStringLiteral("{}"))
    {
        return runSync(repo.saveWorksheet(type, QStringLiteral("T"), now, payload, QStringLiteral("{}")));
    }
    std::vector<qint64> ids(const std::vector<HemaWorksheetRow> &rows)
    {
        std::vector<qint64> out;
        for (const HemaWorksheetRow &r : rows)
            out.push_back(r.id);
        return out;
    }
    // Runs raw SQL on the database's own connection, which lets tests read columns the repository
    // does not return.
    sqlite::Rows query(const QString &sql)
    {
        return db.sync([sql](sqlite::Connection &c) { return c.query(sql); });
    }

    qint64 now = 1'710'000'000'000;
    test::TempDatabase db;
    HematologyRepository repo{db.db()};
};

TEST_F(HematologyRepositoryTest, SaveAndUpdateKeepTypeCreationAndPlace)
{
    // Created at now; the second sheet below is created 1000 ms later, which is what puts it first
    // in the history.
    const qint64 first = runSync(repo.saveWorksheet(QStringLiteral("tbritin10"), QStringLiteral("T-Brittin 10"), now,
                                                    QStringLiteral("{\"samples\":10}"), QStringLiteral("{\"a\":1}")));
    clock::setNowForTesting(now + 1000);
    const qint64 second = save(QStringLiteral("tbritin10"));

    clock::setNowForTesting(now + 5000);
    EXPECT_TRUE(runSync(repo.updateWorksheet(first, QStringLiteral("renamed"), now + 5000, QStringLiteral("{\"p\":2}"),
                                             QStringLiteral("{\"s\":3}"))));

    const std::vector<HemaWorksheetRow> rows = runSync(repo.worksheetHistory(QStringLiteral("tbritin10")));
    // Editing the older sheet does not move it up: the list is by creation.
    ASSERT_EQ(ids(rows), (std::vector<qint64>{second, first}));
    const HemaWorksheetRow &edited = rows[1];
    EXPECT_EQ(edited.testType, QStringLiteral("tbritin10"));
    EXPECT_EQ(edited.title, QStringLiteral("renamed"));
    EXPECT_EQ(edited.refDate, now + 5000);
    EXPECT_EQ(edited.createdAt, now);
    EXPECT_EQ(edited.payload, QStringLiteral("{\"p\":2}"));
    EXPECT_EQ(edited.summary, QStringLiteral("{\"s\":3}"));

    // A row deleted meanwhile: an update changes nothing and tells the caller, who keeps the
    // sheet as a new one; a second delete is not reported done.
    runSync(repo.deleteWorksheet(first));
    // The update reports false rather than throwing when its row is gone.
    EXPECT_FALSE(runSync(repo.updateWorksheet(first, QStringLiteral("x"), now, QStringLiteral("{}"),
                                              QStringLiteral("{}"))));
    EXPECT_THROW(runSync(repo.deleteWorksheet(first)), RowGoneError);
    EXPECT_EQ(ids(runSync(repo.worksheetHistory(QStringLiteral("tbritin10")))), (std::vector<qint64>{second}));
}

TEST_F(HematologyRepositoryTest, ListsAreNewestFirstAndCapped)
{
    std::vector<qint64> replicate;
    for (int i = 0; i < 35; ++i) {
        // Each sheet gets a creation time one millisecond later than the one before, so index 34
        // is the newest.
        clock::setNowForTesting(now + i);
        replicate.push_back(save(QStringLiteral("replicate")));
    }
    // Another type, and one whose name differs only in case, stay out of the filter.
    save(QStringLiteral("duplicate"));
    save(QStringLiteral("Replicate"));

    const std::vector<HemaWorksheetRow> history = runSync(repo.worksheetHistory(QStringLiteral("replicate")));
    ASSERT_EQ(history.size(), 30u);
    EXPECT_EQ(history.front().id, replicate[34]);
    // With 35 rows and a cap of 30, the oldest five are dropped: the list runs from index 34 down
    // to index 5.
    EXPECT_EQ(history.back().id, replicate[5]);
    EXPECT_EQ(ids(runSync(repo.worksheetHistory(QStringLiteral("replicate"), 1))), (std::vector<qint64>{replicate[34]}));

    for (int i = 0; i < 90; ++i)
        save(QStringLiteral("duplicate"));
    // The clock is still at now + 34, so this list mixes types and holds 93 rows sharing that
    // millisecond: replicate[34], the two odd types and the 90 duplicates. The next seven are
    // replicate[33] down to replicate[27], which reach the cap of 100.
    const std::vector<HemaWorksheetRow> all = runSync(repo.allWorksheets());
    ASSERT_EQ(all.size(), 100u);
    // 127 rows in all; the 27 oldest (by time) are left out.
    EXPECT_EQ(all.back().id, replicate[27]);
}

TEST_F(HematologyRepositoryTest, SameMillisecondOrdersByInsertion)
{
    // All three saves share one millisecond, so only insertion order can separate them.
    const qint64 a = save(QStringLiteral("duplicate"));
    const qint64 b = save(QStringLiteral("duplicate"));
    const qint64 c = save(QStringLiteral("duplicate"));
    EXPECT_EQ(ids(runSync(repo.worksheetHistory(QStringLiteral("duplicate")))), (std::vector<qint64>{c, b, a}));
    EXPECT_EQ(ids(runSync(repo.allWorksheets())), (std::vector<qint64>{c, b, a}));
    EXPECT_EQ(ids(runSync(repo.worksheetHistory(QStringLiteral("duplicate"), 1))), (std::vector<qint64>{c}));
}

TEST_F(HematologyRepositoryTest, NullTitleAndDateReadAsMissing)
{
    // The insert bypasses the repository and leaves title, ref_date and summary out, so those
    // columns hold no value.
    db.sync([](sqlite::Connection &c) {
        c.execute(QStringLiteral("INSERT INTO hema_worksheet(test_type, payload, created_at) VALUES('tbritin5', '{}', 7)"));
    });
    const std::vector<HemaWorksheetRow> rows = runSync(repo.worksheetHistory(QStringLiteral("tbritin5")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, std::nullopt);
    EXPECT_EQ(rows[0].refDate, std::nullopt);
    // A missing summary reads as an empty string, unlike title and date, which read as absent
    // optionals.
    EXPECT_EQ(rows[0].summary, QString());
    EXPECT_EQ(rows[0].createdAt, 7);
}

TEST_F(HematologyRepositoryTest, SaveCheckPutsEachValueInItsColumn)
{
    // The text carries quotes and a second statement; storing it verbatim, with the table still
    // queryable afterwards, shows each value lands in its own column.
    const QString hostile = QStringLiteral("'); DROP TABLE hema_check;--");
    runSync(repo.saveCheck(QStringLiteral("S-12"), QStringLiteral("WBC"), 1.5, std::nullopt, 13.2,
                           QStringLiteral("flag"), hostile, true));
    // Arguments run sample id, parameter, initial, repeat and final result, reason, approver,
    // reportable; this call flips which results are present.
    runSync(repo.saveCheck(QString(), hostile, std::nullopt, -2.0, std::nullopt, QString(), QString(), false));

    const sqlite::Rows rows = query(QStringLiteral(
        "SELECT sample_id, parameter, initial_result, reason, repeat_result, final_result, approved_by, reportable, "
        "created_at FROM hema_check ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);
    const sqlite::Row &a = rows[0];
    EXPECT_EQ(a["sample_id"], QStringLiteral("S-12"));
    EXPECT_EQ(a["parameter"], QStringLiteral("WBC"));
    EXPECT_EQ(a["initial_result"], 1.5);
    EXPECT_EQ(a["reason"], QStringLiteral("flag"));
    // An empty optional is stored as NULL, which reads back as an invalid QVariant.
    EXPECT_FALSE(a["repeat_result"].isValid());
    EXPECT_EQ(a["final_result"], 13.2);
    EXPECT_EQ(a["approved_by"], hostile);
    // Reportable is kept as an integer 1 or 0, and created_at comes from the pinned clock.
    EXPECT_EQ(a["reportable"], qint64(1));
    EXPECT_EQ(a["created_at"], now);

    const sqlite::Row &b = rows[1];
    // Empty texts are stored as empty texts, not NULL.
    EXPECT_EQ(b["sample_id"].typeId(), QMetaType::QString);
    EXPECT_EQ(b["sample_id"], QString());
    EXPECT_EQ(b["parameter"], hostile);
    EXPECT_FALSE(b["initial_result"].isValid());
    EXPECT_EQ(b["repeat_result"], -2.0);
    EXPECT_FALSE(b["final_result"].isValid());
    EXPECT_EQ(b["reason"].typeId(), QMetaType::QString);
    EXPECT_EQ(b["reportable"], qint64(0));
}

TEST(HematologyRepositoryState, UnopenedDatabaseThrowsAndRunsNothing)
{
    // The path's directory does not exist and init() is never called, so the database stays
    // unopened.
    AppDatabase closed(QStringLiteral("/nonexistent/never-opened.db"));
    HematologyRepository repo(closed);
    try {
        runSync(repo.saveWorksheet(QStringLiteral("tbritin5"), QStringLiteral("T"), 1, QStringLiteral("{}"),
                                   QStringLiteral("{}")));
        FAIL() << "saveWorksheet must fail";
    } catch (const DatabaseStateError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("دیتابیس مقداردهی اولیه نشده است. init() را صدا بزنید."));
    }
    EXPECT_THROW(runSync(repo.updateWorksheet(1, QString(), 1, QString(), QString())), DatabaseStateError);
    EXPECT_THROW(runSync(repo.allWorksheets()), DatabaseStateError);
    EXPECT_THROW(runSync(repo.worksheetHistory(QStringLiteral("replicate"))), DatabaseStateError);
    EXPECT_THROW(runSync(repo.deleteWorksheet(1)), DatabaseStateError);
    EXPECT_THROW(runSync(repo.saveCheck({}, QStringLiteral("WBC"), {}, {}, {}, {}, {}, false)), DatabaseStateError);
    // No call creates the database file as a side effect of failing.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent/never-opened.db")));
}

} // namespace
} // namespace qc
