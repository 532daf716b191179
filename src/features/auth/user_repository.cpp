/*
 * Runs each user query through m_db.run, which hands the lambda an sqlite::Connection and gives a
 * job the coroutine awaits. Inputs are prepared before the lambda (name trimmed, password hashed)
 * and captured by value. Sign-in matches name and hash among active rows only, while a separate
 * query finds an inactive match. setActive refuses, inside an immediate transaction, to deactivate
 * the last active administrator.
 */
#include "features/auth/user_repository.h"

#include "core/database/row_gone.h"
#include "core/database/schema.h"
#include "core/utils/clock.h"

namespace qc {

namespace {

int activeAdminsOn(sqlite::Connection &c)
{
    // The count is aliased c. An empty result or an invalid value counts as 0.
    const sqlite::Rows rows = c.query(QStringLiteral("SELECT COUNT(*) c FROM users WHERE role = 'admin' AND is_active = 1"));
    if (rows.empty())
        return 0;
    const QVariant v = rows.front().value(QStringLiteral("c"));
    return v.isValid() ? int(v.toLongLong()) : 0;
}

QList<User> toUsers(const sqlite::Rows &rows)
{
    QList<User> users;
    users.reserve(qsizetype(rows.size()));
    for (const sqlite::Row &row : rows)
        users.push_back(User::fromRow(row));
    return users;
}

} // namespace

LastActiveAdminError::LastActiveAdminError() : std::runtime_error(text().toStdString()) {}

QString LastActiveAdminError::text()
{
    return QStringLiteral("حداقل یک مدیر فعال باید باقی بماند");
}

QCoro::Task<std::optional<User>> UserRepository::authenticate(QString username, QString password) const
{
    // Trimmed and hashed the same way as in isDeactivated and create, so all three see the same
    // stored row.
    const QString name = username.trimmed();
    const QString hash = Schema::hashPassword(password);
    DatabaseJob<std::optional<User>> job = m_db.run([name, hash](sqlite::Connection &c) -> std::optional<User> {
        const sqlite::Rows rows = c.query(
            QStringLiteral("SELECT * FROM users WHERE username = ? AND password_hash = ? AND is_active = 1 LIMIT 1"),
            {name, hash});
        if (rows.empty())
            return std::nullopt;
        return User::fromRow(rows.front());
    });
    std::optional<User> user = co_await job;
    co_return user;
}

QCoro::Task<bool> UserRepository::isDeactivated(QString username, QString password) const
{
    const QString name = username.trimmed();
    const QString hash = Schema::hashPassword(password);
    DatabaseJob<bool> job = m_db.run([name, hash](sqlite::Connection &c) {
        return !c.query(QStringLiteral("SELECT id FROM users WHERE username = ? AND password_hash = ? AND is_active = 0 LIMIT 1"),
                        {name, hash})
                    .empty();
    });
    const bool found = co_await job;
    co_return found;
}

QCoro::Task<QList<User>> UserRepository::all() const
{
    DatabaseJob<QList<User>> job = m_db.run([](sqlite::Connection &c) {
        return toUsers(c.query(QStringLiteral("SELECT * FROM users ORDER BY created_at DESC")));
    });
    QList<User> users = co_await job;
    co_return users;
}

QCoro::Task<QList<User>> UserRepository::active() const
{
    DatabaseJob<QList<User>> job = m_db.run([](sqlite::Connection &c) {
        return toUsers(c.query(QStringLiteral("SELECT * FROM users WHERE is_active = 1 ORDER BY full_name")));
    });
    QList<User> users = co_await job;
    co_return users;
}

QCoro::Task<qint64> UserRepository::create(QString fullName, QString password, QString role, QString username) const
{
    const QString name = username.trimmed();
    const QString hash = Schema::hashPassword(password);
    const qint64 now = clock::nowMs();
    // A new account starts active, stamped with the current time in milliseconds; the role is
    // stored as given.
    DatabaseJob<qint64> job = m_db.run([name, hash, fullName, role, now](sqlite::Connection &c) {
        c.execute(QStringLiteral("INSERT INTO users(username, password_hash, full_name, role, is_active, created_at) "
                                 "VALUES(?, ?, ?, ?, 1, ?)"),
                  {name, hash, fullName, role, now});
        // Read on the same connection right after the insert, so it is the new row's id.
        return c.lastInsertRowId();
    });
    const qint64 id = co_await job;
    co_return id;
}

QCoro::Task<> UserRepository::setActive(qint64 userId, bool active) const
{
    DatabaseJob<void> job = m_db.run([userId, active](sqlite::Connection &c) {
        // BEGIN IMMEDIATE takes the write lock before the count, so two deactivations cannot both
        // see two active administrators.
        sqlite::Transaction tx(c, "BEGIN IMMEDIATE");
        if (!active) {
            // Checked only when deactivating an active administrator. With two active, the first
            // is allowed (count 2) and the second throws (count 1). Activating is never checked.
            const bool activeAdmin =
                !c.query(QStringLiteral("SELECT id FROM users WHERE id = ? AND role = 'admin' AND is_active = 1"), {userId})
                     .empty();
            if (activeAdmin && activeAdminsOn(c) <= 1)
                throw LastActiveAdminError();
        }
        executeById(c, QStringLiteral("UPDATE users SET is_active = ? WHERE id = ?"), {active ? 1 : 0, userId});
        tx.commit();
    });
    co_await job;
}

QCoro::Task<> UserRepository::changePassword(qint64 userId, QString newPassword) const
{
    const QString hash = Schema::hashPassword(newPassword);
    DatabaseJob<void> job = m_db.run([userId, hash](sqlite::Connection &c) {
        // A single update, so no transaction is opened.
        executeById(c, QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), {hash, userId});
    });
    co_await job;
}

QCoro::Task<int> UserRepository::activeAdminCount() const
{
    DatabaseJob<int> job = m_db.run([](sqlite::Connection &c) { return activeAdminsOn(c); });
    const int n = co_await job;
    co_return n;
}

} // namespace qc
