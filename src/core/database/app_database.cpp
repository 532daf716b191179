#include "core/database/app_database.h"

#include "core/database/schema.h"

#include <QCoroFuture>
#include <QStringList>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <map>
#include <mutex>

#include <sqlite3.h>

namespace qc {

DatabaseStateError::DatabaseStateError() : std::logic_error(text().toStdString()) {}

QString DatabaseStateError::text()
{
    return QStringLiteral("دیتابیس مقداردهی اولیه نشده است. init() را صدا بزنید.");
}

TransactionLeftOpenError::TransactionLeftOpenError() : std::logic_error(text().toStdString()) {}

QString TransactionLeftOpenError::text()
{
    return QStringLiteral("یک کار پایگاه داده تراکنش خود را باز گذاشت؛ همه‌ی آن برگردانده شد.");
}

void AppDatabase::endLeftOpen(sqlite::Connection &conn)
{
    if (!conn.inTransaction())
        return;
    conn.rollbackAll();
    throw TransactionLeftOpenError();
}

namespace {

// One path, one connection per process. Only connections whose open procedure succeeded
// are registered, so a failed open never hands a closed connection to a later init().
std::mutex g_connectionsMutex;
std::map<QString, std::weak_ptr<sqlite::Connection>> g_connections;

QString readOnlyText(const QString &detail)
{
    return QStringLiteral("پرونده‌ی داده یا پوشه‌ی آن فقط‌خواندنی است و نمی‌توان در آن نوشت.") +
           (detail.isEmpty() ? QString() : QStringLiteral("\n") + detail);
}

// A file opened for reading only would let the program start and then fail every store: it is
// refused like a file that cannot be opened.
void refuseReadOnly(sqlite::Connection &conn)
{
    if (conn.isReadOnly())
        throw sqlite::SqliteError(SQLITE_READONLY, readOnlyText(QString()));
}

// Damaged pages are found before anything is read or written; SQLite's own report is the reason.
void checkWhole(sqlite::Connection &conn)
{
    QStringList problems;
    for (const sqlite::Row &row : conn.query(QStringLiteral("PRAGMA quick_check")))
        problems << row.first().toString();
    if (problems != QStringList{QStringLiteral("ok")})
        throw sqlite::SqliteError(SQLITE_CORRUPT, problems.join(QLatin1Char('\n')));
}

// A writable file in a folder that refuses new files still cannot be written (SQLite keeps its
// journal beside the file). A change rolled back at once proves a write works and leaves the
// file's bytes as they were.
void probeWrite(sqlite::Connection &conn)
{
    try {
        sqlite::Transaction tx(conn, "BEGIN IMMEDIATE");
        conn.execBatch(QStringLiteral("PRAGMA user_version = %1").arg(Schema::version));
    } catch (const sqlite::SqliteError &e) {
        const int primary = e.primaryCode();
        if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM)
            throw sqlite::SqliteError(e.extendedCode(), readOnlyText(e.message()));
        throw;
    }
}

// Runs on the worker: steps 4 to 7 of opening the file, all in this one job.
std::shared_ptr<sqlite::Connection> openOnWorker(const QString &path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    {
        std::lock_guard lock(g_connectionsMutex);
        auto it = g_connections.find(key);
        if (it != g_connections.end()) {
            if (auto existing = it->second.lock())
                return existing;
        }
    }

    auto conn = std::make_shared<sqlite::Connection>(path);
    // A failure past this point drops conn, which closes the file.
    conn->execBatch(QStringLiteral("PRAGMA foreign_keys = ON"));
    refuseReadOnly(*conn);
    checkWhole(*conn);
    if (Schema::storedVersion(*conn) == Schema::version) {
        probeWrite(*conn);
    } else {
        sqlite::Transaction tx(*conn, "BEGIN EXCLUSIVE");
        const int version = Schema::storedVersion(*conn);
        if (version == 0) {
            Schema::createAll(*conn);
            Schema::seed(*conn);
        } else if (version < Schema::version) {
            Schema::migrate(*conn, version);
        }
        if (version != Schema::version)
            conn->execBatch(QStringLiteral("PRAGMA user_version = %1").arg(Schema::version));
        tx.commit();
    }

    std::lock_guard lock(g_connectionsMutex);
    g_connections[key] = conn;
    return conn;
}

} // namespace

AppDatabase &AppDatabase::instance()
{
    static AppDatabase db;
    return db;
}

AppDatabase::AppDatabase(QString path) : m_path(std::move(path)) {}

DatabaseWorker &AppDatabase::worker()
{
    static DatabaseWorker w;
    return w;
}

QCoro::Task<> AppDatabase::init()
{
    if (m_conn)
        co_return;
    sqlite::checkLibrary();
    // (GCC 12 mishandles co_await inside a conditional expression: keep it a statement.)
    QString path = m_path;
    if (path.isEmpty())
        path = co_await dbPath();
    else
        QDir().mkpath(QFileInfo(path).absolutePath());
    // Known before the open, so that a failure can name the file.
    m_path = path;
    QFuture<std::shared_ptr<sqlite::Connection>> opening = worker().submit([path] { return openOnWorker(path); });
    auto conn = co_await opening;
    m_conn = std::move(conn);
}

sqlite::Connection &AppDatabase::db() const
{
    if (!m_conn)
        throw DatabaseStateError();
    return *m_conn;
}

namespace {

std::optional<QString> readSetting(sqlite::Connection &c, const QString &key)
{
    const sqlite::Rows rows = c.query(QStringLiteral("SELECT value FROM settings WHERE key = ? LIMIT 1"), {key});
    if (rows.empty())
        return std::nullopt;
    const QVariant v = rows.front().value(QStringLiteral("value"));
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void writeSetting(sqlite::Connection &c, const QString &key, const QString &value)
{
    c.execute(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"), {key, value});
}

} // namespace

QCoro::Task<std::optional<QString>> AppDatabase::getSetting(QString key) const
{
    DatabaseJob<std::optional<QString>> job = run([key](sqlite::Connection &c) { return readSetting(c, key); });
    co_return co_await job;
}

QCoro::Task<> AppDatabase::setSetting(QString key, QString value) const
{
    DatabaseJob<void> job = run([key, value](sqlite::Connection &c) { writeSetting(c, key, value); });
    co_await job;
}

QCoro::Task<> AppDatabase::updateSetting(QString key, std::function<QString(std::optional<QString>)> change) const
{
    // One transaction as well: another copy of the program writing the key between the read and
    // the write would otherwise have its value overwritten with one made without it.
    DatabaseJob<void> job = run([key, change = std::move(change)](sqlite::Connection &c) {
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        writeSetting(c, key, change(readSetting(c, key)));
        tx.commit();
    });
    co_await job;
}

QString AppDatabase::dataDirFor(const QString &appSupportDir)
{
    const QString parent = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(appSupportDir))).path();
    return QDir::toNativeSeparators(parent + QStringLiteral("/qc/Vestrabel"));
}

QCoro::Task<QString> AppDatabase::appDir()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString dir = dataDirFor(support);
    if (!QDir().mkpath(dir))
        throw std::runtime_error(QStringLiteral("پوشه‌ی داده ساخته نشد: %1").arg(dir).toStdString());
    co_return dir;
}

QCoro::Task<QString> AppDatabase::dbPath()
{
    QCoro::Task<QString> dirTask = appDir();
    const QString dir = co_await std::move(dirTask);
    co_return QDir::toNativeSeparators(QDir(dir).filePath(QStringLiteral("vestrabel.db")));
}

} // namespace qc
