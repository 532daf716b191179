// A real SQLite file in a temporary folder, opened through AppDatabase.
#pragma once

#include "core/database/app_database.h"

#include <QTemporaryDir>

#include <memory>

namespace qc::test {

class TempDatabase {
public:
    // Opens (creating) the file; init() runs to its end.
    TempDatabase();
    explicit TempDatabase(const QString &fileName);

    AppDatabase &db() { return *m_db; }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

    // Runs a job on the database worker and waits for it.
    template <typename F>
    auto sync(F &&job)
    {
        return runSyncFuture(m_db->run(std::forward<F>(job)));
    }

private:
    template <typename T>
    static T runSyncFuture(DatabaseJob<T> f);

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<AppDatabase> m_db;
};

} // namespace qc::test

#include "support/run_sync.h"

template <typename T>
T qc::test::TempDatabase::runSyncFuture(DatabaseJob<T> f)
{
    return qc::test::runSync(std::move(f));
}
