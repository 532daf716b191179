/*
 * Drives the reports page the way a user does and checks what reaches the fake print service. It
 * covers the notices shown instead of a job, the text of the printed PDF, the choice of materials,
 * lots and hematology sheets, waiting on the shared evaluation gate, and errors from the printer
 * or the database. The fixture combines the biochemistry seeding helpers with widget lookups by
 * object name. Each test seeds rows first, then opens a page, picks a material, ticks boxes and
 * presses generate. Most assertions wait for the page state's busy flag to clear, since the notice
 * or job appears only after that.
 */
#include "core/utils/text.h"
#include "features/reports/reports_page.h"
#include "features/reports/reports_page_state.h"

#include "core/pdf/pdf_text.h"
#include "core/widgets/chip.h"
#include "core/widgets/snack_bar.h"
#include "features/biochemistry/evaluation_gate.h"
#include "features/hematology/hematology_repository.h"
#include "features/settings/lab_name.h"
#include "support/biochem_fixture.h"
#include "support/failing_file.h"
#include "support/fake_print_service.h"
#include "support/pdf_fixture.h"
#include "support/reading_order.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>
#include "core/widgets/combo_box.h"
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace qc {
namespace {

// gtest builds a new fixture for each test, so every test gets its own fake printer member
// alongside the seeding helpers.
class ReportsPageTest : public ::testing::Test, public test::BiochemFixture {
protected:
    // signInAdmin runs before any page is built, so every page in these tests opens as an
    // administrator.
    void SetUp() override { signInAdmin(); }

    std::unique_ptr<ReportsPage> openPage()
    {
        auto page = std::make_unique<ReportsPage>();
        page->resize(1280, 820);
        page->show();
        return page;
    }
    // Chooses the material at `index` of the drop-down the way a user does.
    void chooseMaterial(ReportsPage &page, int index)
    {
        auto *box = page.findChild<QComboBox *>(QStringLiteral("materialBox"));
        // The drop-down is filled after the page opens, so it waits until the wanted row exists
        // before selecting it.
        ASSERT_TRUE(test::waitUntil([&] { return box->count() > index; }));
        box->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, Qt's signal for a user's choice, so it is
        // emitted by hand to make the page react as it would to a click.
        emit box->activated(index);
        // Returns only once the page state holds the material of that row, comparing its id with
        // state().materials at the same index, so the drop-down order and the state list must
        // match.
        ASSERT_TRUE(test::waitUntil([&] { return page.state().material.has_value()
                                                 && page.state().material->id == page.state().materials[index].id; }));
    }
    QPushButton *button(ReportsPage &page) { return page.findChild<QPushButton *>(QStringLiteral("generateButton")); }
    // An empty string when no snack bar is showing, so a test can compare messages without
    // checking for a bar first.
    QString snackText(ReportsPage &page)
    {
        SnackBar *bar = SnackBar::current(&page);
        return bar ? bar->message() : QString();
    }
    bool snackIsRed(ReportsPage &page)
    {
        SnackBar *bar = SnackBar::current(&page);
        // False when no snack is showing or it has no color; otherwise true only for exactly this
        // color, the one these tests expect on error notices.
        return bar && bar->color() && *bar->color() == QColor(0xEF, 0x44, 0x44);
    }
    void check(ReportsPage &page, const QString &name, bool on)
    {
        // The message names the missing box; ASSERT leaves only this helper, so the calling test
        // keeps running after the failure is recorded.
        auto *box = page.findChild<QCheckBox *>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        box->setChecked(on);
    }
    // Presses the button and waits until the page is idle again.
    void generate(ReportsPage &page)
    {
        // The click only starts the work; waiting for busy to clear makes every later assertion
        // see the finished result, notice or job.
        button(page)->click();
        ASSERT_TRUE(test::waitUntil([&] { return !page.state().busy; }));
    }
    // The title defaults to "sheet"; passing std::nullopt saves an empty title and then sets the
    // column to NULL in SQL, so tests can tell a missing title from an empty one.
    qint64 saveSheet(const QString &type, const QString &summary, std::optional<QString> title = QStringLiteral("sheet"))
    {
        HematologyRepository &hema = registry.get<HematologyRepository>();
        // Every sheet gets the same creation time, so tests that care which of several sheets is
        // picked change created_at themselves.
        const qint64 id = test::runSync(hema.saveWorksheet(type, title.value_or(QString()), 1'700'000'000'000, QStringLiteral("{}"), summary));
        if (!title)
            test::runSync(db().run([id](sqlite::Connection &c) {
                c.execute(QStringLiteral("UPDATE hema_worksheet SET title = NULL WHERE id = ?"), {id});
            }));
        return id;
    }
    // Produces one string per PDF page, read back from the rendered bytes; tests join them to
    // search the whole report at once.
    QStringList reportTexts(const QByteArray &pdf)
    {
        test::ReadBack back(pdf);
        QStringList out;
        for (int p = 0; p < back.pageCount(); ++p)
            out.append(back.text(p));
        return out;
    }

    // Stands in for printing: tests read its jobs (name and PDF bytes) and set failure to make a
    // print fail.
    test::FakePrintService printer;
};

// Each incomplete request shows a notice and leaves the button usable, and none of them may create
// a print job.
TEST_F(ReportsPageTest, NoticesAndNoJob)
{
    const qint64 empty = makeMaterial(QStringLiteral("بدون تست"));
    makeLot(empty, QStringLiteral("L-1"));
    auto page = openPage();

    // both sections off
    check(*page, QStringLiteral("biochemOn"), false);
    generate(*page);
    EXPECT_EQ(snackText(*page), QStringLiteral("حداقل یک بخش (بیوشیمی یا هماتولوژی) را انتخاب کنید"));
    // A missing choice is a plain notice, not shown in the error color.
    EXPECT_FALSE(snackIsRed(*page));
    EXPECT_TRUE(button(*page)->isEnabled());

    // hematology alone, no saved sheet of a ticked type
    check(*page, QStringLiteral("hemaOn"), true);
    // Replicate is ticked, but no sheet of that type was saved, which gives the hematology notice.
    check(*page, QStringLiteral("hema-replicate"), true);
    generate(*page);
    EXPECT_EQ(snackText(*page), QStringLiteral("برای بخش هماتولوژی، برگه‌ی ذخیره‌شده‌ای یافت نشد"));

    // a material without analytes
    check(*page, QStringLiteral("hemaOn"), false);
    check(*page, QStringLiteral("biochemOn"), true);
    // The only material has a lot but no analytes, so no biochemistry test can be chosen.
    chooseMaterial(*page, 0);
    generate(*page);
    EXPECT_EQ(snackText(*page), QStringLiteral("حداقل یک تست بیوشیمی انتخاب کنید"));
    // This is checked once at the end: none of the three presses produced a job.
    EXPECT_TRUE(printer.jobs.isEmpty());
}

// Seeds one lot with ALT entries and a profile, a lab name and a duplicate sheet with a NULL
// title. It then prints biochemistry for one analyte plus two hematology types and searches the
// PDF text.
TEST_F(ReportsPageTest, PrintsTheReportOfTheChosenLotAndSheets)
{
    const qint64 material = makeMaterial(QStringLiteral("سرم"));
    const ControlLot lot = makeLot(material, QStringLiteral("L-100"));
    const Analyte alt = makeAnalyte(material, QStringLiteral("ALT"));
    const Analyte ast = makeAnalyte(material, QStringLiteral("AST"));
    // ALT gets a profile and three entries; AST gets neither.
    manualProfile(lot, alt);
    for (double v : {98.0, 101.0, 104.5})
        test::runSync(repo.addEntry(lot.id, alt.id, v, false, QStringLiteral("Ali")));
    test::runSync(saveLabName(db(), QStringLiteral("Central Lab")));
    // std::nullopt stores a NULL title, which is why the report is expected to print the type's
    // display name.
    saveSheet(QStringLiteral("duplicate"), QStringLiteral(R"({"WBC": {"sd": 0.1, "twoSd": 0.2, "pass": true}})"),
              std::nullopt);
    auto page = openPage();
    chooseMaterial(*page, 0);
    // one analyte only, through its chip
    check(*page, QStringLiteral("allAnalytes"), false);
    // With the all box off, every analyte stays chosen, as the material-switch test shows, so
    // clicking AST's chip deselects it and leaves only ALT.
    page->findChild<Chip *>(QStringLiteral("analyte-%1").arg(ast.id))->click();
    check(*page, QStringLiteral("hemaOn"), true);
    check(*page, QStringLiteral("hema-duplicate"), true);
    check(*page, QStringLiteral("hema-replicate"), true);  // none stored
    generate(*page);
    // The snack text is printed on failure, since a missing job usually means a notice was shown
    // instead.
    ASSERT_EQ(printer.jobs.size(), 1) << snackText(*page).toStdString();
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("QC_Report"));
    // The pages are joined with newlines so that one contains() covers the whole report.
    const QString all = reportTexts(printer.jobs[0].pdf).join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Central Lab")));
    EXPECT_TRUE(all.contains(QStringLiteral("Target 100.00")));
    EXPECT_TRUE(all.contains(QStringLiteral("ALT")));
    EXPECT_FALSE(all.contains(QStringLiteral("AST")));
    EXPECT_TRUE(all.contains(QStringLiteral("Duplicate")));  // a NULL title prints the display name
    EXPECT_TRUE(all.contains(QStringLiteral("WBC")));
    // The ticked type without a stored sheet is named and said to be missing.
    EXPECT_TRUE(all.contains(QStringLiteral("Replicate")));
    EXPECT_TRUE(all.contains(QStringLiteral("یافت نشد")));
}

// Covers three rules. Chosen analytes follow a material switch, archived lots stay selectable, and
// of two sheets with the same time, the one with the higher id is printed with its title as
// stored.
TEST_F(ReportsPageTest, MaterialSwitchArchivedLotsAndSheetChoice)
{
    const qint64 first = makeMaterial(QStringLiteral("A"));
    const qint64 second = makeMaterial(QStringLiteral("B"));
    makeLot(first, QStringLiteral("L-1"));
    const Analyte a1 = makeAnalyte(first, QStringLiteral("Glu"));
    makeLot(second, QStringLiteral("OLD"));
    const ControlLot newest = makeLot(second, QStringLiteral("NEW"));
    const ControlLot archived = makeLot(second, QStringLiteral("ARCH"));
    test::runSync(repo.archiveLot(archived.id));
    const Analyte b1 = makeAnalyte(second, QStringLiteral("Na"));
    const Analyte b2 = makeAnalyte(second, QStringLiteral("K"));
    auto page = openPage();
    ReportsPageState &s = page->state();
    ASSERT_TRUE(test::waitUntil([&] { return s.materials.size() == 2; }));
    // The order of the material list is not assumed; the index of the first material is looked up
    // by id.
    const int firstIndex = s.materials[0].id == first ? 0 : 1;
    chooseMaterial(*page, firstIndex);
    check(*page, QStringLiteral("allAnalytes"), false);
    page->findChild<Chip *>(QStringLiteral("analyte-%1").arg(a1.id))->click();
    // Clicking the only chip of the first material empties the chosen set even though the all box
    // is off.
    EXPECT_TRUE(s.chosenAnalytes.empty());

    chooseMaterial(*page, 1 - firstIndex);
    // After the switch, every analyte of the new material is chosen again while allAnalytes stays
    // false.
    EXPECT_EQ(s.chosenAnalytes, (std::set<qint64>{b1.id, b2.id}));
    EXPECT_FALSE(s.allAnalytes);
    ASSERT_TRUE(s.lot.has_value());
    auto *lots = page->findChild<QComboBox *>(QStringLiteral("lotBox"));
    // The three lots are OLD, NEW and the archived ARCH.
    EXPECT_EQ(lots->count(), 3);  // the archived lot is offered
    // The lot picked by default is the first of the state's lot list.
    EXPECT_EQ(s.lot->id, s.lots.front().id);
    bool offersArchived = false;
    for (int i = 0; i < lots->count(); ++i)
        offersArchived = offersArchived || withoutDirectionMarks(lots->itemText(i)).startsWith(QStringLiteral("ARCH\u2007•\u2007"));
    EXPECT_TRUE(offersArchived);
    (void)newest;

    // two sheets in one millisecond: the later id; an empty title stays empty
    saveSheet(QStringLiteral("tbritin5"), QStringLiteral(R"({"WBC": {"meanD": 1, "sd": 1, "tn": 1, "pass": false}})"),
              QStringLiteral("first sheet"));
    const qint64 later = saveSheet(QStringLiteral("tbritin5"), QStringLiteral(R"({"HGB": {"meanD": 1, "sd": 1, "tn": 1, "pass": true}})"),
                                   QString());
    // The update has no WHERE clause, so both sheets get created_at 5 and only the id can order
    // them; the HGB sheet, saved second, must be the one printed.
    test::runSync(db().run([later](sqlite::Connection &c) {
        c.execute(QStringLiteral("UPDATE hema_worksheet SET created_at = 5"), {});
        (void)later;
    }));
    check(*page, QStringLiteral("biochemOn"), false);
    check(*page, QStringLiteral("hemaOn"), true);
    check(*page, QStringLiteral("hema-tbritin5"), true);
    generate(*page);
    ASSERT_EQ(printer.jobs.size(), 1) << snackText(*page).toStdString();
    const QString all = reportTexts(printer.jobs[0].pdf).join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("HGB")));
    EXPECT_FALSE(all.contains(QStringLiteral("WBC")));
    EXPECT_FALSE(all.contains(QStringLiteral("first sheet")));
    EXPECT_FALSE(all.contains(QStringLiteral("T-Brittin 5")));  // the empty title is not replaced
}

// Holds the shared evaluation gate on (lot, AST) to stop generation partway. It checks waiting
// behind the gate, the page closing while it waits, and a database error surfacing once the gate
// is let go. The printer's job count carries over from one block to the next.
TEST_F(ReportsPageTest, GateFailureAndGoingAway)
{
    const qint64 material = makeMaterial(QStringLiteral("سرم"));
    const ControlLot lot = makeLot(material, QStringLiteral("L-100"));
    const Analyte first = makeAnalyte(material, QStringLiteral("ALT"));
    const Analyte second = makeAnalyte(material, QStringLiteral("AST"));
    (void)first;
    auto page = openPage();
    chooseMaterial(*page, 0);

    {
        // a held gate delays the job until it is released
        QCoro::Task<EvaluationGate::Lease> taking = EvaluationGate::shared().acquire(lot.id, second.id);
        EvaluationGate::Lease lease = test::runSync(std::move(taking));
        // click is used rather than generate, because generate would wait for the page to go idle,
        // which cannot happen while the lease is held.
        button(*page)->click();
        ASSERT_TRUE(test::waitUntil([&] { return EvaluationGate::shared().waiting(lot.id, second.id) == 1; }));
        // The short pause shows that nothing is printed while the gate stays held.
        QTest::qWait(100);
        EXPECT_TRUE(printer.jobs.isEmpty());
        EXPECT_FALSE(button(*page)->isEnabled());
        button(*page)->click();  // a second press does nothing
        lease.release();
        ASSERT_TRUE(test::waitUntil([&] { return !page->state().busy; }));
        // Exactly one job, so the ignored second press added none.
        EXPECT_EQ(printer.jobs.size(), 1);
    }
    {
        // the page goes away while it waits
        QCoro::Task<EvaluationGate::Lease> taking = EvaluationGate::shared().acquire(lot.id, second.id);
        EvaluationGate::Lease lease = test::runSync(std::move(taking));
        button(*page)->click();
        ASSERT_TRUE(test::waitUntil([&] { return EvaluationGate::shared().waiting(lot.id, second.id) == 1; }));
        // Destroys the page while its request waits; releasing the lease afterwards must not print
        // anything.
        page.reset();
        lease.release();
        QTest::qWait(200);
        // Still only the one job from the first block.
        EXPECT_EQ(printer.jobs.size(), 1);
    }
    {
        // a failure in the second evaluation: a red snack and no job
        page = openPage();
        chooseMaterial(*page, 0);
        QCoro::Task<EvaluationGate::Lease> taking = EvaluationGate::shared().acquire(lot.id, second.id);
        EvaluationGate::Lease lease = test::runSync(std::move(taking));
        button(*page)->click();
        ASSERT_TRUE(test::waitUntil([&] { return EvaluationGate::shared().waiting(lot.id, second.id) == 1; }));
        // Dropping the entries table while generation waits makes the evaluation that runs after
        // the gate fail.
        test::runSync(db().run([](sqlite::Connection &c) { c.execute(QStringLiteral("DROP TABLE entries"), {}); }));
        lease.release();
        ASSERT_TRUE(test::waitUntil([&] { return !page->state().busy; }));
        // Still 1, since this block adds no job.
        EXPECT_EQ(printer.jobs.size(), 1);
        EXPECT_TRUE(snackText(*page).startsWith(QStringLiteral("خطا در ساخت گزارش: ")));
        EXPECT_TRUE(snackIsRed(*page));
        EXPECT_TRUE(button(*page)->isEnabled());
    }
}

// The test chooses no material, yet the request reaches the printer; the printer's failure text
// follows the report error prefix in a red snack.
TEST_F(ReportsPageTest, PrintFailureGivesTheRedSnack)
{
    printer.failure = QStringLiteral("printer gone");
    auto page = openPage();
    generate(*page);
    EXPECT_EQ(snackText(*page), QStringLiteral("خطا در ساخت گزارش: printer gone"));
    EXPECT_TRUE(snackIsRed(*page));
}

} // namespace
} // namespace qc

namespace qc {

// A 200-character material and lot are cut with "…" in their drop-downs, each shown whole in its
// tooltip, and the drop-downs keep their widths.
TEST_F(ReportsPageTest, LongMaterialAndLotNamesAreCutAndWholeInTheirTooltips)
{
    // Repeating the text and cutting it to 200 characters gives names that mix Latin and Persian
    // and are too long for the boxes.
    const QString material = QString(QStringLiteral("Lyphochek کنترل سطح دو Level 2 ")).repeated(7).left(200);
    const QString lot = QString(QStringLiteral("LOT-2024-7B لات ")).repeated(13).left(200);
    const qint64 id = makeMaterial(material);
    makeLot(id, lot);
    makeAnalyte(id, QStringLiteral("Glu"));
    auto page = openPage();
    ASSERT_TRUE(test::waitUntil([&] { return page->state().materials.size() == 1; }));
    auto *materials = page->findChild<ComboBox *>(QStringLiteral("materialBox"));
    auto *lots = page->findChild<ComboBox *>(QStringLiteral("lotBox"));
    ASSERT_NE(materials, nullptr);
    ASSERT_NE(lots, nullptr);
    // The widths are read before any selection, so the check after the loop shows that long text
    // does not widen the boxes.
    const int materialWidth = materials->width(), lotWidth = lots->width();
    chooseMaterial(*page, 0);
    // Waits until the lot box shows the new lot, compared on its first 20 characters because the
    // item text holds more than the lot number.
    ASSERT_TRUE(test::waitUntil([&] { return withoutDirectionMarks(lots->currentText()).startsWith(lot.left(20)); })) << lots->currentText().toStdString();
    for (ComboBox *box : {materials, lots}) {
        const QString whole = box->currentText();
        // shownText is the elided text painted in the field, while currentText stays whole; after
        // direction marks are stripped, it must end with the ellipsis character.
        EXPECT_TRUE(withoutDirectionMarks(box->shownText()).endsWith(QChar(0x2026))) << box->objectName().toStdString();
        EXPECT_LT(box->fontMetrics().horizontalAdvance(box->shownText()), box->width());
        // A tooltip help event at the box's center, as Qt sends on hover, is delivered directly so
        // the tooltip shows without moving the mouse.
        QHelpEvent tip(QEvent::ToolTip, QPoint(box->width() / 2, box->height() / 2), box->mapToGlobal(box->rect().center()));
        QCoreApplication::sendEvent(box, &tip);
        EXPECT_EQ(QToolTip::text(), whole) << box->objectName().toStdString();
        // Hidden so that the second box's check does not read the first box's tooltip.
        QToolTip::hideText();
    }
    EXPECT_EQ(materials->width(), materialWidth);
    EXPECT_EQ(lots->width(), lotWidth);
}

// A lot in the drop-down reads from the right, its number first and then its start date, whatever
// letters the number holds: in the open list and in the closed field alike, as the box draws them.
TEST_F(ReportsPageTest, ALotInTheDropDownReadsFromTheRightWhateverItsLetters)
{
    // The three lot numbers are Latin with digits, digits first, and Persian with a trailing
    // number, covering each mix of writing directions.
    const qint64 id = makeMaterial(QStringLiteral("کنترل سرم"));
    makeAnalyte(id, QStringLiteral("Glu"));
    const QStringList lots = {QStringLiteral("ABC-123"), QStringLiteral("2024-A"), QStringLiteral("لات باز شده 12")};
    for (const QString &lot : lots)
        makeLot(id, lot);
    auto page = openPage();
    chooseMaterial(*page, 0);
    auto *box = page->findChild<ComboBox *>(QStringLiteral("lotBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return box->count() == lots.size(); }));
    for (int row = 0; row < box->count(); ++row) {
        const QString plain = withoutDirectionMarks(box->itemText(row));
        // Item text is the lot, the bullet U+2022, then the start date; the bullet must exist and
        // must not come first.
        const qsizetype bullet = plain.indexOf(QChar(0x2022));
        ASSERT_GT(bullet, 0) << plain.toStdString();
        const QString lot = plain.left(bullet).trimmed();
        ASSERT_TRUE(lots.contains(lot)) << plain.toStdString();
        // The expected pieces, right to left, are the lot's own reading pieces, the bullet, then
        // the date.
        const QStringList pieces = test::readingPieces(lot) + QStringList{QStringLiteral("\u2022"), plain.mid(bullet + 1).trimmed()};
        EXPECT_TRUE(test::readsInOrder(ComboBox::drawnText(box->itemText(row)), pieces, true, Qt::RightToLeft, box->font()))
            << "list row " << row;
        // The narrow field may cut the date with "…": its number and the bullet are whole.
        box->setCurrentIndex(row);
        // drawnText gives the text as the box paints it; the last piece, the date, is dropped
        // because the field may elide it.
        EXPECT_TRUE(test::readsInOrder(ComboBox::drawnText(box->shownText()), pieces.mid(0, pieces.size() - 1), true,
                                       Qt::RightToLeft, box->font()))
            << "field, lot " << lot.toStdString();
    }
}

// While another program holds the database file, both generating a report and loading the material
// list say the file is in use in a red snack, and nothing is printed.
TEST_F(ReportsPageTest, AReportOrAReadingOnAFileAnotherProgramHoldsSaysTheFileIsInUse)
{
    const QString inUse =
        QStringLiteral("پرونده\u200cی پایگاه داده در دست برنامه\u200cی دیگری است؛ کمی بعد دوباره امتحان کنید");
    const qint64 m = makeMaterial();
    makeLot(m);
    makeAnalyte(m);
    auto page = openPage();
    chooseMaterial(*page, 0);
    {
        // The hold lasts only for this scope, so the database is free again once it ends.
        test::OtherProgramHolds other(database);
        generate(*page);
        EXPECT_EQ(snackText(*page), QStringLiteral("خطا در ساخت گزارش: ") + inUse);
        EXPECT_TRUE(snackIsRed(*page));
        EXPECT_TRUE(printer.jobs.isEmpty());
        EXPECT_TRUE(button(*page)->isEnabled());

        // A second page finds no materials to offer, and says why.
        auto second = openPage();
        // The new page's material load fails under the same hold; the wait matches on the prefix
        // of the list error.
        ASSERT_TRUE(test::waitUntil([&] { return snackText(*second).startsWith(QStringLiteral("فهرست سرم")); }));
        EXPECT_EQ(snackText(*second), QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد: ") + inUse);
        EXPECT_TRUE(snackIsRed(*second));
        EXPECT_TRUE(second->state().materials.empty());
    }
}

} // namespace qc
