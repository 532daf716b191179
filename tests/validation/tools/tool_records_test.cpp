// The tools' records: what a save stores, what loading shows, what printing hands on.
#include "core/theme/app_theme.h"
#include "core/utils/numbers.h"
#include "core/widgets/status_badge.h"
#include "core/utils/text.h"
#include "core/widgets/text_field.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "features/validation/tools/linearity_tab.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/tool_pieces.h"
#include "validation/records/records_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace qc;
using namespace qc::test;

namespace {

// Each test starts with an admin signed in through RecordsFixture, so every tab built in a test
// body is built after that sign-in.
class ToolRecords : public ::testing::Test, public RecordsFixture {
protected:
    ToolRecords() { signInAdmin(); }

    // Reads the repeatability tab's remembered limits from the settings store and waits for the
    // call; nullopt means nothing was ever written under that key.
    std::optional<QString> setting() { return runSync(db().getSetting(RepeatabilityTabState::settingsKey())); }
};

} // namespace

TEST_F(ToolRecords, RepeatabilitySavesOnceThenUpdatesAndRemembersTheLimit)
{
    RepeatabilityTab tab;
    tab.show();
    SavableToolState *records = tab.state().records();
    // The test name is typed key by key, unlike the CV below, so the field's edit handling runs as
    // it would for a user.
    QTest::keyClicks(tab.state().testField()->edit(), "Glucose");
    tab.state().cvController()->setText("3");  // set, not typed: only the save remembers it
    tab.state().dataController()->setText("26 26 27 26 25 27 26 28 26 25");
    runSync(records->saveRecord());
    // The second save of the unchanged tab must update the row the first save inserted, hence the
    // single stored row asserted next.
    runSync(records->saveRecord());
    const sqlite::Rows stored = rows("repeatability");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].value("title").toString(), "Glucose");
    // Ten values with mean 26.2 and sample SD about 0.919 give CV 3.51 %, above the limit 3, so
    // the stored verdict is false.
    EXPECT_EQ(stored[0].value("summary").toString(), QStringLiteral("{\"headline\":\"n=10 • CV=3.51%\",\"accepted\":false}"));
    EXPECT_EQ(stored[0].value("payload").toString(), R"({"data":"26 26 27 26 25 27 26 28 26 25","cv":"3"})");
    // The limit is remembered as a number under the lower-cased test name, and only the save
    // writes it.
    EXPECT_EQ(setting(), QStringLiteral(R"({"glucose":3.0})"));

    // Letters in the limit refuse the save; an empty limit is no limit.
    tab.state().cvController()->setText("abc");
    runSync(records->saveRecord());
    EXPECT_TRUE(services.lastSnack().contains(Numbers::notANumberMessage("abc"))) << services.lastSnack().toStdString();
    // The refused save leaves the stored summary untouched.
    EXPECT_EQ(rows("repeatability")[0].value("summary"), stored[0].value("summary"));
    tab.state().cvController()->setText("");
    // With no limit the save still goes through and rewrites the same row, now with a null
    // verdict.
    runSync(records->saveRecord());
    EXPECT_EQ(rows("repeatability")[0].value("summary").toString(),
              QStringLiteral("{\"headline\":\"n=10 • CV=3.51%\",\"accepted\":null}"));
}

TEST_F(ToolRecords, TooLittleDataStoresAndPrintsNothing)
{
    RepeatabilityTab tab;
    tab.state().testField()->setText("Glucose");
    tab.state().cvController()->setText("5");
    tab.state().dataController()->setText("26");
    runSync(tab.state().records()->saveRecord());
    EXPECT_EQ(services.lastSnack(), QStringLiteral("برای ذخیره، ابتدا داده‌ی کافی وارد کنید"));
    // The refusal snack carries no colour of its own.
    EXPECT_EQ(services.snacks.back().color, std::nullopt);
    runSync(tab.state().records()->printRecord());
    EXPECT_EQ(services.lastSnack(), QStringLiteral("برای چاپ، ابتدا داده‌ی کافی وارد کنید"));
    EXPECT_TRUE(rows("repeatability").empty());
    EXPECT_TRUE(printer.jobs.isEmpty());
    // A refused save writes no limit either, though a test name and CV 5 were set.
    EXPECT_EQ(setting(), std::nullopt);

    LinearityTab lin;
    lin.state().dataController()->setText("100 155");
    // A total volume of 0 is refused by the field itself, which sets the error asserted below.
    lin.state().volumeController()->setText("0");
    runSync(lin.state().records()->saveRecord());
    // The field's message is the reason, so it is what the snack says.
    ASSERT_FALSE(lin.state().volumeController()->error().isEmpty());
    // The snack is the field's own message passed through rtlParagraphs, and print shows the same
    // text as save.
    EXPECT_EQ(services.lastSnack(), rtlParagraphs(lin.state().volumeController()->error()));
    runSync(lin.state().records()->printRecord());
    EXPECT_EQ(services.lastSnack(), rtlParagraphs(lin.state().volumeController()->error()));
    EXPECT_TRUE(rows("linearity").empty());
}

TEST_F(ToolRecords, ARecordOfTooFewValuesIsListedNotValidAndKeepsItsStoredVerdict)
{
    const QString ten = QStringLiteral("26 26 27 26 25 27 26 28 26 25");
    RepeatabilityTab tab;
    tab.show();
    SavableToolState *records = tab.state().records();
    tab.state().testField()->setText("Glucose");
    tab.state().cvController()->setText("5");
    tab.state().dataController()->setText(ten);
    // CV 3.51 % is within the limit 5, so this first record stores accepted true.
    runSync(records->saveRecord());
    // newRecord drops the editing id, so the next save inserts a second row instead of updating
    // the first.
    records->newRecord();
    tab.state().testField()->setText("Glucose 20");
    tab.state().cvController()->setText("5");
    // Twenty values, the ten twice: mean 26.2, sample SD about 0.894, CV about 3.41 %, within 5
    // and enough for a valid result.
    tab.state().dataController()->setText(ten + " " + ten);
    runSync(records->saveRecord());

    // The stored verdict is what the figures give, as other readers of the summary know it.
    const sqlite::Rows stored = rows("repeatability");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].value("summary").toString(), QStringLiteral("{\"headline\":\"n=10 • CV=3.51%\",\"accepted\":true}"));
    // The list shows the tool's own word on it: ten values are no valid result.
    auto *section = tab.findChild<RecordsSection *>();
    ASSERT_TRUE(section);
    // The list may fill after the save returns, so the test polls until both lines show.
    ASSERT_TRUE(waitUntil([&] { return section->lines().size() == 2; }));
    const QList<RecordLine *> lines = section->lines();  // newest first
    ASSERT_TRUE(lines[1]->badge() && lines[0]->badge());
    EXPECT_EQ(lines[1]->titleText(), "Glucose");
    EXPECT_EQ(lines[1]->badge()->label(), QStringLiteral("نتیجه معتبر نیست"));
    // The list's badge disagrees with the stored true: it warns because ten values fall short of
    // the twenty the tool asks for.
    EXPECT_EQ(lines[1]->badge()->color(), colors::warning);
    EXPECT_TRUE(lines[1]->badge()->toolTip().contains(QStringLiteral("کمتر از 20 داده (10/20)")));
    EXPECT_EQ(lines[0]->badge()->label(), QStringLiteral("قابل قبول"));
    EXPECT_EQ(lines[0]->badge()->color(), colors::success);
}

TEST_F(ToolRecords, LoadingARepeatabilityRecordLeavesTheMemoryAlone)
{
    // The remembered limit for glucose is 5.0; loading must neither put it into the form nor
    // overwrite it.
    runSync(db().setSetting(RepeatabilityTabState::settingsKey(), R"({"glucose":5.0})"));
    storeRaw("Other", R"({"data":"1 2 3","cv":"9"})", R"({"headline":"","accepted":true})", "x", 1);
    const qint64 id = storeRaw("Glucose", R"({"data":"1 2 3","cv":""})", "{}", "x", 2);
    // storeRaw writes the linearity key: point the rows at this tool.
    database.sync([](sqlite::Connection &c) { c.execute("UPDATE validation_records SET tool = 'repeatability'"); });
    RepeatabilityTab tab;
    tab.show();
    // Both the record list and the remembered limits load after the tab is built, so the test
    // waits for both before loading.
    ASSERT_TRUE(waitUntil([&] { return tab.state().records()->records().size() == 2 && tab.state().cvMapLoaded(); }));
    // Newest first: "Glucose" is the second loaded.
    const sqlite::Rows list = tab.state().records()->records();
    // Loading Other first puts its CV 9 into the field, so the next load has to clear it.
    ASSERT_TRUE(tab.state().records()->loadRecord(list[1]));
    ASSERT_TRUE(tab.state().records()->loadRecord(list[0]));
    // Glucose with an empty CV, not filled from the memory; its CV is not stored as Other's.
    EXPECT_EQ(tab.state().records()->editingId(), id);
    EXPECT_EQ(tab.state().testField()->text(), "Glucose");
    EXPECT_EQ(tab.state().cvController()->text(), QString());
    EXPECT_EQ(setting(), QStringLiteral(R"({"glucose":5.0})"));
}

TEST_F(ToolRecords, LinearityNewRecordKeepsTheParametersAndALoadedRecordWithoutTeaSaysSo)
{
    LinearityTab tab;
    tab.show();
    tab.state().highController()->setText("600");
    tab.state().dataController()->setText("100 155");
    // With only the high level and one data line set, the saved summary reports a limit of 0.0 and
    // a false verdict.
    tab.state().records()->setTitleText("Glucose");
    runSync(tab.state().records()->saveRecord());
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].value("summary").toString(), QStringLiteral(R"({"headline":"حد بالای خطی: 0.0","accepted":false})"));
    // newRecord keeps the tool's parameters, such as the high level, and clears the data, the
    // title and the editing id.
    tab.state().records()->newRecord();
    EXPECT_EQ(tab.state().highController()->text(), "600");
    EXPECT_EQ(tab.state().dataController()->text(), QString());
    EXPECT_EQ(tab.state().records()->titleText(), QString());
    EXPECT_FALSE(tab.state().records()->editingId());

    // A payload with no tea key, so loading has to cope with the field missing.
    storeRaw("Old", R"({"high":"500","low":"40","vol":"400","cv":"2","data":"100 155"})", "{}", "x", 5);
    // storeRaw writes straight to the database, so the list is refreshed before it can show the
    // new row.
    runSync(tab.state().records()->refreshRecords());
    ASSERT_EQ(tab.state().records()->records().size(), 2u);
    // The last row of the list is the one stored here, as its high of 500 shows after loading.
    ASSERT_TRUE(tab.state().records()->loadRecord(tab.state().records()->records().back()));
    EXPECT_EQ(tab.state().teaController()->text(), QString());
    // An empty TEa is 0, the default of the field, without a message.
    EXPECT_EQ(tab.state().teaController()->error(), QString());
    EXPECT_EQ(tab.state().highController()->text(), "500");
}

TEST_F(ToolRecords, PrintingHandsTheToolsJobToThePrintService)
{
    LinearityTab lin;
    // No title and no save: printing needs only data that gives a result.
    lin.state().dataController()->setText("0 40\n100 155");
    runSync(lin.state().records()->printRecord());
    CellLinTab cell;
    cell.state().dataController()->setText("0.1 0.1\n24 24");
    runSync(cell.state().records()->printRecord());
    RepeatabilityTab rep;
    // Three values are enough to print, where one value was refused in the test above.
    rep.state().dataController()->setText("1 2 3");
    runSync(rep.state().records()->printRecord());
    ASSERT_EQ(printer.jobs.size(), 3);
    EXPECT_EQ(printer.jobs[0].name, "linearity_report");
    EXPECT_EQ(printer.jobs[1].name, "cell_linearity_report");
    EXPECT_EQ(printer.jobs[2].name, "repeatability_report");
    // Each job holds a PDF file, as its leading bytes show.
    EXPECT_TRUE(printer.jobs[0].pdf.startsWith("%PDF"));
    ASSERT_EQ(services.pdfCalls.size(), 3u);
    // The report handed to the PDF builder carries 155.0, the observed value of the last data
    // line.
    EXPECT_EQ(services.pdfCalls[0].report.headline, QStringLiteral("خطی در کل بازه (تا 155.0)"));
}

TEST(ToolPrint, TheToolsReportReachesThePrintServiceAsAPdf)
{
    // Uses UiFixture and a local FakePrintService instead of the ToolRecords fixture; the jobs are
    // read from that fake.
    UiFixture f;
    FakePrintService printer;
    LinearityTab tab;
    tab.state().dataController()->setText("0 40\n100 155\n200 330");
    runSync(tab.state().records()->printRecord());
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].name, "linearity_report");
    EXPECT_TRUE(printer.jobs[0].pdf.startsWith("%PDF"));
    // The size floor of 2000 bytes checks that the PDF holds more than a bare header.
    EXPECT_GT(printer.jobs[0].pdf.size(), 2000);
}
