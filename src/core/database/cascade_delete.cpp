#include "core/database/cascade_delete.h"

#include <QMap>

#include <algorithm>
#include <vector>

#include <sqlite3.h>

namespace qc::sqlite {

namespace {

QString quoted(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

struct ChildKey {
    QString table;
    QString column;       // the referring column of the child table
    QString parentColumn; // the referred column of the parent
    QString onDelete;
};

// The single-column foreign keys of every table that refer to `parent`.
std::vector<ChildKey> childKeysOf(Connection &c, const QString &parent)
{
    std::vector<ChildKey> out;
    const Rows tables = c.query(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    for (const Row &t : tables) {
        const QString table = t.value(QStringLiteral("name")).toString();
        const Rows keys = c.query(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {table});
        QMap<qint64, int> columnsOf;
        for (const Row &k : keys)
            ++columnsOf[k.value(QStringLiteral("id")).toLongLong()];
        for (const Row &k : keys) {
            if (k.value(QStringLiteral("table")).toString().compare(parent, Qt::CaseInsensitive) != 0)
                continue;
            if (columnsOf.value(k.value(QStringLiteral("id")).toLongLong()) != 1)
                continue; // a key of several columns is left to SQLite's own search
            QString to = k.value(QStringLiteral("to")).toString();
            if (to.isEmpty()) {
                // Refers to the parent's primary key.
                for (const Row &col : c.query(QStringLiteral("SELECT name, pk FROM pragma_table_info(?)"), {parent}))
                    if (col.value(QStringLiteral("pk")).toLongLong() == 1)
                        to = col.value(QStringLiteral("name")).toString();
            }
            if (to.isEmpty())
                continue;
            out.push_back({table, k.value(QStringLiteral("from")).toString(), to, k.value(QStringLiteral("on_delete")).toString().toUpper()});
        }
    }
    return out;
}

// Whether SQLite can search the column through an index of which it is the first column (or
// the table's integer primary key).
bool isSearchable(Connection &c, const QString &table, const QString &column)
{
    for (const Row &col : c.query(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table}))
        if (col.value(QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) == 0 &&
            col.value(QStringLiteral("pk")).toLongLong() == 1 &&
            col.value(QStringLiteral("type")).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            return true;
    for (const Row &index : c.query(QStringLiteral("SELECT name, partial FROM pragma_index_list(?)"), {table})) {
        if (index.value(QStringLiteral("partial")).toLongLong() != 0)
            continue;
        const Rows columns = c.query(QStringLiteral("SELECT name FROM pragma_index_info(?) WHERE seqno = 0"),
                                     {index.value(QStringLiteral("name"))});
        if (!columns.empty() && columns.front().value(QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

qint64 countOf(Connection &c, const QString &table, const QString &where, const QVariantList &params)
{
    Statement st(c, QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table) + QStringLiteral(" WHERE ") + where);
    st.bindAll(params);
    return st.step() ? st.columnInt(0) : 0;
}

struct Scratch {
    QString table;
    QString column;
};

// Walks the rows the statement deletes, level by level, and notes each child key that SQLite
// would have to scan for more than one parent row.
void plan(Connection &c, const QString &table, const QString &where, const QVariantList &params, QStringList &path,
          std::vector<Scratch> &out)
{
    const qint64 rows = countOf(c, table, where, params);
    if (rows == 0)
        return;
    path.append(table.toLower());
    for (const ChildKey &key : childKeysOf(c, table)) {
        const bool known = std::any_of(out.begin(), out.end(), [&](const Scratch &s) {
            return s.table.compare(key.table, Qt::CaseInsensitive) == 0 && s.column.compare(key.column, Qt::CaseInsensitive) == 0;
        });
        if (rows > 1 && !known && !isSearchable(c, key.table, key.column))
            out.push_back({key.table, key.column});
        if (key.onDelete == QLatin1String("CASCADE") && !path.contains(key.table.toLower()))
            plan(c, key.table,
                 quoted(key.column) + QStringLiteral(" IN (SELECT ") + quoted(key.parentColumn) + QStringLiteral(" FROM ") +
                     quoted(table) + QStringLiteral(" WHERE ") + where + QLatin1Char(')'),
                 params, path, out);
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
    std::vector<Scratch> scratch;
    QStringList path;
    plan(c, table, where, params, path, scratch);
    QStringList names;
    for (const Scratch &s : scratch) {
        const QString name = QStringLiteral("scratch_cascade_") + s.table + QLatin1Char('_') + s.column;
        c.execBatch(QStringLiteral("CREATE INDEX ") + quoted(name) + QStringLiteral(" ON ") + quoted(s.table) +
                    QLatin1Char('(') + quoted(s.column) + QLatin1Char(')'));
        names.append(name);
    }
    const int deleted = c.execute(QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE ") + where, params);
    for (const QString &name : names)
        c.execBatch(QStringLiteral("DROP INDEX ") + quoted(name));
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
