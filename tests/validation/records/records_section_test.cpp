// The save-and-print card and the saved-records card as the user sees them.
#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "core/widgets/form_dialog.h"
#include "support/biochem_fixture.h"
#include "support/geometry_checks.h"
#include "support/reading_order.h"
#include "validation/records/records_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace qc;
using namespace qc::test;

namespace {

// Each test builds TestTool widgets over the records fixture's database. SetUp fixes the process
// time zone so that record times, stored as milliseconds, render as the same local clock text in
// the expected strings. TearDown unsets it so later tests see the default zone again.
class RecordsSectionTest : public ::testing::Test, public RecordsFixture {
protected:
    void SetUp() override
    {
        // tzset is needed after changing TZ because the C library reads the zone once and caches
        // it. Without the call, local-time conversions in this process would keep using the old
        // zone.
        qputenv("TZ", "Asia/Tehran");
        tzset();
    }
    void TearDown() override
    {
        // The unset value also needs tzset before local-time conversions see it.
        qunsetenv("TZ");
        tzset();
    }
};

} // namespace

// A saved record's line reads in the order it was written: a Persian headline from the right
// after the author, a Latin one as a whole from the left.
TEST_F(RecordsSectionTest, DetailLineReadsInTheOrderItWasWritten)
{
    // pieces lists fragments of the line in the order a reader meets them: from the right for
    // Persian runs, from the left for Latin runs.
    struct Case {
        const char *what;
        QString summary, author;
        QStringList pieces;
    };
    const Case cases[] = {
        {"Persian headline", R"({"headline":"4 تست • 2 قابل قبول","accepted":true})", "Sara",
         {"فروردین", "Sara", "•", "4", "تست", "•", "2", "قابل", "قبول"}},
        {"Latin headline", R"({"headline":"r=0.9997 • Slope=1.006","accepted":true})", "مدیر سیستم",
         {"فروردین", "مدیر", "سیستم", "r=0.9997", "•", "Slope=1.006"}},
        {"Latin author and Persian headline", R"j({"headline":"خطی در کل بازه (تا 400)","accepted":true})j", "Dr. Sara K",
         {"Dr. Sara K", "خطی", "بازه", "(تا", "400)"}},
    };
    // Each case stores one row, builds a fresh tool whose refresh sees only that row, then empties
    // the table. This way the next case's front line is its own record.
    for (const Case &c : cases) {
        // The arguments are title, payload, summary, author and time, as in the other storeRaw
        // calls in this file.
        storeRaw("T", R"({"value":"1"})", c.summary, c.author, kNowruz0905);
        TestTool tool;
        runSync(tool.state->refreshRecords());
        // This guards the front() call below against an empty list, for example if the refresh
        // produced no line.
        ASSERT_FALSE(tool.section->lines().isEmpty()) << c.what;
        // The whole line (the shown one may be cut to its width).
        const QString shown = tool.section->lines().front()->findChild<QLabel *>("recordDetail")->toolTip();
        EXPECT_TRUE(readsInOrder(shown, c.pieces, true, Qt::LayoutDirectionAuto)) << c.what;
        // The delete runs through the database worker, and runSync waits for it to finish before
        // the next case stores its row.
        runSync(db().run([](sqlite::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM validation_records")); }));
    }
}

// Four rows share one time. The test checks several rules on the shown line. The title is trimmed
// (" Glucose " shows as "Glucose"), and a null or whitespace title shows the untitled text. The
// detail joins time, author and headline with figure spaces (U+2007), and drops a null or blank
// author. A badge appears only for accepted true or false, and unreadable summary JSON gives
// neither headline nor badge.
TEST_F(RecordsSectionTest, EachLineShowsTitleDetailsAndVerdict)
{
    struct Case {
        const char *what;
        QVariant title, summary, author;
        QString shownTitle, detail;
        std::optional<QString> badge;
        QColor badgeColor;
    };
    const Case cases[] = {
        {"accepted", " Glucose ", R"({"headline":"r=0.9997 • Slope=1.006","accepted":true})", "مدیر سیستم", "Glucose",
         "1 فروردین 1403 - 09:05\u2007•\u2007مدیر سیستم\u2007•\u2007r=0.9997\u2007•\u2007Slope=1.006", QString("قابل قبول"), colors::success},
        {"rejected, no author", "B", R"({"headline":"n=20","accepted":false})", QVariant(), "B",
         "1 فروردین 1403 - 09:05\u2007•\u2007n=20", QString("خارج از حد"), colors::error},
        {"no verdict, blank author", QVariant(), R"({"headline":"n=3","accepted":null})", "  ", "(بدون عنوان)",
         "1 فروردین 1403 - 09:05\u2007•\u2007n=3", std::nullopt, {}},
        {"unreadable summary", "   ", "{broken", "Ali", "(بدون عنوان)", "1 فروردین 1403 - 09:05\u2007•\u2007Ali", std::nullopt, {}},
    };
    for (const Case &c : cases)
        storeRaw(c.title, R"({"value":"1"})", c.summary, c.author, kNowruz0905);
    TestTool tool;
    runSync(tool.state->refreshRecords());
    const QList<RecordLine *> lines = tool.section->lines();
    ASSERT_EQ(lines.size(), 4);
    // Equal times: the later row lists first.
    for (int i = 0; i < 4; ++i) {
        // 3 - i reverses the case order, because rows with equal times list the later insert
        // first. So lines[0] is the "unreadable summary" case and lines[3] is "accepted".
        const Case &c = cases[3 - i];
        EXPECT_EQ(lines[i]->titleText(), c.shownTitle) << c.what;
        EXPECT_EQ(lines[i]->detailText(), c.detail) << c.what;
        EXPECT_FALSE(lines[i]->isHighlighted()) << c.what;
        EXPECT_EQ(lines[i]->badge() != nullptr, c.badge.has_value()) << c.what;
        if (c.badge && lines[i]->badge()) {
            EXPECT_EQ(lines[i]->badge()->label(), *c.badge) << c.what;
            EXPECT_EQ(lines[i]->badge()->color(), c.badgeColor) << c.what;
        }
        // Every line carries the same three button tooltips, whatever its record holds.
        EXPECT_EQ(lines[i]->loadButton()->toolTip(), "بارگذاری برای مشاهده/ویرایش");
        EXPECT_EQ(lines[i]->printButton()->toolTip(), "چاپ");
        EXPECT_EQ(lines[i]->deleteButton()->toolTip(), "حذف");
    }

    // The edit button loads its line, which is then highlighted.
    QTest::mouseClick(lines[1]->loadButton(), Qt::LeftButton);
    // The load may rebuild the lines, so the test polls until four lines are back and lines[1] is
    // highlighted. lines[1] is the "no verdict, blank author" case, whose title is null.
    ASSERT_TRUE(waitUntil([&] { return tool.section->lines().size() == 4 && tool.section->lines()[1]->isHighlighted(); }));
    // Only the loaded line is highlighted; the newer line above it is not.
    EXPECT_FALSE(tool.section->lines()[0]->isHighlighted());
    // The loaded record's title was null, so the title field is left empty rather than showing the
    // untitled text.
    EXPECT_EQ(tool.state->titleText(), "");
}

// The default TestTool puts the state's title TextField inside the save card. TestTool(false)
// models a tab that places the field among its own inputs instead.
TEST_F(RecordsSectionTest, TheSaveCardFollowsTheModeAndTheTitleFieldIsTheTabsChoice)
{
    TestTool tool;
    runSync(tool.state->refreshRecords());
    EXPECT_EQ(tool.section->emptyText()->text(), "سابقه‌ای ثبت نشده.");
    EXPECT_EQ(tool.section->saveButton()->text(), "ذخیره");
    EXPECT_EQ(tool.section->printButton()->text(), "چاپ / PDF");
    // No record is loaded yet, so the new button and the editing badge are hidden.
    // isVisibleTo(&tool) judges visibility relative to the tool, which works even though the tool
    // is never shown.
    EXPECT_FALSE(tool.section->newButton()->isVisibleTo(&tool));
    EXPECT_FALSE(tool.section->editingBadge()->isVisibleTo(&tool));
    EXPECT_EQ(tool.section->editingBadge()->label(), "در حال ویرایش سابقه‌ی ذخیره‌شده");
    EXPECT_EQ(tool.section->editingBadge()->color(), colors::info);
    TextField *title = tool.state->titleController();
    EXPECT_TRUE(tool.section->saveCard()->isAncestorOf(title));
    EXPECT_EQ(title->label(), "عنوان (نام تست، دستگاه یا روش)");
    // The hint shows while the field has focus; unfocused and empty, the label rests there.
    EXPECT_EQ(title->edit()->placeholderText(), "");
    // A synthetic FocusIn is sent straight to the line edit. This triggers the placeholder switch
    // without needing real window focus.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(title->edit(), &in);
    EXPECT_EQ(title->edit()->placeholderText(), "مثلاً: Glucose — مقایسه‌ی دستگاه A و B");

    // A tab that shows the title among its own fields: the card has none.
    TestTool own(false);
    EXPECT_FALSE(own.section->saveCard()->isAncestorOf(own.state->titleController()));
}

// useRealConfirm routes the delete question through the program's FormDialog instead of a scripted
// answer. The first pass answers cancel and the second confirms.
TEST_F(RecordsSectionTest, TheDeleteButtonAsksInTheProgramsDialog)
{
    services.useRealConfirm();
    // The record has a null title, so the expected question names the tool instead of a title.
    storeRaw(QVariant(), R"({"value":"1"})", QVariant(), QVariant(), kNowruz0905);
    TestTool tool;
    tool.show();
    runSync(tool.state->refreshRecords());
    for (const char *answer : {"انصراف", "حذف"}) {
        // On the second pass this checks that the cancelled first question left the single line in
        // place.
        ASSERT_EQ(tool.section->lines().size(), 1);
        QTest::mouseClick(tool.section->lines()[0]->deleteButton(), Qt::LeftButton);
        QPointer<FormDialog> dialog = openDialog<FormDialog>(&tool, "confirmDialog");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->titleLabel()->text(), "حذف سابقه");
        // withoutDirectionMarks removes direction marks from the text, so only the visible words
        // are compared.
        EXPECT_EQ(withoutDirectionMarks(dialog->findChild<QLabel *>("confirmText")->text()), "سابقه‌ی «خطی‌بودن (Linearity) — بیوشیمی» حذف شود؟");
        EXPECT_EQ(dialog->cancelButton()->text(), "انصراف");
        // answer holds UTF-8 bytes, so it is converted to QString before it is matched against the
        // button texts.
        ASSERT_TRUE(pressButton(dialog, QString::fromUtf8(answer)));
        // dialog is a QPointer, which becomes null once the dialog is deleted. Either deletion or
        // hiding counts as the dialog being closed.
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    }
    // The confirmed delete runs on the database worker, so the test polls until the table is
    // empty.
    ASSERT_TRUE(waitUntil([&] { return rows().empty() && tool.section->emptyText(); }));
}

// A saved record's title stands beside the line's icon, at the right, whatever it is written in:
// a Latin title reads from the left but is not left at the far end of a wide line.
TEST_F(RecordsSectionTest, ATitleStandsBesideItsIconWhateverItsDirection)
{
    // The three titles cover all Latin, mixed starting with a Latin word, and all Persian.
    const QString titles[] = {QStringLiteral("Glucose 2"), QStringLiteral("HDL کلسترول"), QStringLiteral("کنترل سرم")};
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        storeRaw(title, R"({"value":"1"})", R"({"headline":"v=1","accepted":true})", "Sara", kNowruz0905);
        TestTool tool;
        // The window is made wide so that a left-aligned Latin title would end far from the right
        // edge and fail the checks below.
        tool.resize(900, 400);
        tool.show();
        runSync(tool.state->refreshRecords());
        ASSERT_FALSE(tool.section->lines().isEmpty());
        // Pending layout requests and events are flushed first, so the labels have their final
        // widths before they are painted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        for (const char *name : {"recordTitle", "recordDetail"}) {
            auto *label = tool.section->lines().front()->findChild<QLabel *>(name);
            ASSERT_TRUE(label);
            // The loop scans every pixel for nonzero alpha to find the leftmost and rightmost
            // inked columns. Starting left at the width and right at -1 means a blank image leaves
            // right at -1, which the next assertion catches.
            const QImage painted = paintedAlone(label);
            int left = painted.width(), right = -1;
            for (int x = 0; x < painted.width(); ++x)
                for (int y = 0; y < painted.height(); ++y)
                    if (qAlpha(painted.pixel(x, y)) > 0) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(right, 0) << name;
            // Its ink ends near the label's right edge, the side of the icon, and leaves the rest free.
            EXPECT_GE(right, label->width() - 12) << name << " ink " << left << ".." << right << " of " << label->width();
            EXPECT_GT(left, label->width() / 2) << name;
        }
        // The table is emptied so the next title's tool lists only its own row.
        runSync(db().run([](sqlite::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM validation_records")); }));
    }
}
