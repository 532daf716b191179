// The one handle on the program's SQLite database: where the file lives, opening it with
// its schema, the settings store, and the gate through which every repository runs its jobs.
#pragma once

#include "core/database/database_job.h"
#include "core/database/database_worker.h"
#include "core/database/sqlite.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qc {

// Raised by every database operation before the database has been opened.
class DatabaseStateError : public std::logic_error {
public:
    DatabaseStateError();
    static QString text();
};

// Raised for a job that ended with a transaction still open on the connection (a fault of the
// job): the worker has rolled all of it back, so no later job runs inside it.
class TransactionLeftOpenError : public std::logic_error {
public:
    TransactionLeftOpenError();
    static QString text();
};

class AppDatabase {
public:
    // The program's database, at dbPath().
    static AppDatabase &instance();

    // A handle on another file (tests, tools). An empty path means dbPath().
    explicit AppDatabase(QString path = {});
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    // Opens the file, creating, seeding or migrating its schema to version 5.
    // Returns at once when already open. On failure the handle stays unopened.
    QCoro::Task<> init();
    bool isOpen() const { return m_conn != nullptr; }

    // The open connection; throws DatabaseStateError before init() has succeeded.
    // Only ever touch it inside a job (run()), which executes on the database worker.
    sqlite::Connection &db() const;

    // Runs job(connection) as one job on the database worker. A job that must not be split
    // (a transaction) does all of its statements inside this one call, and ends its transaction
    // there: what a job leaves open is rolled back after it, and a job that returned normally
    // then fails with TransactionLeftOpenError (one that threw keeps its own exception).
    // Awaiting jobs resume in the order they were submitted (see DatabaseJob).
    template <typename F>
    auto run(F &&job) const -> DatabaseJob<std::invoke_result_t<F, sqlite::Connection &>>
    {
        using R = std::invoke_result_t<F, sqlite::Connection &>;
        if (!m_conn) {
            QPromise<R> failed;
            QFuture<R> future = failed.future();
            failed.start();
            failed.setException(std::make_exception_ptr(DatabaseStateError()));
            failed.finish();
            return DatabaseJob<R>(future);
        }
        return DatabaseJob<R>(
            worker().submit([conn = m_conn, job = std::forward<F>(job)]() mutable { return runClosing(*conn, job); }));
    }

    QCoro::Task<std::optional<QString>> getSetting(QString key) const;
    QCoro::Task<> setSetting(QString key, QString value) const;
    // Reads the setting, hands its text (none when missing) to change and stores what change
    // returns, all in one job, so that no other write comes in between. change runs on the
    // database worker.
    QCoro::Task<> updateSetting(QString key, std::function<QString(std::optional<QString>)> change) const;

    // <parent of appSupportDir>/qc/Vestrabel
    static QString dataDirFor(const QString &appSupportDir);
    // The data folder of this user, created when missing.
    static QCoro::Task<QString> appDir();
    // appDir()/vestrabel.db
    static QCoro::Task<QString> dbPath();

    // The path this handle opens (after init(), the file actually opened).
    QString path() const { return m_path; }

    static DatabaseWorker &worker();

private:
    // Runs the job, then makes sure that it left no transaction open (see run()).
    template <typename F>
    static auto runClosing(sqlite::Connection &conn, F &job) -> std::invoke_result_t<F, sqlite::Connection &>
    {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, sqlite::Connection &>>) {
                job(conn);
                endLeftOpen(conn);
            } else {
                auto result = job(conn);
                endLeftOpen(conn);
                return result;
            }
        } catch (...) {
            conn.rollbackAll();
            throw;
        }
    }
    // Rolls back a transaction that is still open and throws TransactionLeftOpenError.
    static void endLeftOpen(sqlite::Connection &conn);

    QString m_path;
    std::shared_ptr<sqlite::Connection> m_conn;
};

} // namespace qc
