/*
 * Tests the users page against a real database through UiFixture: the list, adding accounts,
 * activation, password changes, the administrator-only rules, the shell's modules and layout with
 * long names. UsersPageTest creates accounts through the repository and signs in through the
 * session. It reads the users table with SQL to check what was stored, opens a page after its
 * first load, finds row buttons and reads the current snack bar's message and colour. Tests drive
 * the page by clicks, or call its coroutine methods through runSync, launchForTest, or Started
 * with ended while a dialog is answered.
 */
#include "app/app_shell.h"
#include "core/database/schema.h"
#include "core/utils/clock.h"
#include "core/utils/text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/field_block.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "features/settings/settings_page.h"
#include "features/users/user_dialogs.h"
#include "features/users/users_page.h"
#include "support/form_fixture.h"
#include "support/reading_order.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

namespace {

// A users row as stored. isActive stays a QVariant so that the column's raw value is read, not the
// repository's view of it.
struct StoredUser {
    qint64 id = 0;
    QString fullName, role, passwordHash;
    QVariant isActive;
};

class UsersPageTest : public ::testing::Test {
protected:
    UiFixture f;
    UserRepository &repo() { return f.registry.get<UserRepository>(); }
    SessionController &session() { return f.registry.get<SessionController>(); }

    // The full name is "کاربر " followed by the username. Messages such as «کاربر op» rely on
    // this. Returns the new account's id.
    qint64 addAccount(const QString &username, const QString &role, const QString &password = QStringLiteral("pass1"))
    {
        return runSync(repo().create(QStringLiteral("کاربر ") + username, password, role, username));
    }

    void signIn(const QString &username, const QString &password)
    {
        ASSERT_TRUE(runSync(session().login(username, password))) << username.toStdString();
    }
    void signInAsAdmin() { signIn(QStringLiteral("admin"), QStringLiteral("admin-test-pw")); }

    // Reads the row straight from the database, not through the repository. Gives nullopt when no
    // row has that username.
    std::optional<StoredUser> stored(const QString &username)
    {
        return f.database.sync([username](sqlite::Connection &c) -> std::optional<StoredUser> {
            const auto rows = c.query(QStringLiteral("SELECT * FROM users WHERE username = ?"), {username});
            if (rows.empty())
                return std::nullopt;
            const auto &r = rows.front();
            return StoredUser{r.value("id").toLongLong(), r.value("full_name").toString(), r.value("role").toString(),
                              r.value("password_hash").toString(), r.value("is_active")};
        });
    }
    // Counts the rows whose username equals the given one under the table's own comparison. Tests
    // use it to see whether an insert ran once, never, or not at all.
    int countUsers(const QString &username)
    {
        return int(f.database.sync([username](sqlite::Connection &c) {
            return c.query(QStringLiteral("SELECT COUNT(*) AS n FROM users WHERE username = ?"), {username})
                .front()
                .value("n")
                .toLongLong();
        }));
    }

    // A shown page whose first load has finished.
    std::unique_ptr<UsersPage> openPage()
    {
        // EXPECT, not ASSERT, because this helper returns a value. A failed wait is recorded and
        // the page is still returned.
        auto page = std::make_unique<UsersPage>();
        page->resize(900, 700);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }

    // Finds a button by object name in the row of one user id, or gives null when the page has no
    // row for that id.
    static QAbstractButton *button(UsersPage &page, qint64 userId, const char *name)
    {
        QWidget *row = page.rowFor(userId);
        return row ? row->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
    }

    // Gives the current snack bar's message, or nullopt when none is shown. When color is given it
    // receives the bar's colour, which is nullopt for the default colour.
    static std::optional<QString> snack(QWidget *context, std::optional<QColor> *color = nullptr)
    {
        SnackBar *bar = SnackBar::current(context);
        if (!bar)
            return std::nullopt;
        if (color)
            *color = bar->color();
        return bar->message();
    }
};

} // namespace

TEST_F(UsersPageTest, ListsEveryAccountNewestFirstWithRoleAndStateBadges)
{
    signInAsAdmin();
    // The clock is set so that sup's account is made later than op's. The list, newest first, must
    // then put sup ahead of op.
    qc::clock::setNowForTesting(4'000'000'000'000);
    const qint64 op = addAccount(QStringLiteral("op"), QStringLiteral("operator"));
    qc::clock::setNowForTesting(4'000'000'100'000);
    const qint64 sup = addAccount(QStringLiteral("sup"), QStringLiteral("supervisor"));
    // nullopt takes the clock back to real time for the rest of the test.
    qc::clock::setNowForTesting(std::nullopt);
    runSync(repo().setActive(op, false));

    auto page = openPage();
    // At least the administrator, op and sup.
    ASSERT_GE(page->users().size(), 3);
    EXPECT_EQ(page->users()[0].username, QStringLiteral("sup"));
    EXPECT_EQ(page->users()[1].username, QStringLiteral("op"));

    // Collects the badge labels of one row. An active account shows only its role, and an inactive
    // one also shows the inactive badge.
    const auto badges = [&](qint64 id) {
        QStringList labels;
        for (auto *b : page->rowFor(id)->findChildren<StatusBadge *>())
            labels << b->label();
        return labels;
    };
    EXPECT_EQ(badges(sup), QStringList{QStringLiteral("سوپروایزر")});
    EXPECT_EQ(badges(op), (QStringList{QStringLiteral("اپراتور"), QStringLiteral("غیرفعال")}));
    // The button offers the opposite of the current state: activation for the deactivated op,
    // deactivation for sup.
    EXPECT_EQ(button(*page, op, "activeButton")->text(), QStringLiteral("فعال‌سازی"));
    EXPECT_EQ(button(*page, sup, "activeButton")->text(), QStringLiteral("غیرفعال‌سازی"));
    EXPECT_EQ(button(*page, sup, "passwordButton")->toolTip(), QStringLiteral("تغییر رمز عبور"));
}

TEST_F(UsersPageTest, AddingStoresTheAccountOnceEvenWhenSaveIsPressedAgainWhileSaving)
{
    signInAsAdmin();
    auto page = openPage();
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    NewUserDialog *dialog = waitForDialog<NewUserDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->fullName()->field()->setText(QStringLiteral("مریم احمدی"));
    // Blanks around the username. The stored row is found below as "maryam", so the page trims the
    // username. The password keeps its blanks.
    dialog->username()->field()->setText(QStringLiteral("  maryam  "));
    dialog->password()->field()->setText(QStringLiteral(" pw "));
    dialog->role()->setCurrentIndex(2);

    // Three presses before the database has answered the first one.
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    dialog->actionButton()->click();
    QTest::keyClick(dialog->password()->field(), Qt::Key_Return);

    // Every snack bar in the program is checked on each poll. A duplicate message from a second
    // insert could appear and be replaced before the end of the test.
    bool sawDuplicate = false;
    const auto watchMessages = [&] {
        for (QWidget *w : QApplication::allWidgets()) {
            if (auto *bar = qobject_cast<SnackBar *>(w); bar && bar->message() == UsersPage::duplicateText())
                sawDuplicate = true;
        }
    };
    ASSERT_TRUE(waitUntil([&] {
        watchMessages();
        return page->users().size() == 2 && visibleDialog<NewUserDialog>() == nullptr;
    }));
    // The condition is never true, so this only goes on polling for a short while after the dialog
    // closes, to catch a late duplicate message.
    waitUntil([&] {
        watchMessages();
        return false;
    }, 100);
    EXPECT_FALSE(sawDuplicate);
    EXPECT_EQ(countUsers(QStringLiteral("maryam")), 1);
    const auto row = stored(QStringLiteral("maryam"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fullName, QStringLiteral("مریم احمدی"));
    EXPECT_EQ(row->role, QStringLiteral("admin"));
    // The hash is of the password with its blanks, as typed.
    EXPECT_EQ(row->passwordHash, Schema::hashPassword(QStringLiteral(" pw ")));
    EXPECT_EQ(row->isActive.toLongLong(), 1);
    EXPECT_EQ(page->users().front().username, QStringLiteral("maryam"));
    // No message on success, least of all the duplicate one.
    EXPECT_EQ(snack(page.get()), std::nullopt);
    // After another short wait there is still one row: no later insert ran.
    QTest::qWait(50);
    EXPECT_EQ(countUsers(QStringLiteral("maryam")), 1);
}

TEST_F(UsersPageTest, DuplicateUserNameKeepsTheDialogOpenAndLetterCaseDiffers)
{
    signInAsAdmin();
    addAccount(QStringLiteral("sara"), QStringLiteral("operator"));
    auto page = openPage();
    launchForTest(page->add());
    NewUserDialog *dialog = waitForDialog<NewUserDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->fullName()->field()->setText(QStringLiteral("سارا دوم"));
    // The username is trimmed before it is stored, so " sara" meets the existing "sara".
    dialog->username()->field()->setText(QStringLiteral(" sara"));
    dialog->password()->field()->setText(QStringLiteral("abcd"));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);

    // The colour starts as black, so nullopt afterwards shows that snack wrote the bar's default
    // colour.
    std::optional<QColor> color = QColor(Qt::black);
    ASSERT_TRUE(waitUntil([&] { return snack(page.get(), &color).has_value(); }));
    EXPECT_EQ(snack(page.get()), UsersPage::duplicateText());
    EXPECT_EQ(color, std::nullopt); // the default colour
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->saving());
    EXPECT_EQ(dialog->fullName()->text(), QStringLiteral("سارا دوم"));
    EXPECT_EQ(countUsers(QStringLiteral("sara")), 1);

    // Another letter case is accepted as a new username, and the dialog then closes.
    dialog->username()->field()->setText(QStringLiteral("Sara"));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visibleDialog<NewUserDialog>() == nullptr; }));
    EXPECT_EQ(countUsers(QStringLiteral("Sara")), 1);
}

TEST_F(UsersPageTest, CancelInTheNewUserDialogStoresNothing)
{
    signInAsAdmin();
    auto page = openPage();
    launchForTest(page->add());
    NewUserDialog *dialog = waitForDialog<NewUserDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->fullName()->field()->setText(QStringLiteral("x"));
    dialog->username()->field()->setText(QStringLiteral("x"));
    dialog->password()->field()->setText(QStringLiteral("xxxx"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visibleDialog<NewUserDialog>() == nullptr; }));
    EXPECT_EQ(countUsers(QStringLiteral("x")), 0);
}

TEST_F(UsersPageTest, DeactivationAndReactivationAskFirst)
{
    signInAsAdmin();
    const qint64 op = addAccount(QStringLiteral("op"), QStringLiteral("operator"));
    auto page = openPage();

    // Cancelled: nothing changes.
    QTest::mouseClick(button(*page, op, "activeButton"), Qt::LeftButton);
    ActivationDialog *ask = waitForDialog<ActivationDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("غیرفعال‌سازی کاربر"));
    EXPECT_TRUE(withoutDirectionMarks(ask->message()->text()).startsWith(QStringLiteral("حساب «کاربر op» غیرفعال شود؟")));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visibleDialog<ActivationDialog>() == nullptr; }));
    // A short wait gives a write after cancel time to show up, had one been sent.
    QTest::qWait(30);
    EXPECT_EQ(stored(QStringLiteral("op"))->isActive.toLongLong(), 1);

    // Confirmed: deactivated, shown, blue message.
    QTest::mouseClick(button(*page, op, "activeButton"), Qt::LeftButton);
    ask = waitForDialog<ActivationDialog>();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->actionButton(), Qt::LeftButton);
    std::optional<QColor> color;
    ASSERT_TRUE(waitUntil([&] { return snack(page.get(), &color).has_value(); }));
    EXPECT_EQ(snack(page.get()), QStringLiteral("حساب «کاربر op» غیرفعال شد"));
    EXPECT_EQ(color, colors::info);
    EXPECT_EQ(stored(QStringLiteral("op"))->isActive.toLongLong(), 0);
    EXPECT_EQ(button(*page, op, "activeButton")->text(), QStringLiteral("فعال‌سازی"));
    // A deactivated account cannot sign in even with its right password.
    EXPECT_FALSE(runSync(repo().authenticate(QStringLiteral("op"), QStringLiteral("pass1"))).has_value());

    // Reactivated the same way, green message; the old password signs in again.
    QTest::mouseClick(button(*page, op, "activeButton"), Qt::LeftButton);
    ask = waitForDialog<ActivationDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("فعال‌سازی کاربر"));
    QTest::mouseClick(ask->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return snack(page.get(), &color) == QStringLiteral("حساب «کاربر op» فعال شد"); }));
    EXPECT_EQ(color, colors::success);
    EXPECT_EQ(stored(QStringLiteral("op"))->isActive.toLongLong(), 1);
    EXPECT_TRUE(runSync(repo().authenticate(QStringLiteral("op"), QStringLiteral("pass1"))).has_value());
}

TEST_F(UsersPageTest, RefusesToDeactivateOnesOwnAccountOrTheLastActiveAdministrator)
{
    signInAsAdmin();
    const qint64 me = session().user()->id;
    const qint64 boss = addAccount(QStringLiteral("boss"), QStringLiteral("admin"));
    auto page = openPage();
    const QString lastAdmin = QStringLiteral("حداقل یک مدیر فعال باید باقی بماند");
    const QString ownAccount = QStringLiteral("نمی‌توانید حساب کاربری خودتان را غیرفعال کنید");

    // One's own account, even with another active administrator.
    std::optional<QColor> color;
    // toggleActive is called directly on the signed-in user. It warns and opens no dialog, even
    // though another active administrator exists.
    runSync(page->toggleActive(*session().user()));
    EXPECT_EQ(snack(page.get(), &color), ownAccount);
    EXPECT_EQ(color, colors::warning);
    EXPECT_EQ(visibleDialog<ActivationDialog>(), nullptr);

    // The signed-in administrator was deactivated elsewhere: boss is the last active one.
    runSync(repo().setActive(me, false));
    runSync(page->toggleActive(page->users().front()));
    EXPECT_EQ(snack(page.get(), &color), lastAdmin);
    EXPECT_EQ(color, colors::warning);
    EXPECT_EQ(visibleDialog<ActivationDialog>(), nullptr);
    EXPECT_EQ(stored(QStringLiteral("boss"))->isActive.toLongLong(), 1);

    // With two active administrators the other one may go.
    runSync(repo().setActive(me, true));
    // Started runs toggleActive on while the test answers its dialog. waitDone then waits for it
    // to end.
    Started<bool> toggling(ended(page->toggleActive(page->users().front())));
    ActivationDialog *ask = waitForDialog<ActivationDialog>();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(toggling.waitDone());
    EXPECT_EQ(stored(QStringLiteral("boss"))->isActive.toLongLong(), 0);
    EXPECT_EQ(page->users().front().id, boss);
    EXPECT_FALSE(page->users().front().isActive);

    // Reactivating is never refused, not even in a file left without an active administrator.
    f.database.sync([me](sqlite::Connection &c) { c.execute(QStringLiteral("UPDATE users SET is_active = 0 WHERE id = ?"), {me}); });
    Started<bool> back(ended(page->toggleActive(page->users().front())));
    ask = waitForDialog<ActivationDialog>();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(back.waitDone());
    EXPECT_EQ(stored(QStringLiteral("boss"))->isActive.toLongLong(), 1);
}

// Two copies of the program, each signed in as one of two administrators, each deactivating the
// other: the second write finds the count changed since its own check and is refused.
TEST_F(UsersPageTest, TwoCopiesCannotEachDeactivateTheOtherAdministrator)
{
    signInAsAdmin();
    const qint64 me = session().user()->id;
    const qint64 boss = addAccount(QStringLiteral("boss"), QStringLiteral("admin"));
    auto page = openPage();

    // This copy's check sees two active administrators, so it asks.
    Started<bool> toggling(ended(page->toggleActive(page->users().front())));
    ActivationDialog *ask = waitForDialog<ActivationDialog>();
    ASSERT_NE(ask, nullptr);
    // While this copy asks, the other one (signed in as boss) deactivates this copy's administrator.
    {
        sqlite::Connection otherCopy(f.database.path());
        // The other copy's write lands between the dialog opening and its answer.
        otherCopy.execute(QStringLiteral("UPDATE users SET is_active = 0 WHERE id = ?"), {me});
    }
    QTest::mouseClick(ask->actionButton(), Qt::LeftButton);
    // The write made after the answer finds only one active administrator left and is refused.
    ASSERT_TRUE(toggling.waitDone());
    std::optional<QColor> color;
    EXPECT_EQ(snack(page.get(), &color), QStringLiteral("حداقل یک مدیر فعال باید باقی بماند"));
    EXPECT_EQ(color, colors::warning);
    EXPECT_EQ(stored(QStringLiteral("boss"))->isActive.toLongLong(), 1);
    // The list is read again: it shows why.
    ASSERT_TRUE(waitUntil([&] {
        const QList<User> users = page->users();
        return std::any_of(users.begin(), users.end(), [&](const User &u) { return u.id == me && !u.isActive; });
    }));
    // boss is still active, so its button still offers deactivation.
    EXPECT_EQ(button(*page, boss, "activeButton")->text(), QStringLiteral("غیرفعال‌سازی"));
}

TEST_F(UsersPageTest, ANewPasswordThenSignsIn)
{
    signInAsAdmin();
    const qint64 op = addAccount(QStringLiteral("op"), QStringLiteral("operator"), QStringLiteral("old-pass"));
    auto page = openPage();
    QTest::mouseClick(button(*page, op, "passwordButton"), Qt::LeftButton);
    NewPasswordDialog *dialog = waitForDialog<NewPasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    // The title holds the account's full name.
    EXPECT_EQ(withoutDirectionMarks(dialog->windowTitle()), QStringLiteral("تغییر رمز عبور — کاربر op"));
    dialog->first()->field()->setText(QStringLiteral("n3w "));
    dialog->repeat()->field()->setText(QStringLiteral("n3w "));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);

    std::optional<QColor> color;
    ASSERT_TRUE(waitUntil([&] { return snack(page.get(), &color).has_value(); }));
    EXPECT_EQ(snack(page.get()), QStringLiteral("رمز عبور «op» تغییر کرد"));
    EXPECT_EQ(color, colors::success);

    session().logout();
    // The old password fails. "n3w" without the trailing blank also fails, so the new password is
    // stored with its blank.
    EXPECT_FALSE(runSync(session().login(QStringLiteral("op"), QStringLiteral("old-pass"))));
    EXPECT_FALSE(runSync(session().login(QStringLiteral("op"), QStringLiteral("n3w"))));
    EXPECT_TRUE(runSync(session().login(QStringLiteral("op"), QStringLiteral("n3w "))));
}

// A long name cut in the title of the password dialog reads after the title's words from the
// right, and keeps its "…" at its own end: at the right of a Latin name, at the left of a Persian one.
TEST_F(UsersPageTest, ALongNameCutInThePasswordDialogsTitleKeepsItsEllipsisAtItsEnd)
{
    signInAsAdmin();
    int n = 0;
    for (const CutNameCase &c : cutNameCases()) {
        // Each case gets its own username: u1, u2 and so on.
        const QString username = QStringLiteral("u%1").arg(++n);
        const qint64 id = runSync(repo().create(c.name, QStringLiteral("pass1"), QStringLiteral("operator"), username));
        auto page = openPage();
        QTest::mouseClick(button(*page, id, "passwordButton"), Qt::LeftButton);
        NewPasswordDialog *dialog = waitForDialog<NewPasswordDialog>();
        ASSERT_NE(dialog, nullptr);
        // The title is an ElidedLabel, which cuts its text and reports whether it did.
        auto *title = qobject_cast<ElidedLabel *>(dialog->titleLabel());
        ASSERT_TRUE(title);
        // The wait ends once the title is cut and still shows the name's first word.
        ASSERT_TRUE(waitUntil([&] { return title->isElided() && title->text().contains(c.firstWord); })) << c.name.toStdString();
        const QString shown = title->text();
        // The title's word "عبور" reads before the name, from the right.
        EXPECT_TRUE(readsInOrder(shown, {QStringLiteral("عبور"), c.firstWord}, true, Qt::LayoutDirectionAuto, title->font()))
            << shown.toStdString();
        // The "…" comes after the name's first word, in the name's own direction.
        EXPECT_TRUE(readsInOrder(shown, {c.firstWord, QString(QChar(0x2026))}, c.rightToLeft, Qt::LayoutDirectionAuto,
                                 title->font()))
            << shown.toStdString();
        // The dialog is closed before the next case opens a new page.
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return visibleDialog<NewPasswordDialog>() == nullptr; }));
    }
}

TEST_F(UsersPageTest, AnOperatorCannotReachAnyOfIt)
{
    signInAsAdmin();
    const qint64 op = addAccount(QStringLiteral("op"), QStringLiteral("operator"));
    const qint64 sup = addAccount(QStringLiteral("sup"), QStringLiteral("supervisor"));
    // A copy of the administrator is kept before sign-out, so the operator can later try to change
    // its password.
    const User admin = *session().user();
    session().logout();
    signIn(QStringLiteral("op"), QStringLiteral("pass1"));

    UsersPage page;
    page.show();
    // A short wait for the page's load to run, since there is no finished load to wait for.
    QTest::qWait(50);
    // Neither the list nor the add button; a notice instead.
    EXPECT_TRUE(page.users().isEmpty());
    EXPECT_FALSE(page.addButton()->isVisible());
    EXPECT_NE(page.findChild<EmptyState *>(), nullptr);

    std::optional<QColor> color;
    // add() run by an operator opens no dialog and shows the administrator-only warning instead.
    runSync(page.add());
    EXPECT_EQ(visibleDialog<NewUserDialog>(), nullptr);
    EXPECT_EQ(snack(&page, &color), UsersPage::adminOnlyText());
    EXPECT_EQ(color, colors::warning);

    runSync(page.changePassword(admin));
    EXPECT_EQ(visibleDialog<NewPasswordDialog>(), nullptr);
    User supUser = *runSync(repo().authenticate(QStringLiteral("sup"), QStringLiteral("pass1")));
    runSync(page.toggleActive(supUser));
    EXPECT_EQ(visibleDialog<ActivationDialog>(), nullptr);
    // Loading again still gives an empty list for an operator.
    runSync(page.load());
    EXPECT_TRUE(page.users().isEmpty());

    // The administrator's hash and sup's state are unchanged: the refused calls wrote nothing.
    EXPECT_EQ(stored(QStringLiteral("admin"))->passwordHash, Schema::hashPassword(QStringLiteral("admin-test-pw")));
    EXPECT_EQ(stored(QStringLiteral("sup"))->isActive.toLongLong(), 1);
    (void)op;
    (void)sup;
}

TEST_F(UsersPageTest, AnAdministratorSigningOutWhileTheDialogIsOpenCannotStoreFromIt)
{
    signInAsAdmin();
    auto page = openPage();
    launchForTest(page->add());
    NewUserDialog *dialog = waitForDialog<NewUserDialog>();
    ASSERT_NE(dialog, nullptr);
    // Sign-out comes after the dialog opened but before its save is pressed, so the page checks
    // the role again when the save runs.
    session().logout();
    dialog->fullName()->field()->setText(QStringLiteral("x"));
    dialog->username()->field()->setText(QStringLiteral("late"));
    dialog->password()->field()->setText(QStringLiteral("xxxx"));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(countUsers(QStringLiteral("late")), 0);
    EXPECT_EQ(snack(page.get()), UsersPage::adminOnlyText());
}

TEST_F(UsersPageTest, AFailureOtherThanADuplicateNameIsNotReportedAsOne)
{
    signInAsAdmin();
    // A trigger makes every insert into users fail with a message that is not a duplicate name.
    f.database.sync([](sqlite::Connection &c) {
        c.execBatch(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON users BEGIN SELECT RAISE(ABORT, 'disk is full'); END;"));
    });
    auto page = openPage();
    launchForTest(page->add());
    NewUserDialog *dialog = waitForDialog<NewUserDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->fullName()->field()->setText(QStringLiteral("x"));
    dialog->username()->field()->setText(QStringLiteral("fresh"));
    dialog->password()->field()->setText(QStringLiteral("xxxx"));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return snack(page.get()).has_value(); }));
    EXPECT_NE(snack(page.get()), UsersPage::duplicateText());
    // The database's own message is shown instead of the duplicate message.
    EXPECT_TRUE(snack(page.get())->contains(QStringLiteral("disk is full")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->saving());
}

TEST_F(UsersPageTest, TheShellShowsThePagesInTheirModulesAndTheUsersModuleOnlyToAnAdministrator)
{
    signInAsAdmin();
    {
        AppShell shell;
        shell.resize(1280, 820);
        shell.show();
        const auto &modules = shell.visibleModules();
        // Nine modules for an administrator: users is at index 7 and settings at 8, and selecting
        // them shows their pages.
        ASSERT_EQ(modules.size(), 9u);
        EXPECT_EQ(modules[7]->id(), QStringLiteral("users"));
        shell.select(7);
        EXPECT_NE(qobject_cast<UsersPage *>(shell.currentPage()), nullptr);
        shell.select(8);
        EXPECT_NE(qobject_cast<SettingsPage *>(shell.currentPage()), nullptr);
    }
    addAccount(QStringLiteral("op"), QStringLiteral("operator"));
    session().logout();
    signIn(QStringLiteral("op"), QStringLiteral("pass1"));
    AppShell shell;
    shell.resize(1280, 820);
    shell.show();
    // For an operator no visible module is users, and settings comes last.
    for (const AppModule *m : shell.visibleModules())
        EXPECT_NE(m->id(), QStringLiteral("users"));
    EXPECT_EQ(shell.visibleModules().back()->id(), QStringLiteral("settings"));
}

TEST_F(UsersPageTest, AVeryLongNameIsCutAndEveryButtonStaysOnThePage)
{
    QString name;
    // A name of exactly 200 characters, made of repeated words.
    while (name.size() < 200)
        name += QStringLiteral("کاربر آزمایشگاه ");
    name = name.left(200);
    runSync(repo().create(name, QStringLiteral("pass1"), QStringLiteral("operator"), QStringLiteral("long")));
    signInAsAdmin();
    for (int width : {900, 640}) {
        auto page = openPage();
        page->resize(width, 700);
        // The condition is never true, so this only waits a short while for the page to lay out at
        // the new width.
        waitUntil([] { return false; }, 100);
        // No horizontal scrolling, and every visible button lies inside the viewport.
        EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0) << width;
        const QRect inside = page->viewport()->rect();
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
            if (!b->isVisibleTo(page.get()))
                continue;
            const QRect r(b->mapTo(page->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(inside.contains(r)) << width << " " << b->objectName().toStdString();
        }
        // The name is cut with "…" and whole in the tooltip.
        bool found = false;
        // Of the fullName labels, the one whose tooltip holds the whole name must end in "…".
        for (QLabel *l : page->findChildren<QLabel *>(QStringLiteral("fullName")))
            if (withoutDirectionMarks(l->toolTip()) == name) {
                found = true;
                EXPECT_TRUE(withoutDirectionMarks(l->text()).endsWith(QChar(0x2026)));
            }
        EXPECT_TRUE(found) << width;
    }
}
