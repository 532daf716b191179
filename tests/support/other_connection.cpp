/*
 * Stands in for a second program on the same SQLite file: each hold opens its own connection on a
 * thread of its own and takes a shared read lock or a write lock. The calling thread blocks on a
 * promise until the lock is held, and release() ends a held read and joins the thread.
 */
#include "support/other_connection.h"

#include "support/run_sync.h"

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

namespace qc::test {

OtherConnection::OtherConnection(QString path) : m_path(std::move(path)) {}

OtherConnection::~OtherConnection() { release(); }

void OtherConnection::holdRead()
{
    std::promise<void> opened;
    std::future<void> isOpen = opened.get_future();
    std::future<void> released = m_release.get_future();
    // The thread owns the connection. Its failure goes into the promise, and isOpen.get() rethrows
    // it in the caller.
    m_thread = std::thread([path = m_path, opened = std::move(opened), released = std::move(released)]() mutable {
        try {
            sqlite::Connection c(path);
            c.execBatch(QStringLiteral("BEGIN"));
            // A statement that reads the file takes its shared lock for the rest of the transaction.
            c.query(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
            opened.set_value();
            released.wait();
            c.execBatch(QStringLiteral("COMMIT"));
        } catch (...) {
            opened.set_exception(std::current_exception());
        }
    });
    isOpen.get();
}

void OtherConnection::holdWrite(const QString &key, int ms)
{
    std::promise<void> locked;
    std::future<void> isLocked = locked.get_future();
    m_thread = std::thread([path = m_path, key, ms, locked = std::move(locked)]() mutable {
        try {
            sqlite::Connection c(path);
            // BEGIN IMMEDIATE takes the write lock before the insert, so the caller returns with
            // that lock already held.
            c.execBatch(QStringLiteral("BEGIN IMMEDIATE"));
            c.execute(QStringLiteral("INSERT OR REPLACE INTO settings(key, value) VALUES(?, 'other')"), {key});
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            c.execBatch(QStringLiteral("COMMIT"));
        } catch (...) {
            locked.set_exception(std::current_exception());
        }
    });
    isLocked.get();
}

void OtherConnection::release()
{
    if (!m_thread.joinable())
        return;
    try {
        // After a write nothing waits on m_release, so setting it is harmless, and join() then
        // blocks until the sleep and COMMIT finish.
        m_release.set_value();
    } catch (const std::future_error &) {
        // a write ends by itself; released before
    }
    m_thread.join();
}

void setBusyTimeout(AppDatabase &db, int ms)
{
    // runSync blocks until the call has run on the database's own connection, so the timeout is
    // set before the test goes on.
    runSync(db.run([ms](sqlite::Connection &c) { sqlite3_busy_timeout(c.handle(), ms); }));
}

} // namespace qc::test
