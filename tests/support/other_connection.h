// Another program working on the same database file (a second copy of the program, a backup
// tool): its own connection on its own thread, holding a read or a write while the program
// under test works on the file.
#pragma once

#include "core/database/app_database.h"

#include <QString>

#include <future>
#include <thread>

namespace qc::test {

class OtherConnection {
public:
    explicit OtherConnection(QString path);
    // Ends whatever is still held and waits for the thread.
    ~OtherConnection();
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;

    // Opens a read and holds it until release(): returns once the read is open.
    void holdRead();
    // Takes the write lock, adds a settings row `key`, and commits after `ms` milliseconds:
    // returns once the lock is taken.
    void holdWrite(const QString &key, int ms);
    // Ends the held read (or waits for the held write to commit) and waits for the thread. One
    // hold per object.
    void release();

private:
    QString m_path;
    std::thread m_thread;
    std::promise<void> m_release;
};

// Sets how long the program's connection waits for a lock held elsewhere before it fails.
void setBusyTimeout(AppDatabase &db, int ms);

} // namespace qc::test
