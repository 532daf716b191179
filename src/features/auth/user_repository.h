// Data access for the user accounts (table `users`). Accounts are never deleted.
#pragma once

#include "core/database/app_database.h"
#include "features/auth/user.h"

#include <QCoroTask>
#include <QList>

#include <optional>
#include <stdexcept>

namespace qc {

// A deactivation that would leave no active administrator, refused where it is written: another
// copy of the program may have deactivated the other administrator since this one counted them.
class LastActiveAdminError : public std::runtime_error {
public:
    LastActiveAdminError();
    static QString text();
};

class UserRepository {
public:
    explicit UserRepository(AppDatabase &db) : m_db(db) {}

    // The active account with this (trimmed) user name and password, if any.
    QCoro::Task<std::optional<User>> authenticate(QString username, QString password) const;
    // Whether a deactivated account has exactly this user name and password.
    QCoro::Task<bool> isDeactivated(QString username, QString password) const;
    // Every account, newest first.
    QCoro::Task<QList<User>> all() const;
    // The active accounts by full name (the recorder choices).
    QCoro::Task<QList<User>> active() const;
    // Adds an active account; the user name is stored trimmed, the password hashed.
    // An existing user name fails with SQLite's UNIQUE constraint error.
    QCoro::Task<qint64> create(QString fullName, QString password, QString role, QString username) const;
    // Deactivating the last active administrator fails with LastActiveAdminError and changes
    // nothing: the count and the write are one transaction.
    // Both raise RowGoneError when no account has the id (removed from the file elsewhere).
    QCoro::Task<> setActive(qint64 userId, bool active) const;
    QCoro::Task<> changePassword(qint64 userId, QString newPassword) const;
    QCoro::Task<int> activeAdminCount() const;

private:
    AppDatabase &m_db;
};

} // namespace qc
