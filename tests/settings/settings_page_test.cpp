/*
 * Drives SettingsPage and LabNameRow over a UiFixture database. It covers saving the lab name from
 * the page's card, the effect of that save on every row and after the file is reopened, refusal of
 * blank names, the row's button that opens the dialog, the reading order of the row's label in
 * mixed directions, the theme tiles, the credit card's link, and a row that cannot read the name
 * while another connection locks the file. The shared state includes labNameNotifier, the current
 * AppRegistry, the UrlOpener and the designer URL override. Tests that install a registry, opener
 * or override reset it before they end.
 */
#include "core/database/installation.h"
#include "core/utils/text.h"
#include "core/utils/url_opener.h"
#include "core/widgets/credit_footer.h"
#include "core/widgets/snack_bar.h"
#include "features/settings/lab_name.h"
#include "features/settings/lab_name_dialog.h"
#include "features/settings/lab_name_row.h"
#include "features/settings/settings_page.h"
#include "support/failing_file.h"
#include "support/form_fixture.h"
#include "support/reading_order.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

namespace {

QString storedName(AppDatabase &db)
{
    // A missing row reads as "<missing>", so it stays distinct from a stored empty string.
    return runSync(db.getSetting(QStringLiteral("lab_name"))).value_or(QStringLiteral("<missing>"));
}

std::unique_ptr<SettingsPage> openPage()
{
    // The page is sized large enough for its cards and shown before it is returned, so test clicks
    // reach visible children.
    auto page = std::make_unique<SettingsPage>();
    page->resize(1000, 900);
    page->show();
    return page;
}

} // namespace

TEST(SettingsPage, ANameSavedInTheCardShowsAtOnceInEveryRowAndSurvivesARestart)
{
    UiFixture f;
    {
        // The notifier is cleared so both rows have to load the name from the database. The wait
        // below ends once that load has filled the notifier.
        labNameNotifier().setValue(std::nullopt);
        LabNameRow first, second;
        first.show();
        second.show();
        ASSERT_TRUE(waitUntil([&] { return labNameNotifier().value().has_value(); }));
        // A new database carries the default word: the reminder.
        EXPECT_TRUE(first.showsReminder());
        EXPECT_EQ(first.textLabel()->text(), QStringLiteral("نام آزمایشگاه برای سربرگ گزارش هنوز وارد نشده است"));
        EXPECT_EQ(first.button()->text(), QStringLiteral("وارد کردن نام"));

        auto page = openPage();
        LabNameCard *card = page->labNameCard();
        // A short wait lets the card fill its field. The field stays empty because the default
        // word counts as no name.
        QTest::qWait(30);
        EXPECT_EQ(card->field()->text(), QString()); // the default word is not shown
        card->field()->setText(QStringLiteral("  آزمایشگاه پارس  "));
        QTest::keyClick(card->field(), Qt::Key_Return);
        // Right after Return the save is still running and the save button is disabled, so a
        // second press cannot start another save.
        EXPECT_TRUE(card->saving());
        EXPECT_FALSE(card->saveButton()->isEnabled());

        std::optional<QColor> color;
        // Once saving ends, a snack bar in the success colour confirms it and the database holds
        // the trimmed name.
        ASSERT_TRUE(waitUntil([&] { return !card->saving(); }));
        SnackBar *bar = SnackBar::current(page.get());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->message(), QStringLiteral("نام آزمایشگاه ذخیره شد"));
        EXPECT_EQ(bar->color(), colors::success);
        EXPECT_EQ(storedName(f.db()), QStringLiteral("آزمایشگاه پارس"));
        // Neither row reloads anything: both follow the notifier and lose the reminder at once.
        for (LabNameRow *row : {&first, &second}) {
            EXPECT_FALSE(row->showsReminder());
            EXPECT_EQ(withoutDirectionMarks(row->textLabel()->text()), QStringLiteral("سربرگ گزارش: آزمایشگاه پارس"));
            EXPECT_EQ(row->button()->text(), QStringLiteral("تغییر نام"));
        }
    }
    // The next run: a new handle on the same file, and the page fills the field from it.
    labNameNotifier().setValue(std::nullopt);
    AppDatabase reopened(f.database.path());
    runSync(reopened.init());
    ThemeController theme(ThemeMode::light);
    AppRegistry registry(reopened, theme);
    AppRegistry::setCurrent(&registry);
    {
        auto page = openPage();
        ASSERT_TRUE(waitUntil([&] { return !page->labNameCard()->field()->text().isEmpty(); }));
        EXPECT_EQ(page->labNameCard()->field()->text(), QStringLiteral("آزمایشگاه پارس"));
        LabNameRow row;
        row.show();
        EXPECT_EQ(withoutDirectionMarks(row.textLabel()->text()), QStringLiteral("سربرگ گزارش: آزمایشگاه پارس"));
    }
    // The registry lives in this stack frame, so it must stop being current before the test
    // returns.
    AppRegistry::setCurrent(nullptr);
}

TEST(SettingsPage, AnEmptyNameIsRefusedAndTheDefaultWordBringsTheReminderBack)
{
    UiFixture f;
    runSync(saveLabName(f.db(), QStringLiteral("آزمایشگاه مهر")));
    LabNameRow row;
    row.show();
    auto page = openPage();
    LabNameCard *card = page->labNameCard();
    ASSERT_TRUE(waitUntil([&] { return card->field()->text() == QStringLiteral("آزمایشگاه مهر"); }));

    // A blank name is refused before any save starts. The snack bar has no colour, saving stays
    // false and the stored name is unchanged.
    card->field()->setText(QStringLiteral("   "));
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    SnackBar *bar = SnackBar::current(page.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("نام آزمایشگاه را وارد کنید"));
    EXPECT_EQ(bar->color(), std::nullopt);
    EXPECT_FALSE(card->saving());
    EXPECT_EQ(storedName(f.db()), QStringLiteral("آزمایشگاه مهر"));

    // Typing the default word itself is saved, but rows treat it as no name, so the reminder comes
    // back.
    card->field()->setText(QStringLiteral("آزمایشگاه"));
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !card->saving(); }));
    EXPECT_TRUE(row.showsReminder());
    page.reset();
    auto again = openPage();
    QTest::qWait(50);
    // A page opened after that shows an empty field rather than the default word.
    EXPECT_EQ(again->labNameCard()->field()->text(), QString());
}

TEST(SettingsPage, TheRowButtonAsksForTheNameAndEveryRowFollows)
{
    UiFixture f;
    LabNameRow asking, watching;
    asking.show();
    watching.show();
    QTest::mouseClick(asking.button(), Qt::LeftButton);
    LabNameDialog *dialog = waitForDialog<LabNameDialog>();
    ASSERT_NE(dialog, nullptr);
    // A second press while the dialog is up opens no second one.
    asking.button()->click();
    dialog->field()->setText(QStringLiteral("Lab <b>X</b>"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !watching.showsReminder(); }));
    EXPECT_EQ(withoutDirectionMarks(watching.textLabel()->text()), QStringLiteral("سربرگ گزارش: Lab <b>X</b>"));
    // The label uses plain text, so markup in a name is shown literally and not rendered.
    EXPECT_EQ(watching.textLabel()->textFormat(), Qt::PlainText);
    QTest::qWait(30);
    EXPECT_EQ(visibleDialog<LabNameDialog>(), nullptr);
}

// The row reads from the right with the laboratory name whole in its own direction: a Latin name
// that begins with a digit keeps the digit at its left, and a Latin word at the start of a Persian
// name stands first, at the right.
TEST(SettingsPage, TheRowShowsTheNameWholeInItsOwnDirection)
{
    UiFixture f;
    const QString names[] = {QStringLiteral("2 Lab Central"), QStringLiteral("Lab آزمایشگاه مرکزی"),
                             QStringLiteral("آزمایشگاه 2 مهر")};
    for (const QString &name : names) {
        runSync(saveLabName(f.db(), name));
        // The notifier is set directly, so each new row shows the name at once without waiting for
        // a load.
        labNameNotifier().setValue(name);
        LabNameRow row;
        row.show();
        const QString shown = row.textLabel()->text();
        // This is an ASSERT because the order checks below only make sense when the text matches.
        ASSERT_EQ(withoutDirectionMarks(shown), QStringLiteral("سربرگ گزارش: ") + name);
        QStringList pieces{QStringLiteral("سربرگ"), QStringLiteral("گزارش:")};
        // A name with Persian letters is checked word by word after the prefix. A Latin-only name
        // is checked as one piece.
        pieces += hasPersian(name) ? name.split(QLatin1Char(' ')) : QStringList{name};
        EXPECT_TRUE(readsInOrder(shown, pieces, true, Qt::LayoutDirectionAuto, row.textLabel()->font())) << name.toStdString();
        if (!hasPersian(name)) {
            // A Latin-only name's own words are checked again, with the third argument false.
            EXPECT_TRUE(readsInOrder(shown, name.split(QLatin1Char(' ')), false, Qt::LayoutDirectionAuto,
                                     row.textLabel()->font()))
                << name.toStdString();
        }
    }
}

TEST(SettingsPage, ThemeTilesShowAndSetTheModeAndTheSameTileStoresNothing)
{
    UiFixture f;
    int writes = 0;
    // writes counts each persistence call the theme controller makes, so the test can see which
    // clicks store the mode.
    ThemeController theme(ThemeMode::light, [&](const QString &key, const QString &value) {
        ++writes;
        runSync(f.db().setSetting(key, value));
    });
    AppRegistry registry(f.db(), theme);
    AppRegistry::setCurrent(&registry);
    {
        auto page = openPage();
        const QList<ThemeOption *> tiles = page->themeOptions();
        ASSERT_EQ(tiles.size(), 3);
        EXPECT_EQ(tiles[0]->label(), QStringLiteral("روشن"));
        EXPECT_EQ(tiles[1]->label(), QStringLiteral("تیره"));
        EXPECT_EQ(tiles[2]->label(), QStringLiteral("سیستم"));
        EXPECT_TRUE(tiles[0]->isSelected());

        // Pressing the tile that is already selected stores nothing. Light to dark writes once and
        // stores "dark". Pressing dark again stays at one write. System then stores "system".
        QTest::mouseClick(tiles[0], Qt::LeftButton);
        EXPECT_EQ(writes, 0);
        QTest::mouseClick(tiles[1], Qt::LeftButton);
        EXPECT_EQ(theme.mode(), ThemeMode::dark);
        EXPECT_EQ(writes, 1);
        EXPECT_TRUE(tiles[1]->isSelected());
        EXPECT_FALSE(tiles[0]->isSelected());
        EXPECT_EQ(runSync(f.db().getSetting(QStringLiteral("theme_mode"))), QStringLiteral("dark"));
        QTest::mouseClick(tiles[1], Qt::LeftButton);
        EXPECT_EQ(writes, 1);
        QTest::mouseClick(tiles[2], Qt::LeftButton);
        EXPECT_EQ(theme.mode(), ThemeMode::system);
        EXPECT_EQ(runSync(f.db().getSetting(QStringLiteral("theme_mode"))), QStringLiteral("system"));
    }
    // The fixture's own registry is made current again, because this test's registry and theme die
    // with its stack frame.
    AppRegistry::setCurrent(&f.registry);
}

namespace {
// Counts each openUrl call and reports it as a success. startProgram always returns false.
struct CountingOpener : UrlOpener {
    int opened = 0;
    bool openUrl(const QUrl &) override
    {
        ++opened;
        return true;
    }
    bool startProgram(const QString &, const QStringList &) override { return false; }
};
} // namespace

TEST(SettingsPage, TheCreditCardOpensTheDesignerSiteOncePerTap)
{
    UiFixture f;
    // The override gives the credit card a target to open, and it is cleared with an empty string
    // at the end.
    installation::overrideDesignerUrlForTesting(QStringLiteral("https://designer.example/"));
    CountingOpener opener;
    UrlOpener::setForTesting(&opener);
    {
        auto page = openPage();
        AppCard *card = page->creditCard();
        ASSERT_TRUE(card->isTappable());
        // A click near the card's top edge and a click on the footer's name label each open the
        // site once, so the total is two.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 6));
        EXPECT_EQ(opener.opened, 1);
        auto *footer = card->findChild<CreditFooter *>();
        ASSERT_NE(footer, nullptr);
        QTest::mouseClick(footer->nameLabel(), Qt::LeftButton);
        EXPECT_EQ(opener.opened, 2);
    }
    UrlOpener::setForTesting(nullptr);
    installation::overrideDesignerUrlForTesting(QString());
}

TEST(SettingsPage, ARowThatCannotReadTheNameSaysSoInsteadOfTheReminderAndReadsItAgain)
{
    UiFixture f;
    runSync(saveLabName(f.db(), QStringLiteral("Lab One")));
    // Nothing read yet in this run.
    labNameNotifier().setValue(std::nullopt);
    LabNameRow row;
    {
        OtherProgramHolds other(f.database);
        row.show();
        ASSERT_TRUE(waitUntil([&] { return row.showsNotRead(); }));
        // Not "no name entered yet": the file holds one, and the report would carry it.
        EXPECT_FALSE(row.showsReminder());
        EXPECT_EQ(withoutDirectionMarks(row.textLabel()->text()), labNameNotReadText());
        EXPECT_EQ(row.button()->text(), QStringLiteral("خواندن دوباره"));
    }
    // The lock is released when the scope above closes. Pressing the retry button then reads the
    // stored name and shows the normal text and button.
    QTest::mouseClick(row.button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !row.showsNotRead(); }));
    EXPECT_EQ(withoutDirectionMarks(row.textLabel()->text()), QStringLiteral("سربرگ گزارش: Lab One"));
    EXPECT_EQ(row.button()->text(), QStringLiteral("تغییر نام"));
}
