// The database format: every table, the index, the seed rows of a new file, the upgrade of
// older files to the current version, and the password hash stored in `users`.
// Every routine runs on the database worker, inside the open transaction of AppDatabase::init.
#pragma once

#include "core/database/sqlite.h"

#include <QString>
#include <QStringList>

namespace qc {

class Schema {
public:
    static constexpr int version = 5;

    // The creation statements, in creation order (tables, the index, validation_records last).
    static const QStringList &createStatements();
    // The statement that creates one table, by name (as used by the upgrade steps).
    static QString createStatementFor(const QString &table);

    // The file's "PRAGMA user_version"; a missing value counts as 0. A file that cannot be read
    // (locked by another program, an I/O error) fails with SQLite's own error: taken for a new
    // file, it would be created again over its tables.
    static int storedVersion(sqlite::Connection &conn);

    static void createAll(sqlite::Connection &conn);
    static void seed(sqlite::Connection &conn);
    // Brings a file of oldVersion (1..4) to the current version; each step only when due.
    static void migrate(sqlite::Connection &conn, int oldVersion);
    static void addColumnIfMissing(sqlite::Connection &conn, const QString &table, const QString &column,
                                   const QString &definition);

    // Lower-case hex SHA-256 of the installation's salt prefix followed by the password (UTF-8).
    static QString hashPassword(const QString &password);
};

} // namespace qc
