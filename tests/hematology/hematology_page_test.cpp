/*
 * Drives the hematology page and its check form through the shared screen fixture. It checks the
 * tab titles, which worksheet tab exists at a time, and how the replicate tab reloads its stored
 * CV limits. It also checks how the check form refuses, stores and clears what is typed. Stored
 * rows are read straight from the hema_check table. Every save waits for the tab to leave its busy
 * state before the table is read.
 */
#include "core/utils/numbers.h"
#include "hema_ui_fixture.h"

#include "core/database/sqlite.h"
#include "core/widgets/toggle_switch.h"
#include "features/hematology/check_tab.h"
#include "features/hematology/hematology_page.h"

#include <QTabBar>

namespace qc {
namespace {

using test::HemaUiTest;
using test::runSync;
using test::waitUntil;

class HematologyPageTest : public HemaUiTest {
protected:
    sqlite::Rows checks()
    {
        // Rows in id order, so index 0 is the first save that was stored.
        return ui.database.sync([](sqlite::Connection &c) {
            return c.query(QStringLiteral("SELECT sample_id, parameter, initial_result, reason, repeat_result, "
                                          "final_result, approved_by, reportable FROM hema_check ORDER BY id"));
        });
    }
    // A CheckTab counterpart of the fixture's clickSave, which takes a WorksheetTab.
    void clickSave(CheckTab *tab)
    {
        QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !tab->isBusy(); }));
    }
};

TEST_F(HematologyPageTest, TabsAndTheirLifetime)
{
    // The limit is stored before the page exists, so the replicate tab finds it on its first load.
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), QStringLiteral(R"({"WBC":2.5})")));
    auto *page = new HematologyPage;
    window.layout()->addWidget(page);
    QTabBar *bar = page->tabBar();
    ASSERT_EQ(bar->count(), 5);
    EXPECT_EQ(HematologyPage::tabTitles(),
              (QStringList{"T-Brittin 5", "T-Brittin 10", "Replicate", "Duplicate", "Check"}));
    EXPECT_EQ(bar->currentIndex(), 0);
    auto *first = qobject_cast<TBrittinTab *>(page->current());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->testType, QStringLiteral("tbritin5"));
    EXPECT_EQ(first->config.samples, 5);

    // After the switch only the new tab is left as a worksheet child, so nothing typed on the
    // previous tab survives.
    bar->setCurrentIndex(1);
    auto *second = qobject_cast<TBrittinTab *>(page->current());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->testType, QStringLiteral("tbritin10"));
    EXPECT_EQ(second->config.criticalT, 2.26);
    EXPECT_EQ(page->findChildren<WorksheetTab *>().size(), 1);  // only the selected tab exists

    bar->setCurrentIndex(2);
    auto *replicate = qobject_cast<ReplicateCbcTab *>(page->current());
    ASSERT_NE(replicate, nullptr);
    // The limits load asynchronously. field(0, 1) is WBC's limit column, filled from the stored
    // JSON only after cvLoaded.
    ASSERT_TRUE(waitUntil([&] { return replicate->cvLoaded(); }));
    EXPECT_EQ(replicate->field(0, 1)->text(), QStringLiteral("2.5"));
    // Values typed into the WBC value column (side 0), which must be lost once the tab is rebuilt.
    type(replicate->field(0, 0), "7 8 9");
    // The stored limit changes behind the page; coming back reads it afresh, the values are gone.
    runSync(ui.db().setSetting(ReplicateCbcTab::settingKey(), QStringLiteral(R"({"WBC":3.5})")));
    // Leaving for the check tab discards the replicate tab, so returning builds a new one.
    bar->setCurrentIndex(4);
    ASSERT_NE(qobject_cast<CheckTab *>(page->current()), nullptr);
    bar->setCurrentIndex(2);
    replicate = qobject_cast<ReplicateCbcTab *>(page->current());
    ASSERT_TRUE(waitUntil([&] { return replicate->cvLoaded(); }));
    EXPECT_EQ(replicate->field(0, 0)->text(), QString());
    EXPECT_EQ(replicate->field(0, 1)->text(), QStringLiteral("3.5"));
    bar->setCurrentIndex(3);
    EXPECT_NE(qobject_cast<DuplicateCbcTab *>(page->current()), nullptr);
}

// The check tab is placed on its own, without the page.
TEST_F(HematologyPageTest, CheckFormStoresWhatWasTyped)
{
    auto *tab = new CheckTab;
    window.layout()->addWidget(tab);

    // A parameter of blanks is refused.
    type(tab->parameter(), "   ");
    clickSave(tab);
    EXPECT_EQ(tab->parameter()->error(), CheckTab::parameterMissingText());
    EXPECT_EQ(snack(), CheckTab::parameterMissingText());
    EXPECT_FALSE(SnackBar::current(&window)->color().has_value());
    EXPECT_TRUE(checks().empty());

    // Only the parameter: empty texts, NULL results, not reportable.
    tab->parameter()->setText(QStringLiteral("Plt"));
    clickSave(tab);
    sqlite::Rows stored = checks();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["sample_id"], QString());
    EXPECT_EQ(stored[0]["parameter"], QStringLiteral("Plt"));
    // Empty result fields are stored as NULL, empty texts as empty strings, and reportable as 0
    // while the switch is off.
    EXPECT_FALSE(stored[0]["initial_result"].isValid());
    EXPECT_FALSE(stored[0]["repeat_result"].isValid());
    EXPECT_FALSE(stored[0]["final_result"].isValid());
    EXPECT_EQ(stored[0]["reason"], QString());
    EXPECT_EQ(stored[0]["approved_by"], QString());
    EXPECT_EQ(stored[0]["reportable"], qint64(0));
    EXPECT_EQ(snack(), QStringLiteral("بازبینی ثبت شد"));
    // A successful save empties the form, the parameter included.
    EXPECT_EQ(tab->parameter()->text(), QString());

    // Trimmed texts, a final result, the switch on; then everything is emptied.
    type(tab->sampleId(), " S-12 ");
    type(tab->parameter(), " WBC ");
    type(tab->finalResult(), " 13.2 ");
    type(tab->reason(), " flag ");
    QTest::mouseClick(tab->reportable(), Qt::LeftButton);
    ASSERT_TRUE(tab->reportable()->isChecked());
    clickSave(tab);
    stored = checks();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]["sample_id"], QStringLiteral("S-12"));
    EXPECT_EQ(stored[1]["parameter"], QStringLiteral("WBC"));
    EXPECT_FALSE(stored[1]["initial_result"].isValid());
    EXPECT_EQ(stored[1]["reason"], QStringLiteral("flag"));
    EXPECT_FALSE(stored[1]["repeat_result"].isValid());
    EXPECT_EQ(stored[1]["final_result"], 13.2);
    EXPECT_EQ(stored[1]["approved_by"], QString());
    EXPECT_EQ(stored[1]["reportable"], qint64(1));
    // After saving, every text field is emptied and the switch is turned off.
    for (TextField *f : {tab->sampleId(), tab->parameter(), tab->initialResult(), tab->repeatResult(),
                         tab->finalResult(), tab->reason(), tab->approver()})
        EXPECT_EQ(f->text(), QString()) << f->objectName().toStdString();
    EXPECT_FALSE(tab->reportable()->isChecked());

    // A result that is not a number, or one beyond what the program carries, is named under its
    // field, the field is focused and nothing is stored.
    const struct {
        TextField *field;
        QString text;
        QString message;
    } refused[] = {
        {tab->initialResult(), QStringLiteral("12,5"), CheckTab::notANumberText()},
        {tab->initialResult(), QStringLiteral("۱۲"), CheckTab::notANumberText()},
        {tab->initialResult(), QStringLiteral("1e300"), Numbers::outOfRangeMessage(QStringLiteral("1e300"))},
        {tab->repeatResult(), QStringLiteral("-1e308"), Numbers::outOfRangeMessage(QStringLiteral("-1e308"))},
        {tab->finalResult(), QStringLiteral("1e-400"), Numbers::outOfRangeMessage(QStringLiteral("1e-400"))},
    };
    // Each refusal keeps the typed parameter and adds no row. The bad field is cleared afterwards
    // so that only one field is wrong per case.
    for (const auto &c : refused) {
        tab->parameter()->setText(QStringLiteral("Hb"));
        c.field->setText(c.text);
        clickSave(tab);
        EXPECT_EQ(c.field->error(), c.message) << c.text.toStdString();
        EXPECT_EQ(window.focusWidget(), c.field->edit()) << c.text.toStdString();
        EXPECT_EQ(checks().size(), 2u);
        EXPECT_EQ(tab->parameter()->text(), QStringLiteral("Hb"));
        c.field->setText(QString());
    }
    // Scientific notation with a sign is accepted and stored as -5.0.
    tab->initialResult()->setText(QStringLiteral("-0.5e1"));
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    // The second click arrives before the first save ends; exactly one row is added, so the busy
    // tab ignores it.
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);  // a double click stores once
    ASSERT_TRUE(waitUntil([&] { return !tab->isBusy(); }));
    stored = checks();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2]["initial_result"], -5.0);
    // The error left by the refused cases is gone after a successful save.
    EXPECT_EQ(tab->initialResult()->error(), QString());
}

} // namespace
} // namespace qc
