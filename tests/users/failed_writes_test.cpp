// The users and settings pages say when a write fails, and keep what was typed; a write that
// waits for another program stores what the field shows.
#include "core/database/row_gone.h"
#include "core/theme/app_theme.h"
#include "core/widgets/field_block.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "features/settings/lab_name.h"
#include "features/settings/settings_page.h"
#include "features/users/user_dialogs.h"
#include "features/users/users_page.h"
#include "support/failing_file.h"
#include "support/form_fixture.h"
#include "support/other_connection.h"

#include <QAbstractButton>
#include <QPointer>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace qc;
using namespace qc::test;

namespace {

// Fixture for the users page when writes fail. Each test starts signed in as the administrator,
// with one operator account created and a 900 by 700 users page shown whose first load has
// finished. The tests then make a write fail and check the message, the open dialog and the stored
// rows.
class FailedUsersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp stops here if the sign-in fails, before the account or the page is made. The page
        // is built only after this line, so its first load reads the list as the administrator.
        ASSERT_TRUE(runSync(f.registry.get<SessionController>().login("admin", "admin-test-pw")));
        // op keeps the new account's id. rowButton finds the account's row by this id, and
        // stillActive signs in with the username "op" and password "pass1" given here.
        op = runSync(f.registry.get<UserRepository>().create(QStringLiteral("کاربر op"), QStringLiteral("pass1"),
                                                             QStringLiteral("operator"), QStringLiteral("op")));
        page = std::make_unique<UsersPage>();
        page->resize(900, 700);
        page->show();
        // waitUntil gives false if loading has not ended in time. The assertion then ends the test
        // before any row is looked up on a page that is still loading.
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    }
    // Finds the named button in op's row, or gives null when the page shows no row for op, as
    // after the list is read again without it.
    QAbstractButton *rowButton(const char *name) const
    {
        QWidget *row = page->rowFor(op);
        return row ? row->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
    }
    // authenticate gives a value for the right password of an active account and none once the
    // account is deactivated, as the users page tests show. So true here means the password and
    // the active state are both as SetUp left them.
    bool stillActive() { return runSync(f.registry.get<UserRepository>().authenticate("op", "pass1")).has_value(); }

    // Members are destroyed in reverse order of declaration, so page goes before f and never
    // outlives the database and registry it reads from.
    UiFixture f;
    qint64 op = 0;
    std::unique_ptr<UsersPage> page;
};

} // namespace

// The dialog is filled while writes still work. Only the insert that follows the press meets the
// refusal.
TEST_F(FailedUsersTest, ANewAccountThatCannotBeStoredSaysWhyInRedAndKeepsTheDialog)
{
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    NewUserDialog *dialog = waitForDialog<NewUserDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->fullName()->field()->setText(QStringLiteral("مریم احمدی"));
    dialog->username()->field()->setText(QStringLiteral("maryam"));
    dialog->password()->field()->setText(QStringLiteral("pw12"));
    refuseWrites(f.database);
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    // The page shows the action's words, a colon and the database's reason, here kReadOnlyReason.
    EXPECT_EQ(failureShown(page.get()), QStringLiteral("کاربر ایجاد نشد: ") + kReadOnlyReason);
    EXPECT_TRUE(dialog->isVisible());
    // saving() false means the dialog takes another press, so the same input can be sent again
    // once writes work.
    EXPECT_FALSE(dialog->saving());
    EXPECT_EQ(dialog->username()->text(), QStringLiteral("maryam"));
    // Two accounts are listed, the administrator and op from SetUp. The refused account was not
    // added.
    EXPECT_EQ(page->users().size(), 2);
}

TEST_F(FailedUsersTest, APasswordOrActivationThatCannotBeStoredSaysSoAndChangesNothing)
{
    // Only writes are refused. The page loaded before this line, so op's row and its buttons are
    // still there for both attempts.
    refuseWrites(f.database);
    QTest::mouseClick(rowButton("passwordButton"), Qt::LeftButton);
    NewPasswordDialog *password = waitForDialog<NewPasswordDialog>();
    ASSERT_NE(password, nullptr);
    password->first()->field()->setText(QStringLiteral("n3w1"));
    password->repeat()->field()->setText(QStringLiteral("n3w1"));
    QTest::mouseClick(password->actionButton(), Qt::LeftButton);
    EXPECT_EQ(failureShown(page.get()), QStringLiteral("رمز عبور «op» تغییر نکرد: ") + kReadOnlyReason);

    // A placeholder message becomes the page's current message. The activation check below can
    // then only match a message shown after it, not the earlier password failure.
    SnackBar::show(page.get(), QStringLiteral("-"));
    // The dialog stays open with what was typed until it is cancelled.
    ASSERT_TRUE(waitUntil([&] { return !password->saving(); }));
    EXPECT_TRUE(password->isVisible());
    // Cancel closes the dialog that stayed open after the failure. The wait below makes sure it is
    // gone before the next dialog is opened.
    QTest::mouseClick(password->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visibleDialog<NewPasswordDialog>() == nullptr; }));
    QTest::mouseClick(rowButton("activeButton"), Qt::LeftButton);
    ActivationDialog *ask = waitForDialog<ActivationDialog>();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->actionButton(), Qt::LeftButton);
    EXPECT_EQ(failureShown(page.get()), QStringLiteral("حساب «کاربر op» غیرفعال نشد: ") + kReadOnlyReason);
    // Writes are allowed again only after both failures. stillActive and the button text then read
    // the account as it is stored.
    refuseWrites(f.database, false);
    EXPECT_TRUE(stillActive()) << "the old password still signs in and the account is active";
    // The button still offers deactivation, so the page did not flip op's state when its write
    // failed.
    EXPECT_EQ(rowButton("activeButton")->text(), QStringLiteral("غیرفعال\u200cسازی"));
}

TEST_F(FailedUsersTest, AWriteOnAnAccountRemovedElsewhereSaysItIsGoneAndTheListReadsItselfAgain)
{
    // A second account, so that a row is still left to act on after op's row has gone.
    const qint64 other = runSync(f.registry.get<UserRepository>().create(
        QStringLiteral("کاربر دوم"), QStringLiteral("pass2"), QStringLiteral("operator"), QStringLiteral("second")));
    // The list is read again so that the page has a row for the new account.
    runSync(page->load());
    auto removeElsewhere = [&](qint64 id) {
        // A separate connection on the same file deletes the row, as another copy of the program
        // would. The page is not told of the delete.
        sqlite::Connection elsewhere(f.database.path());
        elsewhere.execute("DELETE FROM users WHERE id = ?", {id});
    };
    // The reason shown after the colon when a write finds that its row no longer exists.
    const QString gone = RowGoneError::text();

    removeElsewhere(op);
    QTest::mouseClick(rowButton("passwordButton"), Qt::LeftButton);
    QPointer<NewPasswordDialog> password = waitForDialog<NewPasswordDialog>();
    ASSERT_NE(password, nullptr);
    password->first()->field()->setText(QStringLiteral("n3w1"));
    password->repeat()->field()->setText(QStringLiteral("n3w1"));
    QTest::mouseClick(password->actionButton(), Qt::LeftButton);
    EXPECT_EQ(failureShown(page.get()), QStringLiteral("رمز عبور «op» تغییر نکرد: ") + gone);
    // The dialog may be destroyed after the failure, so it is held in a QPointer and tested for
    // null. The wait ends only when the dialog is gone or hidden and the list, read again, has no
    // row for op.
    ASSERT_TRUE(waitUntil([&] { return (!password || !password->isVisible()) && page->rowFor(op) == nullptr; }));

    SnackBar::show(page.get(), QStringLiteral("-"));
    removeElsewhere(other);
    // other's row is still shown: the list read after op's failure came before this delete.
    QWidget *row = page->rowFor(other);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->findChild<QAbstractButton *>("activeButton"), Qt::LeftButton);
    ActivationDialog *ask = waitForDialog<ActivationDialog>();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->actionButton(), Qt::LeftButton);
    EXPECT_EQ(failureShown(page.get()), QStringLiteral("حساب «کاربر دوم» غیرفعال نشد: ") + gone);
    ASSERT_TRUE(waitUntil([&] { return page->rowFor(other) == nullptr; }));
    // Only the administrator is left once both accounts are removed elsewhere.
    EXPECT_EQ(page->users().size(), 1);
}

TEST_F(FailedUsersTest, AListThatCannotBeReadSaysSo)
{
    // OtherProgramHolds holds the database file for as long as it lives. So the second page's
    // first read fails with kInUseReason.
    OtherProgramHolds other(f.database);
    UsersPage second;
    second.resize(900, 700);
    second.show();
    EXPECT_EQ(failureShown(&second), UsersPage::listNotReadText() + QStringLiteral(": ") + kInUseReason);
    // After a failed read the page still counts as loading. It is not taken for a finished load of
    // an empty list.
    EXPECT_TRUE(second.isLoading());
}

TEST(FailedSettings, ALaboratoryNameThatCannotBeStoredSaysSoAndStaysInTheField)
{
    UiFixture f;
    // A name is stored first. The field is then filled by the page's own load, and the text kept
    // after the failed save can be told apart from it.
    runSync(saveLabName(f.db(), QStringLiteral("آزمایشگاه مهر")));
    SettingsPage page;
    page.resize(1000, 900);
    page.show();
    LabNameCard *card = page.labNameCard();
    // Typing waits until the loaded name is in the field, so the load cannot put back the old name
    // over the typed one.
    ASSERT_TRUE(waitUntil([&] { return card->field()->text() == QStringLiteral("آزمایشگاه مهر"); }));
    card->field()->setText(QStringLiteral("آزمایشگاه پارس"));
    refuseWrites(f.database);
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    EXPECT_EQ(failureShown(&page), labNameNotSavedText() + QStringLiteral(": ") + kReadOnlyReason);
    EXPECT_FALSE(card->saving());
    EXPECT_TRUE(card->saveButton()->isEnabled());
    EXPECT_EQ(card->field()->text(), QStringLiteral("آزمایشگاه پارس"));
    // The stored setting and labNameNotifier both keep the old name: the refused save changed
    // neither the file nor what the rest of the program is told.
    EXPECT_EQ(runSync(f.db().getSetting(QStringLiteral("lab_name"))), QStringLiteral("آزمایشگاه مهر"));
    EXPECT_EQ(labNameNotifier().value(), QStringLiteral("آزمایشگاه مهر"));
}

// Another program holds the file, so the write waits: the field stays as it was at the press
// (a key and a second press each say that the store runs), and what is stored is what it shows.
TEST_F(FailedUsersTest, WhileTheWriteWaitsTheFieldKeepsWhatItStores)
{
    // The settings page lives through both cases. dialog is a QPointer so that, in either case, it
    // reads as null once the new user dialog is destroyed.
    SettingsPage settings;
    settings.resize(1000, 900);
    settings.show();
    LabNameCard *card = settings.labNameCard();
    QPointer<NewUserDialog> dialog;
    // open fills a form and gives the field to type into after the press. press submits with
    // Return. saving reads the form's saving state. stored reads back what the database holds.
    // typed is the text that must end up stored.
    struct Case {
        const char *what;
        std::function<QLineEdit *()> open; // the field, with the text to store
        std::function<void()> press;
        std::function<bool()> saving;
        std::function<QString()> stored;
        QString typed;
    };
    const Case cases[] = {
        {"new account",
         [&] {
             QTest::mouseClick(page->addButton(), Qt::LeftButton);
             dialog = waitForDialog<NewUserDialog>();
             EXPECT_TRUE(dialog);
             if (!dialog)
                 return static_cast<QLineEdit *>(nullptr);
             dialog->fullName()->field()->setText(QStringLiteral("مریم احمدی"));
             dialog->password()->field()->setText(QStringLiteral("pw12"));
             dialog->username()->field()->setText(QStringLiteral("maryam"));
             return dialog->username()->field();
         },
         [&] { QTest::keyClick(dialog->password()->field(), Qt::Key_Return); }, [&] { return dialog && dialog->saving(); },
         [&] {
             // Every username, joined with spaces, so that contains(typed) finds "maryam" among
             // the other accounts.
             QStringList names;
             for (const User &u : runSync(f.registry.get<UserRepository>().all()))
                 names << u.username;
             return names.join(QLatin1Char(' '));
         },
         QStringLiteral("maryam")},
        {"laboratory name",
         [&] {
             card->field()->setText(QStringLiteral("آزمایشگاه پارس"));
             return card->field();
         },
         [&] { QTest::keyClick(card->field(), Qt::Key_Return); }, [&] { return card->saving(); },
         [&] { return runSync(f.db().getSetting(QStringLiteral("lab_name"))).value_or(QString()); },
         QStringLiteral("آزمایشگاه پارس")},
    };
    // Both cases run the same steps: fill, hold the file from another connection, press, type,
    // press again, then wait for the store.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit *field = c.open();
        ASSERT_TRUE(field);
        // A new connection for each case. It is released at the end of the case.
        OtherConnection other(f.database.path());
        // Holds a write on the file from the other connection, so the form's store has to wait
        // behind it.
        other.holdWrite(QStringLiteral("other_write"), 1200);
        c.press();
        // The store must still be running here. Otherwise the key below would come after the store
        // and would show nothing.
        ASSERT_TRUE(c.saving());
        // A key typed while storing leaves the field as it was at the press and shows the busy
        // message instead.
        QTest::keyClicks(field, "x");
        EXPECT_EQ(field->text(), c.typed);
        ASSERT_TRUE(SnackBar::current(field));
        EXPECT_EQ(SnackBar::current(field)->message(), storeBusyText());
        // The bar is hidden so the second press is seen to show the message again by itself.
        SnackBar::current(field)->hide();
        c.press();
        ASSERT_TRUE(SnackBar::current(field));
        EXPECT_EQ(SnackBar::current(field)->message(), storeBusyText());
        // dialog stays set after the first case. But the wait at the end of that case saw saving()
        // turn false, so this branch runs only in the new account case.
        if (dialog && dialog->saving()) {
            // The account cannot be taken back: cancelling waits for it, and says so.
            SnackBar::current(field)->hide();
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible());
            ASSERT_TRUE(SnackBar::current(field));
            EXPECT_EQ(SnackBar::current(field)->message(), storeBusyText());
        }
        // The text shown at the press must reach the store. The "x" typed afterwards must not be
        // part of it.
        EXPECT_TRUE(waitUntil([&] { return c.stored().contains(c.typed); })) << c.stored().toStdString();
        EXPECT_FALSE(c.stored().contains(c.typed + QLatin1Char('x')));
        other.release();
        // The store has reached the file; let the form take its answer before the next case, so
        // that a form still finishing is not taken for the next one's.
        EXPECT_TRUE(waitUntil([&] { return !c.saving(); }));
    }
}
