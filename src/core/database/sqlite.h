// A small RAII layer over SQLite's C interface: one connection, prepared statements with
// positional parameters, rows keyed by column name that keep SQLite's storage class, and
// errors that carry SQLite's extended code and message.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qc::sqlite {

// One result row: column name -> value. The QVariant's type is the column's storage class:
// NULL -> invalid QVariant, INTEGER -> qint64, REAL -> double, TEXT -> QString, BLOB -> QByteArray.
using Row = QVariantMap;
using Rows = std::vector<Row>;

class SqliteError : public std::runtime_error {
public:
    SqliteError(int extendedCode, const QString &message);
    int extendedCode() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    const QString &message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

class Connection;

// A foreign key of one column in the stored schema, with whether SQLite can search the child
// column through an index (one that the column leads, or the table's integer primary key).
struct ForeignKey {
    QString table;        // the child table
    QString column;       // its referring column
    QString parent;       // the referred table
    QString parentColumn; // the referred column
    QString onDelete;     // upper case: "CASCADE", "SET NULL", "NO ACTION", ...
    bool searchable = false;
};

// What had been written to the file when it was taken, as one connection sees it. Two equal
// stamps mean that no row changed in between: not by this connection (its count of changed rows
// since it was opened) and not by any other (SQLite's data version). A stamp of another
// connection, one opened later on the same file among them, never equals one of this.
struct ChangeStamp {
    quint64 connection = 0;
    qint64 changes = 0;
    qint64 dataVersion = 0;
    bool operator==(const ChangeStamp &) const = default;
};

// A prepared statement. Parameters are bound by position (1-based as in SQL "?").
class Statement {
public:
    Statement(Connection &conn, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bindAll(const QVariantList &params);
    // Steps once; true when a row is ready.
    bool step();
    Row row() const;
    void reset();

    // The current row, column by position (0-based), without building a map.
    int columnCount() const;
    // The position of a result column by name; -1 when the statement has none of that name.
    int columnIndex(const char *name) const;
    // SQLite's storage class of the column in the current row (SQLITE_INTEGER, ..., SQLITE_NULL).
    int columnType(int column) const;
    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    // The UTF-8 bytes of a TEXT column, valid until the next step or reset.
    QByteArrayView columnUtf8(int column) const;

private:
    void bind(int index, const QVariant &value);
    Connection &m_conn;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    // Column names, made once per statement: every row shares them.
    mutable QStringList m_names;
};

class Connection {
public:
    // A write that finds the file locked by another connection waits this long before it fails.
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens (creating when missing) the file for reading and writing.
    explicit Connection(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs one or more statements without parameters; stops at the first failure.
    void execBatch(const QString &sql);
    // Runs one statement and collects every row.
    Rows query(const QString &sql, const QVariantList &params = {});
    // Runs one statement that returns no rows of interest; returns the count of changed rows.
    int execute(const QString &sql, const QVariantList &params = {});

    qint64 lastInsertRowId() const;
    int changes() const;
    // Rows changed by every statement since the connection was opened.
    qint64 totalChanges() const;
    // Taken inside a transaction, it stands for the rows that transaction sees.
    ChangeStamp changeStamp();
    bool inTransaction() const;
    // Rolls back whatever transaction is open (savepoints included); never throws. False when
    // one is still open afterwards.
    bool rollbackAll() noexcept;
    // True when SQLite opened the file for reading only (a read-only file, for one).
    bool isReadOnly() const;
    const QString &path() const { return m_path; }

    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void throwLastError() const;

    // The foreign keys of one column in the stored schema (keys of several columns are left
    // out), read once and read again only when the schema has changed. Indexes whose names
    // begin with "scratch_" do not count as the schema's: they are made and dropped again
    // inside one transaction.
    const std::vector<ForeignKey> &foreignKeys();

    // How many prepared statements a connection keeps for their next use.
    static constexpr qsizetype kKeptStatements = 96;

private:
    friend class Statement;
    // A statement prepared before for this SQL and put back, reset, or none.
    sqlite3_stmt *takePrepared(const QString &sql);
    // Resets the statement and keeps it for the next use of its SQL (or finalizes it when as many
    // are kept already): the statements a screen runs again are not parsed and planned again.
    void putBack(const QString &sql, sqlite3_stmt *stmt);

    sqlite3 *m_db = nullptr;
    QString m_path;
    quint64 m_serial = 0;
    QHash<QString, std::vector<sqlite3_stmt *>> m_kept;
    qsizetype m_keptCount = 0;
    // foreignKeys(), with the schema's version and text they were read at.
    std::vector<ForeignKey> m_foreignKeys;
    qint64 m_foreignKeysVersion = -1;
    QString m_foreignKeysSchema;
};

// Begins a transaction on construction; rolls it back on destruction unless committed.
// A transaction that writes takes the write lock at its start (BEGIN IMMEDIATE), so it waits
// for another connection's writes instead of failing half-way; one that only reads asks for
// "BEGIN DEFERRED".
class Transaction {
public:
    Transaction(Connection &conn, const char *beginSql = "BEGIN IMMEDIATE");
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    // A COMMIT that fails (another connection still reads, the disk is full) would leave the
    // transaction open: it is rolled back before the error is passed on.
    void commit();

private:
    Connection &m_conn;
    bool m_open = true;
};

// Opens and closes an in-memory database once: proves the library can be used.
void checkLibrary();

} // namespace qc::sqlite
