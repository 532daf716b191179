// The saved validation records: the repository over a real file and the JSON forms it stores.
#include "core/utils/clock.h"
#include "features/validation/records/record_json.h"
#include "features/validation/records/validation_repository.h"
#include "support/run_sync.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qc;
using qc::test::runSync;

namespace {

// The clock is pinned to one instant so created_at values are known, and TearDown removes the
// override. Each test uses its own TempDatabase file with a repository over it.
class ValidationRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { clock::setNowForTesting(qint64(1710913500000)); }
    void TearDown() override { clock::setNowForTesting(std::nullopt); }

    // rawRow reads the row with its own query, bypassing the repository. front() assumes the id
    // exists.
    sqlite::Row rawRow(qint64 id)
    {
        return t.sync([id](sqlite::Connection &c) {
            return c.query(QStringLiteral("SELECT * FROM validation_records WHERE id = ?"), {id}).front();
        });
    }

    test::TempDatabase t;
    ValidationRepository repo{t.db()};
};

} // namespace

// An absent title or author is stored as NULL. created_at is read from the clock at save time: the
// second save comes 100000 ms later, and its row shows that later time.
TEST_F(ValidationRepositoryTest, SaveStoresEachColumnAndNullForAnAbsentTitleOrAuthor)
{
    const qint64 full = runSync(repo.save("linearity", QString("Glucose"), R"({"high":"500"})", R"({"headline":"h","accepted":true})",
                                          QString("مدیر سیستم")));
    clock::setNowForTesting(qint64(1710913600000));
    const qint64 bare = runSync(repo.save("linearity", std::nullopt, "{}", "{}", std::nullopt));
    EXPECT_NE(full, bare);

    const sqlite::Row a = rawRow(full);
    EXPECT_EQ(a.value("tool").toString(), "linearity");
    EXPECT_EQ(a.value("title").toString(), "Glucose");
    EXPECT_EQ(a.value("payload").toString(), R"({"high":"500"})");
    EXPECT_EQ(a.value("summary").toString(), R"({"headline":"h","accepted":true})");
    EXPECT_EQ(a.value("created_by").toString(), "مدیر سیستم");
    EXPECT_EQ(a.value("created_at").toLongLong(), 1710913500000);

    const sqlite::Row b = rawRow(bare);
    EXPECT_TRUE(b.value("title").isNull());
    EXPECT_TRUE(b.value("created_by").isNull());
    EXPECT_EQ(b.value("created_at").toLongLong(), 1710913600000);
}

// An update rewrites title, payload and summary; here std::nullopt sets the title to NULL. tool,
// created_by and created_at keep their insert values even though the clock moved, and the other
// row is untouched.
TEST_F(ValidationRepositoryTest, UpdateRewritesTitlePayloadAndSummaryOnly)
{
    const qint64 id = runSync(repo.save("regression", QString("old"), "{\"x\":\"1\"}", "{}", QString("Author A")));
    const qint64 other = runSync(repo.save("regression", QString("other"), "{}", "{}", QString("Author A")));
    clock::setNowForTesting(qint64(1710999999000));
    runSync(repo.update(id, "{\"x\":\"2\"}", R"({"headline":"new","accepted":null})", std::nullopt));

    const sqlite::Row row = rawRow(id);
    EXPECT_TRUE(row.value("title").isNull());
    EXPECT_EQ(row.value("payload").toString(), "{\"x\":\"2\"}");
    EXPECT_EQ(row.value("summary").toString(), R"({"headline":"new","accepted":null})");
    EXPECT_EQ(row.value("tool").toString(), "regression");
    EXPECT_EQ(row.value("created_by").toString(), "Author A");
    EXPECT_EQ(row.value("created_at").toLongLong(), 1710913500000);
    EXPECT_EQ(rawRow(other).value("title").toString(), "other");
}

// Each tool gets 55 rows at 1 s steps, then elisa gets two rows sharing a later instant. history
// returns the 50 newest elisa rows: the two tied rows (newer id first), then titles 54 down to 7,
// which is 48 more.
TEST_F(ValidationRepositoryTest, HistoryListsTheFiftyNewestOfTheToolOnly)
{
    for (int i = 0; i < 55; ++i) {
        clock::setNowForTesting(qint64(1710000000000) + i * 1000);
        runSync(repo.save("elisa", QString::number(i), "{}", "{}", std::nullopt));
        runSync(repo.save("ttest", QString::number(i), "{}", "{}", std::nullopt));
    }
    // Two rows of one moment: the later row lists first.
    clock::setNowForTesting(qint64(1720000000000));
    const qint64 first = runSync(repo.save("elisa", QString("tie 1"), "{}", "{}", std::nullopt));
    const qint64 second = runSync(repo.save("elisa", QString("tie 2"), "{}", "{}", std::nullopt));

    const sqlite::Rows rows = runSync(repo.history("elisa"));
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows[0].value("id").toLongLong(), second);
    EXPECT_EQ(rows[1].value("id").toLongLong(), first);
    EXPECT_EQ(rows[2].value("title").toString(), "54");
    EXPECT_EQ(rows[49].value("title").toString(), "7");
    for (const sqlite::Row &row : rows)
        EXPECT_EQ(row.value("tool").toString(), "elisa");
    // An unknown tool gives an empty list, not an error.
    EXPECT_TRUE(runSync(repo.history("bias_te_sigma")).empty());
}

// Once a row is removed, both update and a second remove of its id raise RecordMissingError. The
// other row is unaffected.
TEST_F(ValidationRepositoryTest, UpdateOrDeleteOfAMissingRowRaisesAndDeleteRemovesOneRow)
{
    const qint64 keep = runSync(repo.save("ttest", std::nullopt, "{}", "{}", std::nullopt));
    const qint64 gone = runSync(repo.save("ttest", std::nullopt, "{}", "{}", std::nullopt));
    runSync(repo.remove(gone));
    EXPECT_THROW(runSync(repo.update(gone, "{}", "{}", std::nullopt)), RecordMissingError);
    EXPECT_THROW(runSync(repo.remove(gone)), RecordMissingError);
    const sqlite::Rows rows = runSync(repo.history("ttest"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("id").toLongLong(), keep);
}

// On a database that was never opened, every operation raises DatabaseStateError, and no file is
// created at that path.
TEST(ValidationRepositoryClosed, EveryOperationGivesTheStateError)
{
    QTemporaryDir dir;
    AppDatabase closed(dir.filePath("never-opened.db"));
    ValidationRepository repo(closed);
    EXPECT_THROW(runSync(repo.history("ttest")), DatabaseStateError);
    EXPECT_THROW(runSync(repo.save("ttest", std::nullopt, "{}", "{}", std::nullopt)), DatabaseStateError);
    EXPECT_THROW(runSync(repo.update(1, "{}", "{}", std::nullopt)), DatabaseStateError);
    EXPECT_THROW(runSync(repo.remove(1)), DatabaseStateError);
    EXPECT_FALSE(QFile::exists(dir.filePath("never-opened.db")));
}

// ---- JSON forms ------------------------------------------------------------------

TEST(RecordJson, SummaryBytesAreCompactOrderedAndRaw)
{
    EXPECT_EQ(recordSummaryText("r=0.9997 • Slope=1.006", false).toUtf8(),
              QByteArray("{\"headline\":\"r=0.9997 \xE2\x80\xA2 Slope=1.006\",\"accepted\":false}"));
    // A missing verdict is written as JSON null.
    EXPECT_EQ(recordSummaryText("n=20 • CV=1.85%", std::nullopt), R"({"headline":"n=20 • CV=1.85%","accepted":null})");
    EXPECT_EQ(recordSummaryText("خطی در کل بازه", true), R"({"headline":"خطی در کل بازه","accepted":true})");

    // A payload keeps the order the tool gave its keys, not the alphabet's.
    OrderedJson payload = OrderedJson::object();
    // OrderedJson keeps insertion order. The newline inside the value is escaped as \n in the
    // output.
    payload["tubes"] = "0.1\n6.1";
    payload["ref_first"] = "0";
    payload["allowed"] = "5";
    EXPECT_EQ(recordJsonText(payload), R"({"tubes":"0.1\n6.1","ref_first":"0","allowed":"5"})");
    // NaN has no JSON form, so recordJsonText throws invalid_argument instead of writing text.
    EXPECT_THROW(recordJsonText(OrderedJson{{"cv", std::nan("")}}), std::invalid_argument);
}

// Each field is read on its own and falls back when its type is wrong: headline becomes empty,
// accepted becomes nullopt. The same fallbacks apply to NULL, empty, non-JSON or non-object input.
// Key order does not matter.
TEST(RecordJson, SummariesAreReadLeniently)
{
    struct Case {
        const char *what;
        QVariant stored;
        QString headline;
        std::optional<bool> accepted;
    };
    const Case cases[] = {
        {"NULL", QVariant(), "", std::nullopt},
        {"empty", QString(""), "", std::nullopt},
        {"not JSON", QString("x"), "", std::nullopt},
        {"an array", QString("[1]"), "", std::nullopt},
        {"accepted as a string", QString(R"({"accepted":"true"})"), "", std::nullopt},
        {"headline as a number", QString(R"({"headline":5})"), "", std::nullopt},
        {"null verdict", QString(R"({"headline":"n=3","accepted":null})"), "n=3", std::nullopt},
        {"both, any order", QString(R"({"accepted":true,"headline":"h"})"), "h", true},
        {"rejected", QString(R"({"headline":"h","accepted":false})"), "h", false},
    };
    for (const Case &c : cases) {
        const RecordSummary s = readRecordSummary(c.stored);
        EXPECT_EQ(s.headline, c.headline) << c.what;
        EXPECT_EQ(s.accepted, c.accepted) << c.what;
    }
}

// Only text holding a JSON object is a payload. NULL, empty, an array, truncated text and a bare
// string all give nullopt. A parsed object keeps its stored key order, so "b" comes before "a".
TEST(RecordJson, OnlyAnObjectIsAPayload)
{
    for (const QVariant &stored : {QVariant(), QVariant(QString()), QVariant(QString("[]")), QVariant(QString("{")),
                                   QVariant(QString("\"text\""))})
        EXPECT_FALSE(readRecordPayload(stored).has_value()) << stored.toString().toStdString();
    const std::optional<OrderedJson> payload = readRecordPayload(QString(R"({"b":"2","a":"1"})"));
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->begin().key(), "b");
    EXPECT_EQ((*payload)["a"], "1");
}
