#include "core/database/sqlite.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qc::sqlite;

namespace {

QStringList column(Connection &c, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    for (const Row &r : c.query(sql, params))
        out << r.first().toString();
    return out;
}

class KeptStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("kept.db"));
        c = std::make_unique<Connection>(path);
        c->execBatch(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                                    "INSERT INTO t(name) VALUES('a'), ('b'), ('c');"));
    }
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Connection> c;
};

} // namespace

// A statement run again gets new parameters and starts from its first row, also when its last
// use stopped half-way; two uses of one SQL at once each read their own rows.
TEST_F(KeptStatements, EachUseStartsAfreshWithItsOwnParameters)
{
    const QString byId = QStringLiteral("SELECT name FROM t WHERE id >= ? ORDER BY id");
    EXPECT_EQ(column(*c, byId, {2}), QStringList({"b", "c"}));
    {
        Statement half(*c, byId);
        half.bindAll({1});
        ASSERT_TRUE(half.step());
        EXPECT_EQ(half.columnText(0), QStringLiteral("a"));
    }
    EXPECT_EQ(column(*c, byId, {1}), QStringList({"a", "b", "c"}));
    EXPECT_EQ(column(*c, byId, {3}), QStringList({"c"}));
    // Nested: the inner use of the same SQL while the outer one is still stepping.
    Statement outer(*c, byId);
    outer.bindAll({1});
    QStringList seen;
    while (outer.step())
        seen << outer.columnText(0) + QLatin1Char(':') + column(*c, byId, {3}).join(QLatin1Char(','));
    EXPECT_EQ(seen, QStringList({"a:c", "b:c", "c:c"}));
    // A parameter left out is refused as before, not taken over from the last use.
    EXPECT_THROW(c->query(byId), SqliteError);
}

// A kept statement holds no read open and no lock: another connection writes, the schema changes
// under it (it is planned again) and a table it read can be dropped and made anew.
TEST_F(KeptStatements, AKeptStatementHoldsNothingOpenAndFollowsTheSchema)
{
    const QString all = QStringLiteral("SELECT * FROM t ORDER BY id");
    EXPECT_EQ(c->query(all).size(), 3u);
    {
        Connection other(path);
        other.execute(QStringLiteral("INSERT INTO t(name) VALUES('d')"));
    }
    EXPECT_EQ(c->query(all).size(), 4u);
    c->execBatch(QStringLiteral("ALTER TABLE t ADD COLUMN note TEXT DEFAULT 'x'"));
    const Rows widened = c->query(all);
    ASSERT_EQ(widened.size(), 4u);
    EXPECT_EQ(widened.front().value(QStringLiteral("note")).toString(), QStringLiteral("x"));
    c->execBatch(QStringLiteral("DROP TABLE t; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                                "INSERT INTO t(name) VALUES('z');"));
    EXPECT_EQ(column(*c, QStringLiteral("SELECT name FROM t ORDER BY id")), QStringList({"z"}));
    // A transaction's begin and commit are kept statements too; they leave no transaction open.
    for (int i = 0; i < 3; ++i) {
        Transaction tx(*c);
        c->execute(QStringLiteral("INSERT INTO t(name) VALUES(?)"), {QString::number(i)});
        tx.commit();
        EXPECT_FALSE(c->inTransaction());
    }
    {
        Transaction rolledBack(*c);
        c->execute(QStringLiteral("INSERT INTO t(name) VALUES('gone')"));
    }
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(column(*c, QStringLiteral("SELECT name FROM t ORDER BY id")), QStringList({"z", "0", "1", "2"}));
}

// More distinct statements than a connection keeps: every one still runs right, and the
// connection closes with those it kept.
TEST_F(KeptStatements, MoreStatementsThanAreKept)
{
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < Connection::kKeptStatements + 20; ++i)
            ASSERT_EQ(column(*c, QStringLiteral("SELECT %1 + ?").arg(i), {round}), QStringList({QString::number(i + round)}))
                << i;
    c.reset();
    Connection again(path);
    EXPECT_EQ(column(again, QStringLiteral("SELECT name FROM t ORDER BY id")), QStringList({"a", "b", "c"}));
}
