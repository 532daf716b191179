/*
 * Tests how the theme controller chooses, toggles and stores the light, dark or system mode, and
 * the fixed colours and text styles of the two app themes. Stored modes go through a setting that
 * a write callback saves, here into a temporary database or a counting lambda. A restart is
 * simulated by parsing that setting back with themeModeFromSetting. A FixedColorScheme stands in
 * for the operating system, so system mode can be made to follow it.
 */
#include "core/theme/app_theme.h"
#include "core/theme/system_color_scheme.h"
#include "core/theme/theme_controller.h"
#include "support/ui_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qc;
using qc::test::runSync;

namespace {

QString storedMode(test::TempDatabase &t)
{
    return runSync(t.db().getSetting(QStringLiteral("theme_mode"))).value_or(QStringLiteral("<none>"));
}

} // namespace

TEST(ThemeController, ToggleGoesToDarkExceptFromDark)
{
    struct Case {
        ThemeMode from;
        bool systemDark;
        ThemeMode to;
    };
    // systemDark only matters for system mode, and even there the toggle result does not depend on
    // it.
    const Case cases[] = {
        {ThemeMode::light, false, ThemeMode::dark},
        {ThemeMode::dark, false, ThemeMode::light},
        {ThemeMode::system, false, ThemeMode::dark},
        // Whatever the system shows, toggling system mode goes to dark.
        {ThemeMode::system, true, ThemeMode::dark},
    };
    for (const Case &c : cases) {
        // Declared before the controller so it outlives it, since the controller keeps the pointer
        // given by setSystemScheme.
        FixedColorScheme scheme(c.systemDark);
        ThemeController theme(c.from);
        theme.setSystemScheme(&scheme);
        theme.toggle();
        // The starting mode's name is added to the failure message to tell the cases apart.
        EXPECT_EQ(theme.mode(), c.to) << themeModeName(c.from).toStdString();
    }
}

TEST(ThemeController, ChangeIsStoredAndSurvivesARestart)
{
    test::TempDatabase t;
    {
        // The inner block destroys this controller before the database is read again.
        ThemeController theme(themeModeFromSetting(storedMode(t)), test::persistInto(t.db()));
        EXPECT_EQ(theme.mode(), ThemeMode::light);
        QSignalSpy spy(&theme, &ThemeController::changed);
        theme.setMode(ThemeMode::dark);
        // Exactly one changed signal for a real change of mode.
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(theme.isDark());
    }
    // The write was not awaited; the worker still runs it before this read.
    EXPECT_EQ(storedMode(t), QStringLiteral("dark"));
    ThemeController restarted(themeModeFromSetting(storedMode(t)));
    EXPECT_EQ(restarted.mode(), ThemeMode::dark);
}

TEST(ThemeController, ChoosingTheModeInForceStoresNothing)
{
    test::TempDatabase t;
    // The counting callback below never touches the database, so this value must survive the mode
    // change.
    runSync(t.db().setSetting(QStringLiteral("theme_mode"), QStringLiteral("sentinel")));
    int writes = 0;
    ThemeController theme(ThemeMode::light, [&](const QString &, const QString &) { ++writes; });
    QSignalSpy spy(&theme, &ThemeController::changed);
    // Choosing the mode already in force neither writes nor signals.
    theme.setMode(ThemeMode::light);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(spy.count(), 0);
    theme.setMode(ThemeMode::system);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(storedMode(t), QStringLiteral("sentinel"));
}

TEST(ThemeController, AFailingStoreKeepsTheNewMode)
{
    // The callback throws on every write. An exception escaping setMode would fail the test, so
    // the mode must change anyway.
    ThemeController theme(ThemeMode::light, [](const QString &, const QString &) { throw std::runtime_error("disk full"); });
    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(theme.mode(), ThemeMode::dark);
}

TEST(ThemeController, SystemModeFollowsTheOperatingSystemWhileRunning)
{
    FixedColorScheme scheme(true);
    ThemeController theme(themeModeFromSetting(QStringLiteral("system")));
    theme.setSystemScheme(&scheme);
    EXPECT_TRUE(theme.isDark());
    QSignalSpy spy(&theme, &ThemeController::changed);
    // Turning the system light in system mode changes isDark and emits changed once.
    scheme.setDark(false);
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(spy.count(), 1);

    // In a fixed mode the system's changes are not announced.
    theme.setMode(ThemeMode::light);
    // Cleared so that only the system change below is counted, not the setMode call above.
    spy.clear();
    scheme.setDark(true);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(theme.isDark());
}

TEST(ThemeModeSetting, OnlyExactNamesChooseDarkOrSystem)
{
    EXPECT_EQ(themeModeFromSetting(QStringLiteral("dark")), ThemeMode::dark);
    EXPECT_EQ(themeModeFromSetting(QStringLiteral("system")), ThemeMode::system);
    // Case, blanks, the word light and other spellings all fall back to light.
    for (const char *text : {"Dark", "", "DARK", " dark", "light", "System"})
        EXPECT_EQ(themeModeFromSetting(QString::fromLatin1(text)), ThemeMode::light) << text;
}

TEST(AppTheme, ColoursOfBothBrightnesses)
{
    const AppTheme light = AppTheme::light(), dark = AppTheme::dark();
    EXPECT_EQ(light.background(), QColor(QStringLiteral("#F6F8FB")));
    EXPECT_EQ(dark.background(), QColor(QStringLiteral("#0B1220")));
    EXPECT_EQ(light.surface(), QColor(QStringLiteral("#FFFFFF")));
    EXPECT_EQ(dark.surface(), QColor(QStringLiteral("#131C2E")));
    EXPECT_EQ(dark.text(), QColor(QStringLiteral("#F1F5F9")));
    EXPECT_EQ(light.muted(), QColor(QStringLiteral("#64748B")));
    EXPECT_EQ(dark.divider(), QColor(QStringLiteral("#273349")));
    EXPECT_EQ(dark.field(), QColor(QStringLiteral("#1B2740")));
    EXPECT_EQ(light.primary(), QColor(QStringLiteral("#2563EB")));
    EXPECT_EQ(light.palette().color(QPalette::Window), light.background());
    // The style sheet spells the dark surface colour in lowercase hex.
    EXPECT_TRUE(dark.styleSheet().contains(QStringLiteral("#131c2e")));
    EXPECT_EQ(AppTheme::spec(TextStyle::bodySmall).size, 12.5);
    EXPECT_TRUE(AppTheme::spec(TextStyle::bodySmall).muted);
    EXPECT_EQ(AppTheme::spec(TextStyle::displayLarge).weight, 800);
}
