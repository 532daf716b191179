// The save, load, delete, new and print flows of a tool tab over a real database file.
#include "core/theme/app_theme.h"
#include "core/widgets/field_hold.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "support/failing_file.h"
#include "support/form_fixture.h"
#include "validation/records/records_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qc;
using namespace qc::test;

namespace {

// Every test starts signed in as the admin, with a fresh TestTool whose record list has already
// been loaded. TearDown destroys the tool before it unsets the time zone.
class SavableToolTest : public ::testing::Test, public RecordsFixture {
protected:
    void SetUp() override
    {
        qputenv("TZ", "Asia/Tehran");
        tzset();
        // The admin's display name is what saves write into created_by, as the expected "مدیر
        // سیستم" values show.
        signInAdmin();
        tool = std::make_unique<TestTool>();
        // The refresh completes before each test body runs, so the section's lines match the
        // database from the start.
        runSync(tool->state->refreshRecords());
    }
    void TearDown() override
    {
        tool.reset();
        qunsetenv("TZ");
        tzset();
    }

    // type fills the tool's value input and the title together. The title defaults to empty.
    void type(const QString &value, const QString &title = {})
    {
        tool->value->setText(value);
        tool->state->setTitleText(title);
    }
    // save blocks until the saveRecord task has finished, including its database write and snack.
    void save() { runSync(tool->state->saveRecord()); }

    std::unique_ptr<TestTool> tool;
};

} // namespace

// The first save inserts a row and sets editingId. The second save, with editingId set, updates
// that same row, so one row remains. The title is stored trimmed, and the summary is rebuilt from
// the new value. The insert and the update report different snack texts.
TEST_F(SavableToolTest, TwoSavesStoreOneRowThatTheListHighlights)
{
    type("12", "  Glucose — AU480 ");
    save();
    ASSERT_EQ(rows().size(), 1u);
    const qint64 id = rows()[0].value("id").toLongLong();
    EXPECT_EQ(tool->state->editingId(), id);
    EXPECT_EQ(services.snacks.back().message, "نتیجه ذخیره شد");
    EXPECT_EQ(services.snacks.back().color, colors::success);
    // beforeSaveCalls is counted once for the first save; it is not rechecked after the update.
    EXPECT_EQ(tool->beforeSaveCalls, 1);

    tool->value->setText("13");
    save();
    const sqlite::Rows stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].value("title").toString(), "Glucose — AU480");
    EXPECT_EQ(stored[0].value("payload").toString(), R"({"value":"13"})");
    EXPECT_EQ(stored[0].value("summary").toString(), R"({"headline":"v=13","accepted":true})");
    EXPECT_EQ(stored[0].value("created_by").toString(), "مدیر سیستم");
    EXPECT_EQ(services.snacks.back().message, "تغییرات ذخیره شد");
    EXPECT_EQ(services.snacks.back().color, colors::success);

    const QList<RecordLine *> lines = tool->section->lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0]->isHighlighted());
    EXPECT_EQ(tool->section->saveButton()->text(), "ذخیره تغییرات");
}

// A press that is not taken says so; the inputs hold what is being saved.
TEST_F(SavableToolTest, WhileASaveRunsSaveLoadDeleteAndNewAreNotTakenAndSaySo)
{
    // This row is stored 1000 ms earlier, so it lists after the record saved later in this test.
    const qint64 other = storeRaw("B", R"({"value":"other"})", QVariant(), "Someone", kNowruz0905 - 1000);
    runSync(tool->state->refreshRecords());
    const sqlite::Row otherRow = rowById(*tool, other);
    type("A value", "A");

    // WorkerHold blocks the database worker, so the first click's save stays in flight while every
    // other press happens.
    auto hold = std::make_unique<WorkerHold>(db());
    QTest::mouseClick(tool->section->saveButton(), Qt::LeftButton);
    // The second click, the load, the new and the delete are the four refused presses counted
    // below. The first click starts the save and shows no snack.
    QTest::mouseClick(tool->section->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(tool->state->saving());
    EXPECT_FALSE(tool->state->loadRecord(otherRow));
    tool->state->newRecord();
    // ended wraps the task so Started can report when it finishes. The delete is refused at once,
    // before any question is asked, which is why services.questions stays empty below.
    Started<bool> deleting(ended(tool->state->deleteRecord(otherRow)));
    ASSERT_EQ(services.snacks.size(), 4u);
    for (const FakeRecordServices::Snack &told : services.snacks) {
        EXPECT_EQ(told.message, storeBusyText());
        EXPECT_EQ(told.color, colors::warning);
    }
    // Typing into either input while the save runs is rejected with the busy snack. That is why
    // both texts still read as they did when the save started.
    for (QLineEdit *input : {tool->value, tool->state->titleController()->edit()}) {
        QTest::keyClicks(input, "x");
        ASSERT_TRUE(SnackBar::current(tool.get()));
        EXPECT_EQ(SnackBar::current(tool.get())->message(), storeBusyText());
    }
    EXPECT_EQ(tool->value->text(), "A value");
    EXPECT_EQ(tool->state->titleText(), "A");
    // Releasing the hold lets the held save run its insert and finish.
    hold->release();
    ASSERT_TRUE(waitUntil([&] { return !tool->state->saving() && deleting.done(); }));

    const sqlite::Rows stored = rows();
    // stored[1] is the newly inserted row, listed after the older "B" row.
    ASSERT_EQ(stored.size(), 2u) << "one insert, and the other record neither loaded nor deleted";
    EXPECT_TRUE(services.questions.empty());
    EXPECT_EQ(tool->value->text(), "A value");
    // editingId comes from the save that was in flight, not from the refused load of "B".
    EXPECT_EQ(tool->state->editingId(), stored[1].value("id").toLongLong());
    EXPECT_EQ(stored[1].value("payload").toString(), R"({"value":"A value"})");

    // The next save updates A, not the record that was pressed meanwhile.
    tool->value->setText("A changed");
    save();
    EXPECT_EQ(rows()[0].value("payload").toString(), R"({"value":"other"})");
    EXPECT_EQ(rows()[1].value("payload").toString(), R"({"value":"A changed"})");
}

// A second user loads the first user's record and saves it. Payload and summary change, but
// created_by and created_at keep the values from the insert, even though the clock has moved on.
TEST_F(SavableToolTest, AnotherUsersUpdateKeepsTheAuthorAndTheTime)
{
    type("5", "first");
    save();
    const qint64 id = *tool->state->editingId();

    signIn("sara", "سارا احمدی");
    // 3600000 ms is one hour after the first save's time. The unchanged created_at shows that an
    // update does not restamp the row.
    clock::setNowForTesting(kNowruz0905 + 3600000);
    auto second = std::make_unique<TestTool>();
    runSync(second->state->refreshRecords());
    ASSERT_TRUE(second->state->loadRecord(rowById(*second, id)));
    EXPECT_EQ(second->state->titleText(), "first");
    EXPECT_EQ(second->value->text(), "5");
    // The value "bad" yields accepted false in the rebuilt summary, as the expected JSON below
    // shows.
    second->value->setText("bad");
    runSync(second->state->saveRecord());

    const sqlite::Row row = rows().at(0);
    EXPECT_EQ(row.value("created_by").toString(), "مدیر سیستم");
    EXPECT_EQ(row.value("created_at").toLongLong(), kNowruz0905);
    EXPECT_EQ(row.value("summary").toString(), R"({"headline":"v=bad","accepted":false})");
}

// A whitespace-only title is stored as SQL NULL and shown as the untitled text. With no title, the
// delete question names the tool instead.
TEST_F(SavableToolTest, ABlankTitleIsStoredNullShownUntitledAndTheQuestionNamesTheTool)
{
    type("7", "   ");
    save();
    EXPECT_TRUE(rows()[0].value("title").isNull());
    ASSERT_EQ(tool->section->lines().size(), 1);
    EXPECT_EQ(tool->section->lines()[0]->titleText(), "(بدون عنوان)");

    // answer false stands for a "no" and nullopt for a dismissed dialog. Both must leave the row
    // in place.
    services.answer = false;
    runSync(tool->state->deleteRecord(tool->state->records()[0]));
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(services.questions[0].first, "حذف سابقه");
    EXPECT_EQ(services.questions[0].second, "سابقه‌ی «خطی‌بودن (Linearity) — بیوشیمی» حذف شود؟");
    EXPECT_EQ(rows().size(), 1u);

    services.answer = std::nullopt; // dismissed
    runSync(tool->state->deleteRecord(tool->state->records()[0]));
    EXPECT_EQ(rows().size(), 1u);
}

// Deleting the record that is being edited clears editingId and loadedCreatedBy but keeps the
// inputs. The next save therefore inserts a row with a new id instead of updating the deleted one.
TEST_F(SavableToolTest, DeletingTheEditedRecordKeepsTheInputsAndTheNextSaveInserts)
{
    type("9", "Kept title");
    save();
    const qint64 first = *tool->state->editingId();
    runSync(tool->state->deleteRecord(tool->state->records()[0]));
    // The question quotes the record's title when it has one.
    EXPECT_EQ(services.questions.back().second, "سابقه‌ی «Kept title» حذف شود؟");
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(tool->state->editingId().has_value());
    EXPECT_FALSE(tool->state->loadedCreatedBy().has_value());
    EXPECT_EQ(tool->value->text(), "9");
    EXPECT_EQ(tool->state->titleText(), "Kept title");
    EXPECT_EQ(tool->section->emptyText()->text(), "سابقه‌ای ثبت نشده.");

    save();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_NE(rows()[0].value("id").toLongLong(), first);
    EXPECT_EQ(services.snacks.back().message, "نتیجه ذخیره شد");
}

// loadRecord refuses a payload that is null, empty, a JSON array or malformed, and returns false.
// The inputs, title and editingId stay exactly as they were before the call.
TEST_F(SavableToolTest, APayloadThatIsNoObjectChangesNothing)
{
    type("typed", "typed title");
    save();
    const qint64 editing = *tool->state->editingId();
    for (const QVariant &payload : {QVariant(), QVariant(QString("")), QVariant(QString("[]")), QVariant(QString("{x"))}) {
        sqlite::Row row{{"id", qint64(999)}, {"title", "other"}, {"payload", payload}, {"created_by", "X"},
                        {"created_at", qint64(1)}};
        EXPECT_FALSE(tool->state->loadRecord(row)) << payload.toString().toStdString();
        EXPECT_EQ(tool->value->text(), "typed");
        EXPECT_EQ(tool->state->titleText(), "typed title");
        EXPECT_EQ(tool->state->editingId(), editing);
    }
}

// The stored record has a null title, a non-JSON summary and a null author. It still loads because
// its payload is an object. The title becomes empty, loadedCreatedBy stays empty, and
// loadedCreatedAt is the stored time.
TEST_F(SavableToolTest, LoadingFillsTheFieldsAndNewEmptiesThem)
{
    const qint64 id = storeRaw(QVariant(), R"({"value":"from file"})", "not json", QVariant(), kNowruz0905 - 5000);
    runSync(tool->state->refreshRecords());
    type("mine", "mine");
    ASSERT_TRUE(tool->state->loadRecord(rowById(*tool, id)));
    EXPECT_EQ(tool->value->text(), "from file");
    EXPECT_EQ(tool->state->titleText(), "");
    EXPECT_EQ(tool->state->editingId(), id);
    EXPECT_FALSE(tool->state->loadedCreatedBy().has_value());
    EXPECT_EQ(tool->state->loadedCreatedAt(), kNowruz0905 - 5000);
    EXPECT_TRUE(tool->section->editingBadge()->isVisibleTo(tool.get()));
    EXPECT_TRUE(tool->section->newButton()->isVisibleTo(tool.get()));

    // newRecord clears the value and the editing state and returns the save button to its
    // new-entry text. It leaves the database untouched, so one row remains.
    tool->state->newRecord();
    EXPECT_EQ(tool->value->text(), "");
    EXPECT_FALSE(tool->state->editingId().has_value());
    EXPECT_FALSE(tool->section->editingBadge()->isVisibleTo(tool.get()));
    EXPECT_FALSE(tool->section->newButton()->isVisibleTo(tool.get()));
    EXPECT_EQ(tool->section->saveButton()->text(), "ذخیره");
    EXPECT_EQ(rows().size(), 1u);
}

// Another copy of the program removes the row directly, so the update raises RecordMissingError.
// The snack shows the update prefix plus that error's text. editingId is cleared, so the next save
// inserts a new row.
TEST_F(SavableToolTest, AnUpdateOfARecordDeletedElsewhereIsNotReportedSaved)
{
    type("1", "t");
    save();
    const qint64 id = *tool->state->editingId();
    runSync(repo.remove(id)); // another copy of the program
    tool->value->setText("2");
    save();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(services.snacks.back().message,
              QStringLiteral("تغییرات ذخیره نشد: ") + QString::fromUtf8(RecordMissingError(id).what()));
    EXPECT_EQ(services.snacks.back().color, colors::error);
    EXPECT_FALSE(tool->state->saving());
    EXPECT_EQ(tool->value->text(), "2");
    // What the tab shows is kept as a new entry: the next save stores it as one.
    EXPECT_FALSE(tool->state->editingId().has_value());
    save();
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(services.snacks.back().message, QStringLiteral("نتیجه ذخیره شد"));
}

// refuseWrites makes the database file refuse writes. A failed insert uses the new-entry prefix,
// unlike the update prefix in the previous test. It keeps editingId empty and keeps the inputs.
TEST_F(SavableToolTest, ASaveOrDeleteOnAReadOnlyFileSaysSoInRedAndKeepsTheInputs)
{
    const QString readOnly = QStringLiteral("پرونده\u200cی پایگاه داده فقط\u200cخواندنی است");
    type("5", "Kept");
    refuseWrites(database);
    save();
    EXPECT_EQ(services.snacks.back().message, QStringLiteral("نتیجه ذخیره نشد: ") + readOnly);
    EXPECT_EQ(services.snacks.back().color, colors::error);
    EXPECT_FALSE(tool->state->saving());
    EXPECT_FALSE(tool->state->editingId().has_value()) << "still a new entry";
    EXPECT_EQ(tool->value->text(), "5");
    EXPECT_EQ(tool->state->titleText(), "Kept");

    // Passing false lifts the refusal, so this save succeeds and gives the delete below a row to
    // work on.
    refuseWrites(database, false);
    save();
    ASSERT_EQ(rows().size(), 1u);
    refuseWrites(database);
    // A failed delete keeps the row in the file and in the list, and keeps editingId set.
    runSync(tool->state->deleteRecord(tool->state->records()[0]));
    EXPECT_EQ(services.snacks.back().message, QStringLiteral("سابقه\u200cی «Kept» حذف نشد: ") + readOnly);
    EXPECT_EQ(services.snacks.back().color, colors::error);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(tool->state->records().size(), 1u);
    EXPECT_TRUE(tool->state->editingId().has_value());
}

// An empty value counts as too little data. Neither save nor print proceeds: beforeSaveCalls stays
// 0, the snack carries no colour, no PDF is built and no print job is queued.
TEST_F(SavableToolTest, TooLittleDataSavesAndPrintsNothing)
{
    type("", "title only");
    save();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(services.snacks.back().message, "برای ذخیره، ابتدا داده‌ی کافی وارد کنید");
    EXPECT_FALSE(services.snacks.back().color.has_value());
    EXPECT_EQ(tool->beforeSaveCalls, 0);

    runSync(tool->state->printRecord());
    EXPECT_EQ(services.snacks.back().message, "برای چاپ، ابتدا داده‌ی کافی وارد کنید");
    EXPECT_FALSE(services.snacks.back().color.has_value());
    EXPECT_FALSE(tool->state->printing());
    EXPECT_TRUE(services.pdfCalls.empty());
    EXPECT_TRUE(printer.jobs.isEmpty());
}

// ---- printing --------------------------------------------------------------------

TEST_F(SavableToolTest, PrintTakesTheAuthorAndDateOfWhatTheTabShows)
{
    // The two rows are stored one and two days (86400000 ms each) before the reference time.
    const qint64 withAuthor = storeRaw("R1", R"({"value":"r1"})", QVariant(), "Author One", kNowruz0905 - 86400000);
    const qint64 noAuthor = storeRaw("R2", R"({"value":"r2"})", QVariant(), QVariant(), kNowruz0905 - 2 * 86400000);
    runSync(tool->state->refreshRecords());

    // author and date are what the PDF must carry. differs is expected when the inputs no longer
    // match the loaded or just-saved record.
    struct Case {
        const char *entry;
        std::function<void()> prepare;
        std::optional<QString> author;
        std::optional<qint64> date;
        QString title;
        bool differs = false;  // the report says it is not the saved record
    };
    // The cases run in order and share state: each prepare builds on the one before. For example,
    // "loaded, changed back" restores the value "r1", so the inputs match R1 again and its author
    // and date return. A changed title counts as a difference too.
    const Case cases[] = {
        {"new", [&] { type("n", " new one "); }, QString("مدیر سیستم"), std::nullopt, "new one"},
        {"loaded", [&] { tool->state->loadRecord(rowById(*tool, withAuthor)); }, QString("Author One"),
         kNowruz0905 - 86400000, "R1"},
        // Figures that are not the record's are not signed and dated as the record.
        {"loaded, a value changed", [&] { tool->value->setText("r1 changed"); }, QString("مدیر سیستم"), std::nullopt,
         "R1", true},
        {"loaded, changed back", [&] { tool->value->setText("r1"); }, QString("Author One"), kNowruz0905 - 86400000, "R1"},
        {"loaded, the title changed", [&] { tool->state->setTitleText("R1 (2)"); }, QString("مدیر سیستم"), std::nullopt,
         "R1 (2)", true},
        {"just saved",
         [&] {
             // newRecord comes first so that the save below inserts a new row instead of updating
             // R1.
             tool->state->newRecord();
             type("s", "saved");
             // The clock is moved before the save so that the new row's created_at is a known
             // value for the date check.
             clock::setNowForTesting(kNowruz0905 + 60000);
             save();
         },
         QString("مدیر سیستم"), kNowruz0905 + 60000, "saved"},
        {"saved, then changed", [&] { tool->value->setText("s2"); }, QString("مدیر سیستم"), std::nullopt, "saved", true},
        {"the change saved", [&] { save(); }, QString("مدیر سیستم"), kNowruz0905 + 60000, "saved"},
        {"record without an author", [&] { tool->state->loadRecord(rowById(*tool, noAuthor)); }, std::nullopt,
         kNowruz0905 - 2 * 86400000, "R2"},
    };
    for (const Case &c : cases) {
        c.prepare();
        // pdfCalls is cleared so that index 0 is this case's call.
        services.pdfCalls.clear();
        runSync(tool->state->printRecord());
        ASSERT_EQ(services.pdfCalls.size(), 1u) << c.entry;
        EXPECT_EQ(services.pdfCalls[0].createdBy, c.author) << c.entry;
        EXPECT_EQ(services.pdfCalls[0].createdAt, c.date) << c.entry;
        EXPECT_EQ(services.pdfCalls[0].recordTitle, c.title) << c.entry;
        EXPECT_EQ(services.pdfCalls[0].report.differsFromSaved, c.differs) << c.entry;
        EXPECT_EQ(services.pdfCalls[0].labName, "آزمایشگاه") << c.entry;
        EXPECT_EQ(printer.jobs.last().name, "linearity_report") << c.entry;
        EXPECT_EQ(printer.jobs.last().pdf, QByteArray("%PDF-fake")) << c.entry;
        EXPECT_FALSE(tool->state->printing()) << c.entry;
    }
}

// The print takes its author, date, title and report from what the tab showed when it started.
// Loading B while the worker is held must not change any of them.
TEST_F(SavableToolTest, ARecordLoadedWhilePrintingDoesNotLendItsAuthorOrDate)
{
    const qint64 a = storeRaw("A", R"({"value":"a"})", QVariant(), "Author A", 1000);
    const qint64 b = storeRaw("B", R"({"value":"b"})", QVariant(), "Author B", 2000);
    runSync(tool->state->refreshRecords());
    ASSERT_TRUE(tool->state->loadRecord(rowById(*tool, a)));

    auto hold = std::make_unique<WorkerHold>(db());
    // The held worker keeps the print in flight, and the print button stays disabled until the
    // print finishes.
    Started<bool> printing(ended(tool->state->printRecord()));
    EXPECT_TRUE(tool->state->printing());
    EXPECT_FALSE(tool->section->printButton()->isEnabled());
    // Unlike during a save, loading is still accepted while a print runs.
    ASSERT_TRUE(tool->state->loadRecord(rowById(*tool, b)));
    hold->release();
    ASSERT_TRUE(printing.waitDone());

    ASSERT_EQ(services.pdfCalls.size(), 1u);
    EXPECT_EQ(services.pdfCalls[0].createdBy, QString("Author A"));
    EXPECT_EQ(services.pdfCalls[0].createdAt, qint64(1000));
    EXPECT_EQ(services.pdfCalls[0].recordTitle, "A");
    EXPECT_EQ(services.pdfCalls[0].report.headline, "v=a");
    EXPECT_TRUE(tool->section->printButton()->isEnabled());
}

TEST_F(SavableToolTest, AFailedPrintShowsItsTextInRedAndEndsPrinting)
{
    type("p");
    for (const char *where : {"pdf", "dialog"}) {
        // Each pass sets exactly one of the two failures. A PDF-building failure and a
        // print-dialog failure share the same error prefix.
        services.pdfFailure = QString::fromLatin1(where) == "pdf" ? "font missing" : "";
        printer.failure = QString::fromLatin1(where) == "dialog" ? "printer gone" : "";
        runSync(tool->state->printRecord());
        EXPECT_EQ(services.snacks.back().message,
                  QString("خطا در ساخت PDF: ") + (QString::fromLatin1(where) == "pdf" ? "font missing" : "printer gone"));
        EXPECT_EQ(services.snacks.back().color, colors::error);
        EXPECT_FALSE(tool->state->printing()) << where;
    }
    EXPECT_TRUE(printer.jobs.isEmpty());
}

TEST_F(SavableToolTest, TheLinePrintButtonPrintsOnlyARecordThatLoaded)
{
    // A "[]" payload cannot be loaded, so loadAndPrint prints nothing for it.
    const qint64 broken = storeRaw("broken", "[]", QVariant(), QVariant(), 1000);
    const qint64 good = storeRaw("good", R"({"value":"g"})", QVariant(), "G", 2000);
    runSync(tool->state->refreshRecords());
    type("on screen");

    runSync(tool->state->loadAndPrint(rowById(*tool, broken)));
    EXPECT_TRUE(services.pdfCalls.empty());
    EXPECT_TRUE(printer.jobs.isEmpty());

    // A loadable record is loaded first (editingId changes) and then printed with its own report,
    // not the "on screen" value.
    runSync(tool->state->loadAndPrint(rowById(*tool, good)));
    ASSERT_EQ(services.pdfCalls.size(), 1u);
    EXPECT_EQ(services.pdfCalls[0].report.headline, "v=g");
    EXPECT_EQ(tool->state->editingId(), good);
}

TEST_F(SavableToolTest, ATabClosedDuringAnAwaitIsLeftAlone)
{
    const qint64 id = storeRaw("x", R"({"value":"x"})", QVariant(), QVariant(), 1000);
    runSync(tool->state->refreshRecords());
    const sqlite::Row row = rowById(*tool, id);
    type("y", "y");

    auto hold = std::make_unique<WorkerHold>(db());
    // The delete first: one pressed while a save runs is not taken (and says so at once).
    Started<bool> deleting(ended(tool->state->deleteRecord(row)));
    Started<bool> saving(ended(tool->state->saveRecord()));
    Started<bool> printing(ended(tool->state->printRecord()));
    Started<bool> refreshing(ended(tool->state->refreshRecords()));
    // The tab is destroyed while all four tasks wait on the held worker. After the release, each
    // task must finish without a snack or a print job for the closed tab.
    tool.reset();
    hold->release();
    EXPECT_TRUE(waitUntil([&] { return saving.done() && printing.done() && deleting.done() && refreshing.done(); }));
    EXPECT_TRUE(services.snacks.empty());
    EXPECT_TRUE(printer.jobs.isEmpty());
}
