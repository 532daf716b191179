/*
 * Drives the whole application window through sign-in, sign-out, navigation, layout and theme,
 * using a fixture that starts a `QcApp` on the fixture's registry and shows it. Which screen is up
 * is read by casting `homeContent()`: `login()` and `shell()` each return null unless that kind of
 * page is showing, so waits on them tell when a sign-in or sign-out has landed. Users are made
 * straight through `UserRepository`, while sign-ins go through the real login page fields and
 * button. A last test, with no window, checks `ModuleRegistry` order and which modules only
 * administrators see.
 */
#include "app/app_shell.h"
#include "app/module_registry.h"
#include "app/qc_app.h"
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/side_drawer.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_field.h"
#include "features/auth/login_page.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "support/ui_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <gtest/gtest.h>

using namespace qc;
using qc::test::runSync;
using qc::test::waitUntil;

namespace {

// The bases are built before the `app` member, so the registry used by `app.start` exists before
// the constructor runs, and the app is destroyed before the fixture. `registry`, `db()`, `theme`
// and `system`, used here but not declared in `Root`, come from its bases.
struct Root : ::testing::Test, test::UiFixture {
    QcApp app;
    Root()
    {
        // Wide enough for the full layout: the compact-layout test below sees the wide layout at
        // 1000 and the compact one at 999.
        app.resize(1280, 820);
        app.start(registry);
        app.show();
    }
    SessionController &session() { return registry.get<SessionController>(); }
    // Null whenever the home content is not a `LoginPage`, so `login() != nullptr` means the login
    // screen is showing.
    LoginPage *login() const { return qobject_cast<LoginPage *>(app.homeContent()); }
    AppShell *shell() const { return qobject_cast<AppShell *>(app.homeContent()); }

    // The `ASSERT_NE` only returns from this helper, not from the calling test, which goes on
    // after a failure.
    void typeAndSubmit(const QString &user, const QString &password)
    {
        LoginPage *page = login();
        ASSERT_NE(page, nullptr);
        // The text goes into the inner `QLineEdit`, and the press is a real mouse click, so the
        // button's own click handling is what starts the sign-in.
        page->userField()->edit()->setText(user);
        page->passwordField()->edit()->setText(password);
        QTest::mouseClick(page->signInButton(), Qt::LeftButton);
    }
    void signIn(const QString &user, const QString &password)
    {
        typeAndSubmit(user, password);
        // The user name is streamed so that a failed wait shows which sign-in did not reach the
        // shell.
        ASSERT_TRUE(waitUntil([&] { return shell() != nullptr; })) << user.toStdString();
    }
    void addUser(const QString &full, const QString &role, const QString &name)
    {
        // Every user made here gets the password "pass1", which the later `signIn` calls depend
        // on.
        runSync(registry.get<UserRepository>().create(full, QStringLiteral("pass1"), role, name));
    }
    QStringList navTitles() const
    {
        // Titles are kept in the shell's `visibleModules()` order, so an `indexOf` result is the
        // item's place in the navigation.
        QStringList titles;
        for (const AppModule *m : shell()->visibleModules())
            titles << m->title();
        return titles;
    }
};

} // namespace

TEST_F(Root, RefusedSignInsShowTheirMessagesAndKeepTheTexts)
{
    ASSERT_NE(login(), nullptr);
    EXPECT_EQ(app.homeKind(), QStringLiteral("login"));

    // A user name of only spaces counts as empty: both fields show their messages and no session
    // work starts, so `busy()` stays false.
    typeAndSubmit(QStringLiteral("   "), QString());
    EXPECT_EQ(login()->userField()->error(), QStringLiteral("نام کاربری را وارد کنید"));
    EXPECT_EQ(login()->passwordField()->error(), QStringLiteral("رمز عبور را وارد کنید"));
    EXPECT_FALSE(session().busy());

    // Wrong credentials are refused through a snack bar in the error colour; both texts stay, the
    // earlier field message is cleared and the button is back to its label.
    typeAndSubmit(QStringLiteral("admin"), QStringLiteral("wrong"));
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(&app) != nullptr; }));
    EXPECT_EQ(SnackBar::current(&app)->message(), SessionController::wrongCredentialsText());
    EXPECT_EQ(SnackBar::current(&app)->color(), colors::error);
    EXPECT_EQ(login()->userField()->text(), QStringLiteral("admin"));
    EXPECT_EQ(login()->passwordField()->text(), QStringLiteral("wrong"));
    EXPECT_TRUE(login()->userField()->error().isEmpty());
    EXPECT_TRUE(login()->signInButton()->isEnabled());
    EXPECT_EQ(login()->signInButton()->text(), QStringLiteral("ورود به سیستم"));

    // The account exists and the password is right, but it is made inactive, so the refusal has to
    // come from the deactivated check and not the credentials check.
    const qint64 id = runSync(registry.get<UserRepository>().create(QStringLiteral("رضا"), QStringLiteral("pass1"),
                                                                    QStringLiteral("operator"), QStringLiteral("reza")));
    runSync(registry.get<UserRepository>().setActive(id, false));
    typeAndSubmit(QStringLiteral("reza"), QStringLiteral("pass1"));
    // Waits for this particular message, since the wrong-credentials snack bar from the step
    // before may still be the current one.
    ASSERT_TRUE(waitUntil([&] {
        return SnackBar::current(&app) && SnackBar::current(&app)->message() == SessionController::deactivatedText();
    }));
    EXPECT_NE(login(), nullptr);
}

TEST_F(Root, EyeShowsAndHidesThePasswordAndEnterMovesOn)
{
    LoginPage *page = login();
    ASSERT_NE(page, nullptr);
    // The field starts hidden; each trigger of the eye action flips both the echo mode and the
    // icon name.
    EXPECT_TRUE(page->isPasswordHidden());
    EXPECT_EQ(page->passwordField()->edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->eyeAction()->property("iconName").toString(), QStringLiteral("visibility"));
    page->eyeAction()->trigger();
    EXPECT_EQ(page->passwordField()->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(page->eyeAction()->property("iconName").toString(), QStringLiteral("visibility_off"));
    page->eyeAction()->trigger();
    EXPECT_TRUE(page->isPasswordHidden());

    // Activated first so the focus moves below happen in the active window.
    app.activateWindow();
    page->userField()->edit()->setFocus();
    // Return in the user-name field moves the focus to the password field instead of submitting.
    QTest::keyClick(page->userField()->edit(), Qt::Key_Return);
    EXPECT_EQ(app.focusWidget(), page->passwordField()->edit());
    EXPECT_FALSE(session().busy()); // Enter in the user-name field does not sign in
}

TEST_F(Root, BusySignInShowsTheRingAndIgnoresASecondPress)
{
    // Atomic because the job below reads it on the database side while the test writes it here.
    std::atomic<bool> release{false};
    // A database job that spins until `release` is set, so the sign-in stays pending while the
    // busy button is inspected.
    DatabaseJob<void> hold = db().run([&release](sqlite::Connection &) {
        while (!release)
            QThread::msleep(2);
    });
    typeAndSubmit(QStringLiteral("admin"), QStringLiteral("admin-test-pw"));
    EXPECT_TRUE(session().busy());
    EXPECT_FALSE(login()->signInButton()->isEnabled());
    // While busy the button has no text, which is where the ring stands in its place.
    EXPECT_TRUE(login()->signInButton()->text().isEmpty());
    // Enter in the password field while busy does nothing either.
    QTest::keyClick(login()->passwordField()->edit(), Qt::Key_Return);
    // Once the blocking job ends, the one pending sign-in completes; the Return pressed while busy
    // must not have queued a second one.
    release = true;
    ASSERT_TRUE(waitUntil([&] { return shell() != nullptr; }));
    EXPECT_FALSE(session().busy());
}

TEST_F(Root, EverySignInStartsAFreshShellOnTheFirstModule)
{
    addUser(QStringLiteral("اپراتور یک"), QStringLiteral("operator"), QStringLiteral("op"));
    // The spaces around the name are dropped, so this signs in as "admin".
    signIn(QStringLiteral(" admin "), QStringLiteral("admin-test-pw"));
    EXPECT_EQ(app.homeKind(), QStringLiteral("shell"));
    // The administrator sees all nine modules, with the users module eighth and settings last.
    ASSERT_EQ(shell()->visibleModules().size(), 9u);
    EXPECT_EQ(navTitles().indexOf(QStringLiteral("کاربران")), 7);
    EXPECT_EQ(navTitles().last(), QStringLiteral("تنظیمات"));
    // Index 5 is the corrective-action module in the registry order checked at the end of the
    // file.
    shell()->select(5);
    EXPECT_EQ(shell()->currentModuleId(), QStringLiteral("capa"));
    EXPECT_EQ(shell()->topBar()->title(), QStringLiteral("اقدامات اصلاحی"));
    EXPECT_EQ(withoutDirectionMarks(shell()->navList()->userNameLabel()->text()), QStringLiteral("مدیر سیستم"));
    EXPECT_EQ(shell()->navList()->roleLabelWidget()->text(), QStringLiteral("مدیر"));

    // Signing out returns to the login page with both fields emptied.
    QTest::mouseClick(shell()->navList()->signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return login() != nullptr; }));
    EXPECT_TRUE(login()->userField()->text().isEmpty());
    EXPECT_TRUE(login()->passwordField()->text().isEmpty());

    signIn(QStringLiteral("op"), QStringLiteral("pass1"));
    // A fresh shell: the selection is back on the first module, not the one chosen before the
    // sign-out, and the operator sees one module fewer, without the users module.
    EXPECT_EQ(shell()->selectedIndex(), 0);
    EXPECT_EQ(shell()->currentModuleId(), QStringLiteral("dashboard"));
    EXPECT_EQ(shell()->visibleModules().size(), 8u);
    EXPECT_FALSE(navTitles().contains(QStringLiteral("کاربران")));
    EXPECT_EQ(shell()->navList()->roleLabelWidget()->text(), QStringLiteral("اپراتور"));
}

TEST_F(Root, EveryModulePageBuildsAndALeftPageIsReleased)
{
    signIn(QStringLiteral("admin"), QStringLiteral("admin-test-pw"));
    // Two rounds, so each page is also built again after having been left once.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < int(shell()->visibleModules().size()); ++i) {
            // A `QPointer` clears itself when the page it points to is deleted, which is how the
            // release of the left page is seen.
            QPointer<QWidget> before = shell()->currentPage();
            shell()->select(i);
            const AppModule *m = shell()->visibleModules()[size_t(i)];
            ASSERT_NE(shell()->currentPage(), nullptr) << m->id().toStdString();
            EXPECT_EQ(shell()->currentModuleId(), m->id());
            EXPECT_EQ(shell()->topBar()->title(), m->title());
            EXPECT_TRUE(shell()->navList()->items().at(i)->isSelected());
            // `before` is null on the very first selection and equal to the current page when the
            // same module is chosen again; neither case has a page to release.
            if (before && before != shell()->currentPage()) {
                // A wait and not a direct check, because the old page may be deleted later from
                // the event loop.
                EXPECT_TRUE(waitUntil([&] { return before.isNull(); })) << m->id().toStdString();
            }
        }
    }
}

TEST_F(Root, CompactLayoutUsesTheDrawerAndAChoiceClosesIt)
{
    signIn(QStringLiteral("admin"), QStringLiteral("admin-test-pw"));
    // At 1000 wide the layout is still the full one, with the top bar and no title bar.
    app.resize(1000, 700);
    ASSERT_TRUE(waitUntil([&] { return !shell()->isCompactLayout(); }));
    EXPECT_TRUE(shell()->topBar()->isVisible());
    EXPECT_FALSE(shell()->titleBar()->isVisible());

    // One pixel narrower switches to the compact layout, with the title bar shown and the drawer
    // closed.
    app.resize(999, 700);
    ASSERT_TRUE(waitUntil([&] { return shell()->isCompactLayout(); }));
    EXPECT_FALSE(shell()->topBar()->isVisible());
    EXPECT_TRUE(shell()->titleBar()->isVisible());
    EXPECT_FALSE(shell()->drawer()->isOpen());

    // The menu button opens the drawer, and the navigation list becomes visible inside it.
    QTest::mouseClick(shell()->menuButton(), Qt::LeftButton);
    ASSERT_TRUE(shell()->drawer()->isOpen());
    ASSERT_TRUE(waitUntil([&] { return shell()->navList()->isVisible(); }));
    // Index 4 is the history module; choosing it both selects it and closes the drawer.
    NavItem *history = shell()->navList()->items().at(4);
    EXPECT_EQ(history->module()->id(), QStringLiteral("history"));
    QTest::mouseClick(history, Qt::LeftButton);
    EXPECT_FALSE(shell()->drawer()->isOpen());
    EXPECT_EQ(shell()->currentModuleId(), QStringLiteral("history"));

    // Back to a wide window: the navigation column again, with the same selection.
    app.resize(1300, 700);
    // The wide layout comes back with the navigation column and keeps the selection made inside
    // the drawer.
    ASSERT_TRUE(waitUntil([&] { return !shell()->isCompactLayout(); }));
    EXPECT_TRUE(shell()->navList()->isVisible());
    EXPECT_TRUE(shell()->navList()->items().at(4)->isSelected());
}

TEST_F(Root, ThemeButtonTogglesAppliesAndStoresTheMode)
{
    ASSERT_NE(login(), nullptr);
    // The theme button on the login page switches the mode to dark before anyone signs in.
    QTest::mouseClick(login()->themeButton(), Qt::LeftButton);
    EXPECT_EQ(theme.mode(), ThemeMode::dark);
    EXPECT_TRUE(AppTheme::current().isDark());
    signIn(QStringLiteral("admin"), QStringLiteral("admin-test-pw"));
    // The tooltip names the mode the next press will give, so it reads light while the theme is
    // dark.
    EXPECT_EQ(shell()->topBar()->themeButton()->toolTip(), QStringLiteral("حالت روشن"));
    QTest::mouseClick(shell()->topBar()->themeButton(), Qt::LeftButton);
    EXPECT_FALSE(AppTheme::current().isDark());
    EXPECT_EQ(shell()->topBar()->themeButton()->toolTip(), QStringLiteral("حالت تیره"));
    // The mode chosen last is stored in the `theme_mode` setting.
    EXPECT_EQ(runSync(db().getSetting(QStringLiteral("theme_mode"))), QStringLiteral("light"));

    // System mode follows the (fake) operating system while running.
    theme.setMode(ThemeMode::system);
    // In system mode the theme follows the fake system's dark flag as it changes.
    system.setDark(true);
    EXPECT_TRUE(AppTheme::current().isDark());
    system.setDark(false);
    EXPECT_FALSE(AppTheme::current().isDark());
}

TEST_F(Root, AvatarShowsTheWholeFirstLetterOrANeutralFigure)
{
    // Leading spaces are skipped, and the first whole character is returned, even when it is made
    // of several code points; only spaces give an empty result.
    EXPECT_EQ(firstCharacter(QStringLiteral("  سارا")), QStringLiteral("س"));
    // A letter with a combining mark, and an emoji made of several code points, count as one.
    EXPECT_EQ(firstCharacter(QStringLiteral("e\u0301lise")), QStringLiteral("e\u0301"));
    EXPECT_EQ(firstCharacter(QStringLiteral("\U0001F469\u200D\u2695\uFE0F x")), QStringLiteral("\U0001F469\u200D\u2695\uFE0F"));
    EXPECT_TRUE(firstCharacter(QStringLiteral("   ")).isEmpty());

    // A full name of only spaces gives the avatar no letter, but it still shows an image.
    addUser(QStringLiteral("   "), QStringLiteral("supervisor"), QStringLiteral("blank"));
    signIn(QStringLiteral("blank"), QStringLiteral("pass1"));
    QLabel *avatar = shell()->navList()->avatarLabel();
    EXPECT_TRUE(avatar->text().isEmpty());
    EXPECT_FALSE(avatar->pixmap().isNull());
    EXPECT_EQ(shell()->navList()->roleLabelWidget()->text(), QStringLiteral("سوپروایزر"));
}

// Needs no window: reads the module list straight from `ModuleRegistry`.
TEST(ModuleRegistryOrder, NineModulesInOrderAndTheUsersOnlyForAdministrators)
{
    const QStringList ids{"dashboard", "biochem", "hematology", "validation", "history",
                          "capa",      "reports", "users",      "settings"};
    QStringList all, operatorIds;
    int lastOrder = -1;
    for (const AppModule *m : ModuleRegistry::all()) {
        all << m->id();
        // `order()` must rise strictly from module to module, and only the users module is
        // admin-only.
        EXPECT_GT(m->order(), lastOrder);
        lastOrder = m->order();
        EXPECT_EQ(m->adminOnly(), m->id() == QStringLiteral("users"));
    }
    EXPECT_EQ(all, ids);
    // Without administrator rights the list is the same nine in the same order, minus the users
    // module.
    for (const AppModule *m : ModuleRegistry::visibleFor(false))
        operatorIds << m->id();
    QStringList expected = ids;
    expected.removeAll(QStringLiteral("users"));
    EXPECT_EQ(operatorIds, expected);
    EXPECT_EQ(ModuleRegistry::visibleFor(true).size(), 9u);
}
