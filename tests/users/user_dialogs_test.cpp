/*
 * Tests the new user and new password dialogs on their own, with no database or page behind them.
 * Each test fills the fields, presses save by mouse, by Return or by click(), and then reads each
 * field's error text, the number of submitted signals, the saving state or the dialog's result.
 * Case tables give the input and the expected errors, where an empty error means that field
 * passes.
 */
#include "core/utils/text.h"
#include "core/widgets/field_block.h"
#include "features/users/user_dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace qc;

// Name fields are required even when they hold only blanks. The password needs at least four
// characters, where blanks and Persian letters count as characters.
TEST(NewUserDialog, ChecksEachFieldWhenSaveIsPressed)
{
    struct Case {
        const char *what;
        QString fullName, username, password;
        QString fullNameError, usernameError, passwordError;
    };
    const QString req = QStringLiteral("الزامی");
    const QString shortPw = QStringLiteral("حداقل ۴ کاراکتر");
    // A blank password gets the length error, not the required one, as the "all empty" row shows.
    const Case cases[] = {
        {"all empty", "", "", "", req, req, shortPw},
        {"blanks only in the names", "  ", " \t", "abcd", req, req, ""},
        {"three characters", "Ali", "ali", "abc", "", "", shortPw},
        {"exactly four", "Ali", "ali", "abcd", "", "", ""},
        {"blanks count as characters", "Ali", "ali", "a  b", "", "", ""},
        {"four Persian letters", "علی", "ali", "رمزم", "", "", ""},
    };
    for (const Case &c : cases) {
        NewUserDialog d;
        d.show();
        QSignalSpy submitted(&d, &NewUserDialog::submitted);
        d.fullName()->field()->setText(c.fullName);
        d.username()->field()->setText(c.username);
        d.password()->field()->setText(c.password);
        QTest::mouseClick(d.actionButton(), Qt::LeftButton);
        EXPECT_EQ(d.fullName()->error(), c.fullNameError) << c.what;
        EXPECT_EQ(d.username()->error(), c.usernameError) << c.what;
        EXPECT_EQ(d.password()->error(), c.passwordError) << c.what;
        // submitted fires only when all three fields pass, and then once for one press.
        const bool valid = c.fullNameError.isEmpty() && c.usernameError.isEmpty() && c.passwordError.isEmpty();
        EXPECT_EQ(submitted.count(), valid ? 1 : 0) << c.what;
    }
}

TEST(NewUserDialog, RolesInOrderWithOperatorFirstAndAPressWhileSavingDoesNothing)
{
    NewUserDialog d;
    d.show();
    // Three roles, with operator as the default. Index 1 shows the supervisor label and index 2
    // holds "admin".
    ASSERT_EQ(d.role()->count(), 3);
    EXPECT_EQ(d.role()->currentData().toString(), QStringLiteral("operator"));
    EXPECT_EQ(d.role()->itemText(1), QStringLiteral("سوپروایزر"));
    EXPECT_EQ(d.role()->itemData(2).toString(), QStringLiteral("admin"));

    QSignalSpy submitted(&d, &NewUserDialog::submitted);
    d.fullName()->field()->setText(QStringLiteral("سارا"));
    d.username()->field()->setText(QStringLiteral(" sara "));
    d.password()->field()->setText(QStringLiteral(" pw1 "));
    d.role()->setCurrentIndex(1);
    // Three presses of three kinds. Only the first submits: from then on the dialog is saving, its
    // button is disabled, and Return and click() do nothing.
    QTest::mouseClick(d.actionButton(), Qt::LeftButton);
    QTest::keyClick(d.password()->field(), Qt::Key_Return);
    d.actionButton()->click();
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_TRUE(d.saving());
    EXPECT_FALSE(d.actionButton()->isEnabled());
    // input() gives the fields as typed. The username keeps its blanks here, and trimming is left
    // to the page.
    const NewUserInput in = d.input();
    EXPECT_EQ(in.username, QStringLiteral(" sara "));
    EXPECT_EQ(in.password, QStringLiteral(" pw1 ")); // never trimmed
    EXPECT_EQ(in.role, QStringLiteral("supervisor"));

    // The page calls this after a failed save. Return then submits again, and the count reaches 2.
    d.setSaving(false); // the save failed: the dialog takes presses again
    QTest::keyClick(d.password()->field(), Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 2);
}

TEST(NewUserDialog, EyeButtonShowsAndHidesThePassword)
{
    NewUserDialog d;
    QLineEdit *pw = d.password()->field();
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    d.password()->setRevealed(true);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Normal);
    d.password()->setRevealed(false);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    // The password field stays left to right while the full name field is right to left.
    EXPECT_EQ(pw->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(d.fullName()->field()->layoutDirection(), Qt::RightToLeft);
}

TEST(NewPasswordDialog, ClosesOnlyWhenLongEnoughAndRepeatedExactly)
{
    struct Case {
        const char *what;
        QString first, repeat;
        QString firstError, repeatError;
    };
    const QString shortPw = QStringLiteral("حداقل ۴ کاراکتر");
    const QString differ = QStringLiteral("تکرار رمز با رمز جدید یکسان نیست");
    const Case cases[] = {
        {"too short, repeated", "abc", "abc", shortPw, ""},
        {"different", "abcd", "abce", "", differ},
        {"a trailing blank differs", "abcd", "abcd ", "", differ},
        {"four, equal", "abcd", "abcd", "", ""},
    };
    for (const Case &c : cases) {
        NewPasswordDialog d(QStringLiteral("سارا"));
        d.show();
        d.first()->field()->setText(c.first);
        d.repeat()->field()->setText(c.repeat);
        QTest::keyClick(d.repeat()->field(), Qt::Key_Return);
        EXPECT_EQ(d.first()->error(), c.firstError) << c.what;
        EXPECT_EQ(d.repeat()->error(), c.repeatError) << c.what;
        const bool valid = c.firstError.isEmpty() && c.repeatError.isEmpty();
        // The dialog is accepted and hidden only when both fields pass. Otherwise it stays open
        // with its errors.
        EXPECT_EQ(d.result() == QDialog::Accepted, valid) << c.what;
        EXPECT_EQ(d.isVisible(), !valid) << c.what;
        if (valid) {
            EXPECT_EQ(d.password(), c.first);
        }
    }
    NewPasswordDialog titled(QStringLiteral("سارا"));
    // Direction marks are removed before comparing, so the title is checked only for its words and
    // the name.
    EXPECT_EQ(withoutDirectionMarks(titled.windowTitle()), QStringLiteral("تغییر رمز عبور — سارا"));
}
