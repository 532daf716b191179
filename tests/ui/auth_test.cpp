/*
 * Tests the accounts repository and the sign-in controller over a temporary database that already
 * holds an active "admin" account. Each repository or session call returns an awaitable that
 * runSync drives to its end in a local event loop, so results and thrown errors reach the test
 * directly. Some tests open a second sqlite::Connection on the same file to change rows behind the
 * repository, as another copy of the program would. One test blocks the database worker with a
 * spinning job to keep a sign-in running.
 */
#include "core/registry/app_registry.h"
#include "core/database/row_gone.h"
#include "core/database/sqlite.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "support/ui_fixture.h"

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

using namespace qc;
using qc::test::runSync;

namespace {

// The administrator password the test entry point sets through installation::overrideForTesting.
const QString kAdminPw = QStringLiteral("admin-test-pw");

// Each test gets its own temporary database and current registry from UiFixture; the repository
// and session are taken from that registry.
struct Accounts : ::testing::Test, test::UiFixture {
    UserRepository &repo() { return registry.get<UserRepository>(); }
    SessionController &session() { return registry.get<SessionController>(); }
    // Arguments are full name, password, role and user name, in that order; errors from create
    // reach the caller as exceptions through runSync.
    qint64 add(const QString &full, const QString &pw, const QString &role, const QString &name)
    {
        return runSync(repo().create(full, pw, role, name));
    }
};

} // namespace

TEST(UserRecord, ActiveFlagAndRoles)
{
    struct Case {
        QVariant isActive;
        bool expected;
    };
    // Only the integer 1 or a missing column counts as active; the string "1" does not.
    const Case cases[] = {
        {QVariant(qint64(1)), true},  {QVariant(), true}, // NULL counts as active
        {QVariant(qint64(0)), false}, {QVariant(qint64(2)), false},
        {QVariant(QStringLiteral("1")), false},
    };
    for (const Case &c : cases) {
        sqlite::Row row{{QStringLiteral("id"), qint64(3)}, {QStringLiteral("username"), QStringLiteral("u")},
                        {QStringLiteral("full_name"), QStringLiteral("نام")}, {QStringLiteral("role"), QStringLiteral("admin")}};
        // An invalid QVariant stands for a row without an is_active column.
        if (c.isActive.isValid())
            row.insert(QStringLiteral("is_active"), c.isActive);
        EXPECT_EQ(User::fromRow(row).isActive, c.expected) << c.isActive.toString().toStdString();
    }
    EXPECT_EQ(roleLabel(QStringLiteral("admin")), QStringLiteral("مدیر"));
    EXPECT_EQ(roleLabel(QStringLiteral("supervisor")), QStringLiteral("سوپروایزر"));
    // The role is matched exactly: "Admin" with a capital gets the operator label and is not an
    // administrator.
    EXPECT_EQ(roleLabel(QStringLiteral("Admin")), QStringLiteral("اپراتور"));
    User u;
    u.role = QStringLiteral("Admin");
    EXPECT_FALSE(u.isAdmin());
}

TEST_F(Accounts, AuthenticateTrimsTheNameButNeverThePassword)
{
    // The stored name comes back as "zahra", so create trims it; the lookup trims the typed name
    // but compares case and password exactly.
    add(QStringLiteral("زهرا"), QStringLiteral("pass1"), QStringLiteral("operator"), QStringLiteral("  zahra "));
    auto user = runSync(repo().authenticate(QStringLiteral(" zahra\t"), QStringLiteral("pass1")));
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->username, QStringLiteral("zahra"));
    EXPECT_EQ(user->fullName, QStringLiteral("زهرا"));
    EXPECT_FALSE(runSync(repo().authenticate(QStringLiteral("zahra"), QStringLiteral("pass1 "))).has_value());
    EXPECT_FALSE(runSync(repo().authenticate(QStringLiteral("Zahra"), QStringLiteral("pass1"))).has_value());
}

TEST_F(Accounts, ActiveListAdminCountAndDuplicates)
{
    const qint64 b = add(QStringLiteral("بهرام"), QStringLiteral("pw12"), QStringLiteral("admin"), QStringLiteral("bahram"));
    add(QStringLiteral("آرش"), QStringLiteral("pw12"), QStringLiteral("supervisor"), QStringLiteral("arash"));
    // Two administrators: the installation's "admin" and bahram; a supervisor is not counted.
    EXPECT_EQ(runSync(repo().activeAdminCount()), 2);
    runSync(repo().setActive(b, false));
    EXPECT_EQ(runSync(repo().activeAdminCount()), 1);
    // The deactivated bahram is left out, leaving arash and admin.
    const QList<User> active = runSync(repo().active());
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active[0].fullName, QStringLiteral("آرش"));
    EXPECT_EQ(active[1].username, QStringLiteral("admin"));
    // all() still counts the deactivated account.
    EXPECT_EQ(runSync(repo().all()).size(), 3);
    // Case differs: a new account; trimmed equal: the UNIQUE constraint.
    EXPECT_NO_THROW(add(QStringLiteral("x"), QStringLiteral("pw12"), QStringLiteral("operator"), QStringLiteral("Arash")));
    EXPECT_THROW(add(QStringLiteral("x"), QStringLiteral("pw12"), QStringLiteral("operator"), QStringLiteral(" arash ")),
                 sqlite::SqliteError);
    // A deactivated account's password can be changed, and the new one signs in once it is active
    // again.
    runSync(repo().changePassword(b, QStringLiteral("new-pw")));
    runSync(repo().setActive(b, true));
    EXPECT_TRUE(runSync(repo().authenticate(QStringLiteral("bahram"), QStringLiteral("new-pw"))).has_value());
}

// The count that guards the last active administrator is taken where the deactivation is
// written: what was counted before (a dialog stands between the two) may no longer hold.
TEST_F(Accounts, TheLastActiveAdministratorIsKeptByTheWriteItself)
{
    // The installation's own administrator, found by signing in with the test password.
    const qint64 admin = runSync(repo().authenticate(QStringLiteral("admin"), kAdminPw))->id;
    const qint64 boss = add(QStringLiteral("رئیس"), QStringLiteral("pw12"), QStringLiteral("admin"), QStringLiteral("boss"));
    const qint64 op = add(QStringLiteral("اپ"), QStringLiteral("pw12"), QStringLiteral("operator"), QStringLiteral("op"));
    // Reads the column straight through the worker, not through the repository.
    auto isActive = [this](qint64 id) {
        return database.sync([id](sqlite::Connection &c) {
            return c.query(QStringLiteral("SELECT is_active FROM users WHERE id = ?"), {id}).front().value("is_active").toLongLong();
        });
    };

    // This copy counts two active administrators and asks the user; meanwhile another copy of the
    // program, which also counted two, deactivates the signed-in one.
    EXPECT_EQ(runSync(repo().activeAdminCount()), 2);
    {
        // This connection writes without the repository, so the count of two taken above is stale.
        sqlite::Connection otherCopy(database.path());
        otherCopy.execute(QStringLiteral("UPDATE users SET is_active = 0 WHERE id = ?"), {admin});
    }
    // The write counts again, finds boss the only active administrator and refuses, leaving the
    // row as it was.
    EXPECT_THROW(runSync(repo().setActive(boss, false)), LastActiveAdminError);
    EXPECT_EQ(isActive(boss), 1);
    EXPECT_EQ(runSync(repo().activeAdminCount()), 1);

    // What the last administrator does not guard: an operator, an administrator already
    // deactivated, and any reactivation.
    runSync(repo().setActive(op, false));
    EXPECT_EQ(isActive(op), 0);
    runSync(repo().setActive(admin, false));
    EXPECT_EQ(isActive(admin), 0);
    // Reactivation is never refused, even of an administrator.
    runSync(repo().setActive(admin, true));
    EXPECT_EQ(isActive(admin), 1);
    // With two again, either may go, and then the other is the last.
    runSync(repo().setActive(admin, false));
    EXPECT_EQ(isActive(admin), 0);
    // With admin deactivated again, boss is once more the last and stays.
    EXPECT_THROW(runSync(repo().setActive(boss, false)), LastActiveAdminError);
    EXPECT_EQ(isActive(boss), 1);
    EXPECT_EQ(LastActiveAdminError::text(), QStringLiteral("حداقل یک مدیر فعال باید باقی بماند"));
}

TEST_F(Accounts, AWriteOnAnAccountRemovedElsewhereIsNotReportedDone)
{
    const qint64 b = add(QStringLiteral("بهرام"), QStringLiteral("pw12"), QStringLiteral("operator"), QStringLiteral("bahram"));
    {
        // The row vanishes behind the repository, as another copy of the program would remove it.
        sqlite::Connection other(database.path());
        other.execute("DELETE FROM users WHERE id = ?", {b});
    }
    // Both writes find no row to change and throw RowGoneError rather than returning as if done.
    EXPECT_THROW(runSync(repo().setActive(b, false)), RowGoneError);
    EXPECT_THROW(runSync(repo().changePassword(b, QStringLiteral("new-pw"))), RowGoneError);
    // Only the installation's administrator is left.
    EXPECT_EQ(runSync(repo().all()).size(), 1);
}

TEST_F(Accounts, SignInOutcomesAndTheirMessages)
{
    // An account that is deactivated before any sign-in is tried.
    const qint64 off = add(QStringLiteral("غیرفعال"), QStringLiteral("secret"), QStringLiteral("operator"), QStringLiteral("off"));
    runSync(repo().setActive(off, false));
    struct Case {
        const char *name;
        QString user, password;
        bool ok;
        std::optional<QString> error;
    };
    // A wrong password on a deactivated account gets the general text, so the deactivated message
    // is only given to a right password.
    const Case cases[] = {
        {"admin", QStringLiteral(" admin "), kAdminPw, true, std::nullopt},
        {"wrong password", QStringLiteral("admin"), QStringLiteral("nope"), false, SessionController::wrongCredentialsText()},
        {"unknown user", QStringLiteral("ghost"), kAdminPw, false, SessionController::wrongCredentialsText()},
        {"deactivated, right password", QStringLiteral("off"), QStringLiteral("secret"), false,
         SessionController::deactivatedText()},
        {"deactivated, wrong password", QStringLiteral("off"), QStringLiteral("secret2"), false,
         SessionController::wrongCredentialsText()},
    };
    for (const Case &c : cases) {
        // Each case starts signed out; the spy is made after logout so the logout's own signal is
        // not counted.
        session().logout();
        QSignalSpy spy(&session(), &SessionController::changed);
        const bool ok = runSync(session().login(c.user, c.password));
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(session().error(), c.error) << c.name;
        EXPECT_EQ(session().isSignedIn(), c.ok) << c.name;
        EXPECT_FALSE(session().busy()) << c.name;
        EXPECT_EQ(spy.count(), 2) << c.name; // busy on, then the outcome
    }
    EXPECT_EQ(SessionController::deactivatedText(),
              QStringLiteral("این حساب کاربری غیرفعال شده است. برای فعال\u200Cسازی با مدیر سیستم تماس بگیرید."));
}

TEST_F(Accounts, SignInWhileAnotherRunsDoesNothing)
{
    // Hold the database worker so that the first sign-in is still running.
    std::atomic<bool> release{false};
    // The job spins until release is set, keeping the worker busy so the first login cannot
    // finish.
    DatabaseJob<void> hold = db().run([&release](sqlite::Connection &) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    // The task is made but not awaited; busy is already true.
    QCoro::Task<bool> first = session().login(QStringLiteral("admin"), kAdminPw);
    EXPECT_TRUE(session().busy());
    QSignalSpy spy(&session(), &SessionController::changed);
    // A second login while one runs returns false at once, without emitting changed or touching
    // the error.
    EXPECT_FALSE(runSync(session().login(QStringLiteral("admin"), QStringLiteral("bad"))));
    EXPECT_EQ(spy.count(), 0);
    // Freeing the worker lets the first login finish with its own result.
    release = true;
    EXPECT_TRUE(runSync(std::move(first)));
    EXPECT_EQ(session().user()->username, QStringLiteral("admin"));
    EXPECT_FALSE(session().error().has_value());
}

TEST(SessionFailure, DatabaseFailureGivesTheErrorTextAndClearsBusy)
{
    // A file under a folder that does not exist; login fails with the sign-in prefix before
    // DatabaseStateError's text and still clears busy.
    AppDatabase closed(QStringLiteral("/nonexistent/never-opened.db"));
    UserRepository repo(closed);
    SessionController session(repo);
    EXPECT_FALSE(runSync(session.login(QStringLiteral("admin"), QStringLiteral("x"))));
    EXPECT_FALSE(session.busy());
    ASSERT_TRUE(session.error().has_value());
    EXPECT_EQ(*session.error(), QStringLiteral("خطا در ورود: ") + DatabaseStateError::text());
}
