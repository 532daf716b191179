/*
 * Wraps the SQLite C library. A Connection owns the handle and a bounded pool of prepared
 * statements keyed by SQL text. A Statement borrows one (or prepares it) and hands it back reset
 * when destroyed. A Transaction begins on construction and rolls back on destruction unless commit
 * succeeded. Failures throw SqliteError with the extended code. Connection also caches
 * single-column foreign keys, reread only when the stored schema text changes.
 */
#include "core/database/sqlite.h"

#include <QMap>

#include <atomic>

#include <sqlite3.h>

namespace qc::sqlite {

SqliteError::SqliteError(int extendedCode, const QString &message)
    : std::runtime_error(message.toStdString()), m_code(extendedCode), m_message(message)
{
}

// ---- Connection -------------------------------------------------------------

namespace {
// Atomic so constructors on different threads still draw distinct serials; pre-increment makes the
// first one 1.
std::atomic<quint64> openedConnections{0};
} // namespace

Connection::Connection(const QString &path) : m_path(path), m_serial(++openedConnections)
{
    const QByteArray file = path.toUtf8();
    // NOMUTEX turns off SQLite's own locking of this handle, so one thread at a time may use the
    // connection.
    const int rc = sqlite3_open_v2(file.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 usually returns a handle even on failure; its message and code are read,
        // then it is closed before the throw, so nothing leaks.
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(code, msg);
    }
    // Errors then carry extended codes, and a locked file is waited on for up to kBusyTimeoutMs
    // before SQLITE_BUSY.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

Connection::~Connection()
{
    // Pooled statements are finalized first; otherwise sqlite3_close_v2 would keep the handle
    // alive until they were.
    for (const std::vector<sqlite3_stmt *> &kept : std::as_const(m_kept))
        for (sqlite3_stmt *stmt : kept)
            sqlite3_finalize(stmt);
    if (m_db)
        sqlite3_close_v2(m_db);
}

sqlite3_stmt *Connection::takePrepared(const QString &sql)
{
    // Pops the most recently returned copy of this exact text; nullptr makes Statement prepare
    // one. A text can have several copies when the same SQL is open twice, as in the nested counts
    // of a cascading delete.
    const auto it = m_kept.find(sql);
    if (it == m_kept.end() || it->empty())
        return nullptr;
    sqlite3_stmt *stmt = it->back();
    it->pop_back();
    --m_keptCount;
    return stmt;
}

void Connection::putBack(const QString &sql, sqlite3_stmt *stmt)
{
    // Reset, it holds no lock and no read of the file open; its bindings go too.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // The cap counts pooled statements across all texts; past it a returned one is finalized, not
    // kept.
    if (m_keptCount >= kKeptStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    m_kept[sql].push_back(stmt);
    ++m_keptCount;
}

void Connection::throwLastError() const
{
    throw SqliteError(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void Connection::execBatch(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    char *err = nullptr;
    // sqlite3_exec runs each statement of the text in turn, bypassing the pool, stops at the first
    // error and allocates its message in err.
    const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw SqliteError(sqlite3_extended_errcode(m_db), msg);
    }
}

Rows Connection::query(const QString &sql, const QVariantList &params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    Rows rows;
    while (st.step())
        rows.push_back(st.row());
    return rows;
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    while (st.step()) {
    }
    // sqlite3_changes counts only rows the last INSERT, UPDATE or DELETE changed directly, not
    // those reached by foreign-key actions.
    return changes();
}

qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int Connection::changes() const { return sqlite3_changes(m_db); }
qint64 Connection::totalChanges() const { return sqlite3_total_changes64(m_db); }

ChangeStamp Connection::changeStamp()
{
    // data_version moves when another connection commits, totalChanges when this one writes, and
    // m_serial tells connections apart, so either kind of write changes the stamp.
    Statement version(*this, QStringLiteral("PRAGMA data_version"));
    const qint64 dataVersion = version.step() ? version.columnInt(0) : 0;
    return ChangeStamp{m_serial, totalChanges(), dataVersion};
}
// sqlite3_db_readonly gives -1 when there is no database named main, so only a read-only file
// counts.
bool Connection::isReadOnly() const { return sqlite3_db_readonly(m_db, "main") == 1; }
bool Connection::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

bool Connection::rollbackAll() noexcept
{
    // The ROLLBACK's own result is ignored; the return value says whether the connection ended
    // outside a transaction.
    if (inTransaction())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return !inTransaction();
}

namespace {

// The stored schema as text, without the scratch indexes.
QString schemaText(Connection &c)
{
    // The escape keeps _ literal, which LIKE would match as any character; the ordering makes
    // equal schemas give equal text.
    Statement st(c, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema "
                                   "WHERE name NOT LIKE 'scratch\\_%' ESCAPE '\\' ORDER BY type, name"));
    QString text;
    while (st.step())
        for (int i = 0; i < 4; ++i)
            text += st.columnText(i) + QLatin1Char('\n');
    return text;
}

bool isSearchable(Connection &c, const QString &table, const QString &column)
{
    // Searchable means the first primary-key column declared INTEGER, or the leading column of a
    // non-partial index. Scratch indexes are skipped, so the answer is the same whether or not a
    // cascading delete's indexes exist.
    for (const Row &col : c.query(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table}))
        if (col.value(QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) == 0 &&
            col.value(QStringLiteral("pk")).toLongLong() == 1 &&
            col.value(QStringLiteral("type")).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            return true;
    for (const Row &index : c.query(QStringLiteral("SELECT name, partial FROM pragma_index_list(?)"), {table})) {
        const QString name = index.value(QStringLiteral("name")).toString();
        if (index.value(QStringLiteral("partial")).toLongLong() != 0 || name.startsWith(QLatin1String("scratch_")))
            continue;
        // seqno 0 is the index's first column; an expression column has no name and matches
        // nothing.
        const Rows columns = c.query(QStringLiteral("SELECT name FROM pragma_index_info(?) WHERE seqno = 0"), {name});
        if (!columns.empty() && columns.front().value(QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::vector<ForeignKey> readForeignKeys(Connection &c)
{
    std::vector<ForeignKey> out;
    const Rows tables = c.query(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    for (const Row &t : tables) {
        const QString table = t.value(QStringLiteral("name")).toString();
        const Rows keys = c.query(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {table});
        QMap<qint64, int> columnsOf;
        // One row per column of a key, grouped by id, so a count above 1 marks a composite key.
        for (const Row &k : keys)
            ++columnsOf[k.value(QStringLiteral("id")).toLongLong()];
        for (const Row &k : keys) {
            if (columnsOf.value(k.value(QStringLiteral("id")).toLongLong()) != 1)
                continue; // a key of several columns is left to SQLite's own search
            const QString parent = k.value(QStringLiteral("table")).toString();
            QString to = k.value(QStringLiteral("to")).toString();
            // Empty when REFERENCES named only the parent table; the parent's pk 1 column stands
            // in, and a parent with no declared primary key leaves it empty, so the key is
            // skipped.
            if (to.isEmpty()) {
                // Refers to the parent's primary key.
                for (const Row &col : c.query(QStringLiteral("SELECT name, pk FROM pragma_table_info(?)"), {parent}))
                    if (col.value(QStringLiteral("pk")).toLongLong() == 1)
                        to = col.value(QStringLiteral("name")).toString();
            }
            if (to.isEmpty())
                continue;
            const QString column = k.value(QStringLiteral("from")).toString();
            out.push_back({table, column, parent, to, k.value(QStringLiteral("on_delete")).toString().toUpper(),
                           isSearchable(c, table, column)});
        }
    }
    return out;
}

} // namespace

const std::vector<ForeignKey> &Connection::foreignKeys()
{
    // The version changes with every change of the schema, the scratch indexes' too; the text
    // tells whether the schema itself is still the one the keys were read from.
    qint64 now = -1;
    {
        Statement version(*this, QStringLiteral("PRAGMA schema_version"));
        if (version.step())
            now = version.columnInt(0);
    }
    // Example: a scratch index moves schema_version from 10 to 11 with the text unchanged, so the
    // keys stay and only the version is stored; a new column changes the text and they are read
    // again. The returned reference points at this cache, which a later call may replace.
    if (now == m_foreignKeysVersion)
        return m_foreignKeys;
    const QString text = schemaText(*this);
    if (text != m_foreignKeysSchema || m_foreignKeysVersion < 0) {
        m_foreignKeys = readForeignKeys(*this);
        m_foreignKeysSchema = text;
    }
    m_foreignKeysVersion = now;
    return m_foreignKeys;
}

// ---- Statement --------------------------------------------------------------

Statement::Statement(Connection &conn, const QString &sql) : m_conn(conn), m_sql(sql)
{
    // A pooled copy of the same text is reused with its compiled plan; only when none is free is
    // the text prepared.
    m_stmt = conn.takePrepared(sql);
    if (m_stmt)
        return;
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    // Only the first statement of the text is compiled and the tail is ignored; text with no
    // statement, such as a lone comment, yields a null handle and SQLITE_MISUSE.
    if (sqlite3_prepare_v2(conn.handle(), text.constData(), int(text.size()), &m_stmt, &tail) != SQLITE_OK)
        conn.throwLastError();
    if (!m_stmt)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("empty statement"));
}

Statement::~Statement()
{
    // Back to the pool rather than finalized, so the Connection must outlive every Statement.
    if (m_stmt)
        m_conn.putBack(m_sql, m_stmt);
}

void Statement::bindAll(const QVariantList &params)
{
    // The counts must match exactly, one value for "id = ?"; values bind in order from index 1.
    if (params.size() != sqlite3_bind_parameter_count(m_stmt))
        throw SqliteError(SQLITE_RANGE, QStringLiteral("statement expects %1 parameters, got %2")
                                            .arg(sqlite3_bind_parameter_count(m_stmt))
                                            .arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params.at(i));
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(m_stmt, index, qint64(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, since the local QByteArray is
            // gone before the statement runs.
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_conn.throwLastError();
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_conn.throwLastError();
}

Row Statement::row() const
{
    Row row;
    const int n = sqlite3_column_count(m_stmt);
    // Names are read again only when the column count differs from the cached list.
    if (m_names.size() != n) {
        m_names.clear();
        for (int i = 0; i < n; ++i)
            m_names.append(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
    }
    for (int i = 0; i < n; ++i) {
        const QString &name = m_names.at(i);
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            row.insert(name, QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, i)));
            break;
        case SQLITE_FLOAT:
            row.insert(name, QVariant::fromValue<double>(sqlite3_column_double(m_stmt, i)));
            break;
        case SQLITE_TEXT: {
            // The pointer is taken before the byte count, the order SQLite needs for the count to
            // match the text.
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            row.insert(name, QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)));
            break;
        }
        case SQLITE_BLOB: {
            const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            row.insert(name, QByteArray(p, sqlite3_column_bytes(m_stmt, i)));
            break;
        }
        default:
            row.insert(name, QVariant());
            break;
        }
    }
    return row;
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

int Statement::columnIndex(const char *name) const
{
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i)
        if (qstrcmp(sqlite3_column_name(m_stmt, i), name) == 0)
            return i;
    return -1;
}

int Statement::columnType(int column) const { return sqlite3_column_type(m_stmt, column); }
qint64 Statement::columnInt(int column) const { return sqlite3_column_int64(m_stmt, column); }
double Statement::columnDouble(int column) const { return sqlite3_column_double(m_stmt, column); }

QByteArrayView Statement::columnUtf8(int column) const
{
    // Points into SQLite's memory, valid only until the next step, reset or conversion of this
    // column; columnText copies it.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(p, sqlite3_column_bytes(m_stmt, column));
}

QString Statement::columnText(int column) const { return QString::fromUtf8(columnUtf8(column)); }

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

// ---- Transaction ------------------------------------------------------------

Transaction::Transaction(Connection &conn, const char *beginSql) : m_conn(conn)
{
    // A failing BEGIN throws from the constructor, so no destructor runs and nothing is rolled
    // back.
    Statement begin(m_conn, QString::fromLatin1(beginSql));
    begin.step();
}

Transaction::~Transaction()
{
    // Never throws; what a failed rollback leaves open the database worker ends after the job.
    if (m_open)
        m_conn.rollbackAll();
}

void Transaction::commit()
{
    // A failed COMMIT, a busy one say, can leave the transaction open; m_open is cleared before
    // rolling back whole, so the destructor does not roll back again.
    try {
        Statement commit(m_conn, QStringLiteral("COMMIT"));
        commit.step();
    } catch (...) {
        m_open = false;
        m_conn.rollbackAll();
        throw;
    }
    m_open = false;
}

void checkLibrary()
{
    sqlite3 *db = nullptr;
    // An in-memory database tests that the linked library can open one at all, without touching
    // any file; the handle is closed either way.
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    sqlite3_close_v2(db);
}

} // namespace qc::sqlite
