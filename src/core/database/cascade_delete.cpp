#include "core/database/cascade_delete.h"

#include <algorithm>
#include <vector>

#include <sqlite3.h>

namespace qc::sqlite {

namespace {

QString quoted(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

qint64 countOf(Connection &c, const QString &table, const QString &where, const QVariantList &params)
{
    Statement st(c, QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table) + QStringLiteral(" WHERE ") + where);
    st.bindAll(params);
    return st.step() ? st.columnInt(0) : 0;
}

// From this many parent rows on, an index on an unsearchable child key pays for itself: below
// it, SQLite's scan of the child table per parent row costs less than making the index (and
// every kept statement is prepared again after the schema changed). Measured with
// bench_cascade_delete on 150,000 results.
constexpr qint64 kScratchFrom = 4;

struct Scratch {
    QString table;
    QString column;
    QString name;
};

// Walks the rows the statement deletes, level by level, and makes the search index of each
// child key that SQLite would have to scan for many parent rows, before the rows of that
// child are counted (so the count searches it too).
void plan(Connection &c, const std::vector<ForeignKey> &keys, const QString &table, const QString &where,
          const QVariantList &params, QStringList &path, std::vector<Scratch> &made)
{
    const qint64 rows = countOf(c, table, where, params);
    if (rows == 0)
        return;
    path.append(table.toLower());
    for (const ForeignKey &key : keys) {
        if (key.parent.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const bool indexed = key.searchable || std::any_of(made.begin(), made.end(), [&](const Scratch &s) {
            return s.table.compare(key.table, Qt::CaseInsensitive) == 0 && s.column.compare(key.column, Qt::CaseInsensitive) == 0;
        });
        if (!indexed && rows >= kScratchFrom) {
            const QString name = QStringLiteral("scratch_cascade_") + key.table + QLatin1Char('_') + key.column;
            c.execBatch(QStringLiteral("CREATE INDEX ") + quoted(name) + QStringLiteral(" ON ") + quoted(key.table) +
                        QLatin1Char('(') + quoted(key.column) + QLatin1Char(')'));
            made.push_back({key.table, key.column, name});
        }
        if (key.onDelete == QLatin1String("CASCADE") && !path.contains(key.table.toLower()))
            plan(c, keys, key.table,
                 quoted(key.column) + QStringLiteral(" IN (SELECT ") + quoted(key.parentColumn) + QStringLiteral(" FROM ") +
                     quoted(table) + QStringLiteral(" WHERE ") + where + QLatin1Char(')'),
                 params, path, made);
    }
    path.removeLast();
}

bool foreignKeysOn(Connection &c)
{
    Statement st(c, QStringLiteral("PRAGMA foreign_keys"));
    return st.step() && st.columnInt(0) == 1;
}

} // namespace

namespace {

// The deletion itself: the scratch indexes it needs, the statement, and the indexes dropped again.
int deleteWithScratch(Connection &c, const QString &table, const QString &where, const QVariantList &params)
{
    // A copy: the connection reads the keys again once the scratch indexes have changed the schema.
    const std::vector<ForeignKey> keys = c.foreignKeys();
    std::vector<Scratch> made;
    QStringList path;
    plan(c, keys, table, where, params, path, made);
    const int deleted = c.execute(QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE ") + where, params);
    for (const Scratch &s : made)
        c.execBatch(QStringLiteral("DROP INDEX ") + quoted(s.name));
    return deleted;
}

} // namespace

int deleteCascading(Connection &c, const QString &table, const QString &where, const QVariantList &params)
{
    if (!foreignKeysOn(c)) // no actions follow, nothing is searched
        return c.execute(QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE ") + where, params);

    if (!c.inTransaction()) {
        // Its own transaction, with the write lock taken first: a read turned into a write later
        // would fail at once while another program writes, where BEGIN IMMEDIATE waits for it.
        // Any failure, a failed COMMIT among them, rolls all of it back.
        Transaction tx(c, "BEGIN IMMEDIATE");
        const int deleted = deleteWithScratch(c, table, where, params);
        tx.commit();
        return deleted;
    }

    // Inside the caller's transaction a savepoint undoes its own part on a failure and leaves
    // the rest, and the outcome, to the caller.
    c.execBatch(QStringLiteral("SAVEPOINT cascade_delete"));
    try {
        const int deleted = deleteWithScratch(c, table, where, params);
        c.execBatch(QStringLiteral("RELEASE cascade_delete"));
        return deleted;
    } catch (...) {
        // Never throws; when SQLite has already ended the whole transaction there is nothing to undo.
        sqlite3_exec(c.handle(), "ROLLBACK TO cascade_delete; RELEASE cascade_delete", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace qc::sqlite
