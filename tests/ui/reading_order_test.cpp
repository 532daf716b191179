// The composed texts of the screens read in the order they were written: judged by where Qt's
// text layout puts their pieces.

#include "support/reading_order.h"
#include "support/ui_fixture.h"

#include "core/utils/text.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/field_block.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/text_area.h"
#include "core/widgets/text_field.h"
#include "features/capa/capa_page_state.h"
#include "features/controls/entry.h"
#include "features/hematology/worksheet_tab_state.h"
#include "features/settings/settings_page.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "features/validation/tools/tool_pieces.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qc;

namespace {

// The message label under a field, as the field shows it.
QString fieldMessage(const QString &message)
{
    TextField field(QStringLiteral("WBC"));
    field.setError(message);
    for (QLabel *l : field.findChildren<QLabel *>())
        if (l->property("role").toString() == QLatin1String("error"))
            return l->text();
    return QString();
}

QString dataFieldMessage(const QString &message)
{
    DataField field(QStringLiteral("هر خط: X و Y"), QStringLiteral("60 58"), 3);
    field.setError(message);
    return field.findChild<QLabel *>(QStringLiteral("error"))->text();
}

// The label above the cell counter's data field, as the tab shows it.
QString cellCounterLabel()
{
    test::UiFixture ui;
    CellLinTab tab;
    return tab.findChild<QWidget *>(QStringLiteral("dataField"))->findChild<QLabel *>(QStringLiteral("label"))->text();
}

QString tileValue(const QString &label, const QString &value)
{
    std::unique_ptr<QWidget> tile(kv(label, value));
    return tile->findChild<QLabel *>(QStringLiteral("value"))->text();
}

QString capaDetail(const QString &cause, const QString &action)
{
    return CapaPageState::actionDetail(
        sqlite::Row{{QStringLiteral("cause"), cause}, {QStringLiteral("action"), action}});
}

QString entryAction(const QString &action)
{
    Entry e;
    e.correctiveAction = action;
    return e.correctiveActionLine();
}

// A text as a screen shows it, and its pieces in the order they are read.
struct ReadingCase {
    const char *what;
    std::function<QString()> shown;
    QStringList pieces; // in reading order
    bool rightToLeft;
};

} // namespace

// Labels and text documents take a paragraph's direction from its own first strong letter (not
// from the widget), so every case is laid out that way.
TEST(ReadingOrder, ComposedLinesReadInTheOrderTheyWereWritten)
{
    using Case = ReadingCase;
    const Case cases[] = {
        {"message for an unreadable Latin piece",
         [] { return fieldMessage(WorksheetTabState::notANumberText(QStringLiteral("x"))); },
         {"«", "x", "»", "عدد", "نیست؛", "بنویسید", "."},
         true},
        {"message for a piece of a letter and a sign",
         [] { return fieldMessage(WorksheetTabState::notANumberText(QStringLiteral("x-1"))); },
         {"«", "x-1", "»", "عدد", "."},
         true},
        {"field message that begins with a Latin word",
         [] { return fieldMessage(QStringLiteral("CV مجاز باید عددی بزرگ‌تر از صفر باشد")); },
         {"CV", "مجاز", "باید", "باشد"},
         true},
        {"data field message that begins with a Latin word",
         [] { return dataFieldMessage(QStringLiteral("X باید عدد باشد\nY باید عدد باشد")); },
         {"X", "باید", "عدد", "باشد"},
         true},
        {"cause typed as Persian starting with a Latin word",
         [] { return capaDetail(QStringLiteral("Lot reagent باز شده قدیمی بود"), QStringLiteral("تعویض")); },
         {"علت:", "Lot reagent", "باز", "شده", "قدیمی", "بود", "—", "اقدام:", "تعویض"},
         true},
        {"cause that begins with a rule",
         [] { return capaDetail(QStringLiteral("1:3s — خطای تصادفی"), QStringLiteral("Recalibrated")); },
         {"علت:", "1:3s", "—", "خطای", "تصادفی", "—", "اقدام:", "Recalibrated"},
         true},
        {"Latin action with a number at its end inside a Persian line",
         [] { return capaDetail(QStringLiteral("کنترل"), QStringLiteral("Run repeated 2")); },
         {"علت:", "کنترل", "—", "اقدام:", "Run repeated 2"},
         true},
        {"stored corrective action of a result",
         [] { return entryAction(QStringLiteral("Lot reagent باز شده قدیمی بود")); },
         {"اقدام", "اصلاحی:", "Lot reagent", "باز", "شده", "بود"},
         true},
        {"Latin example in brackets at the end of a label",
         [] { return cellCounterLabel(); },
         {"مقادیر", "تکرار", "(", "Assay1 Assay2 ...", ")"},
         true},
        {"range in a tile with a Latin label",
         [] { return tileValue(QStringLiteral("CI Slope"), QStringLiteral("0.954 تا 1.054")); },
         {"0.954", "تا", "1.054"},
         true},
        {"range with a negative end in a tile with a Latin label",
         [] { return tileValue(QStringLiteral("CI Slope"), bidiNum(-32.5) + QStringLiteral(" تا ") + bidiNum(1.25)); },
         {"-32.500", "تا", "1.250"},
         true},
        {"range in a tile with a Persian label",
         [] { return tileValue(QStringLiteral("بازه‌ی اطمینان شیب"), QStringLiteral("0.954 تا 1.054")); },
         {"0.954", "تا", "1.054"},
         true},
        {"Persian headline of counts inside a Persian line",
         [] { return rtlLine(QStringLiteral("Sara • ") + userSentence(QStringLiteral("4 تست • 2 قابل قبول"))); },
         {"Sara", "•", "4", "تست", "•", "2", "قابل", "قبول"},
         true},
        {"Latin headline inside a Persian line",
         [] { return rtlLine(QStringLiteral("سارا • ") + userSentence(QStringLiteral("r=0.9990 • Slope=1.020"))); },
         {"سارا", "•", "r=0.9990 • Slope=1.020"},
         true},
    };
    for (const Case &c : cases) {
        const QString text = c.shown();
        QStringList pieces;
        for (const QString &p : c.pieces)
            pieces << p;
        EXPECT_TRUE(test::readsInOrder(text, pieces, c.rightToLeft, Qt::LayoutDirectionAuto)) << c.what;
    }
}

// The Latin piece of a Latin line reads left to right within the Persian headline, and a Latin
// headline as a whole: a line of such a sentence never takes the Persian direction.
TEST(ReadingOrder, UserSentenceTakesPersianDirectionOnlyWithAPersianLetter)
{
    struct Case {
        QString sentence;
        bool rightToLeft;
    };
    const Case cases[] = {
        {QStringLiteral("Lot reagent باز شده"), true},
        {QStringLiteral("1:3s — خطای تصادفی"), true},
        {QStringLiteral("Repeated run"), false},
        {QStringLiteral("12 / 40"), false},
        {QStringLiteral("تکرار شد"), true},
    };
    for (const Case &c : cases) {
        const QString marked = userSentence(c.sentence);
        EXPECT_EQ(withoutDirectionMarks(marked), c.sentence);
        // Alone on a line the sentence takes its own direction, whatever the line's direction.
        for (Qt::LayoutDirection d : {Qt::LeftToRight, Qt::RightToLeft}) {
            const QString line = QStringLiteral("\u200F") + marked;
            QTextLayout layout(line);
            QTextOption option;
            option.setTextDirection(d);
            layout.setTextOption(option);
            layout.beginLayout();
            layout.createLine().setLineWidth(10000);
            layout.endLayout();
            const QString first = c.sentence.section(QLatin1Char(' '), 0, 0);
            const QString last = c.sentence.section(QLatin1Char(' '), -1);
            const auto ext = test::pieceExtents(line, {first, last}, d, QFont());
            EXPECT_EQ(ext[0].first > ext[1].first, c.rightToLeft) << c.sentence.toStdString() << " dir " << int(d);
        }
    }
}

namespace {

// The ink of a grabbed picture: the pixels that differ from its corner.
QList<QPoint> ink(const QImage &image)
{
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
    QList<QPoint> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background) - 60 || qGray(image.pixel(x, y)) > qGray(background) + 60)
                out << QPoint(x, y);
    return out;
}

QRect bounds(const QList<QPoint> &points)
{
    QRect r;
    for (const QPoint &p : points)
        r |= QRect(p, QSize(1, 1));
    return r;
}

// The hint and the typed text show the same glyphs at the same places: reversed numbers ("40 0")
// or a line at the other side would put other ink there. Gives the hint's bounds.
QRect expectSameInk(const QImage &withHint, const QImage &typed, const QString &hint)
{
    const QList<QPoint> a = ink(withHint), b = ink(typed);
    EXPECT_FALSE(a.isEmpty()) << hint.toStdString();
    EXPECT_FALSE(b.isEmpty()) << hint.toStdString();
    if (a.isEmpty() || b.isEmpty())
        return QRect();
    const QRect ra = bounds(a), rb = bounds(b);
    EXPECT_LE(std::abs(ra.left() - rb.left()), 2) << hint.toStdString();
    EXPECT_LE(std::abs(ra.top() - rb.top()), 2) << hint.toStdString();
    EXPECT_LE(std::abs(ra.right() - rb.right()), 2) << hint.toStdString();
    const QSet<QPoint> typedInk(b.cbegin(), b.cend());
    int shared = 0;
    for (const QPoint &p : a)
        shared += typedInk.contains(p) ? 1 : 0;
    EXPECT_GT(shared, int(a.size() * 0.8)) << hint.toStdString();
    return ra;
}

} // namespace

// A hint of a left-to-right data field stands where the typed text will stand and reads as it
// will: the empty field with the hint and the field holding that text show the same glyphs at
// the same places.
TEST(ReadingOrder, DataFieldHintStandsWhereTheTypedTextWill)
{
    test::UiFixture ui;
    for (const QString &hint : {QStringLiteral("0 40\n50 97\n100 155 ..."), QStringLiteral("60 58\n65 63.8 ...")}) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(420, 260);
        auto *field = new DataField(QStringLiteral("هر خط: X و Y"), hint, 4, &window);
        field->resize(400, 240);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QPlainTextEdit *edit = field->edit();
        EXPECT_EQ(field->hint(), hint);
        const QImage withHint = edit->viewport()->grab().toImage();
        edit->setPlainText(hint);
        QCoreApplication::processEvents();
        const QImage typed = edit->viewport()->grab().toImage();
        expectSameInk(withHint, typed, hint);
    }
}

namespace {

// The hint a line edit of the program shows; Qt lays it out by its first strong letter.
QString lineEditHint(const QString &hint, FieldBlock::Direction direction)
{
    FieldBlock block(QStringLiteral("برچسب"), direction);
    block.setHint(hint);
    return block.field()->placeholderText();
}

QString labNameHint()
{
    LabNameCard card;
    return card.field()->placeholderText();
}

// One line of a multi-line field's hint as the field lays it out, each line by its own first
// strong letter.
QString areaHintLine(const QString &hint, int line)
{
    return hintText(hint).split(QLatin1Char('\n')).value(line);
}

} // namespace

// Every hint of a field reads from the right when it holds a Persian letter, also when it begins
// with a Latin word, and from the left when it holds none.
TEST(ReadingOrder, FieldHintsReadInTheOrderTheyWereWritten)
{
    test::UiFixture ui;
    const QString analytes = QStringLiteral("قالب: نام،CV مجاز\nمثال:\nGlu,2.5\nBUN,3");
    using Case = ReadingCase;
    const Case cases[] = {
        {"number field's Persian hint that begins with a Latin word",
         [] { return lineEditHint(QStringLiteral("TEa مجاز تست (٪)"), FieldBlock::Direction::leftToRight); },
         {"TEa", "مجاز", "تست", "(٪)"},
         true},
        {"Persian hint that begins with a Latin word in a Persian field",
         [] { return lineEditHint(QStringLiteral("CV مجاز ۵ درصد"), FieldBlock::Direction::page); },
         {"CV", "مجاز", "۵", "درصد"},
         true},
        {"Persian hint with Latin words inside",
         [] { return lineEditHint(QStringLiteral("مثلاً: Glucose — مقایسه‌ی دستگاه A و B"), FieldBlock::Direction::page); },
         {"مثلاً:", "Glucose", "—", "مقایسه‌ی", "دستگاه", "A", "و", "B"},
         true},
        {"Latin hint in a Persian field",
         [] { return lineEditHint(QStringLiteral("Glucose 2"), FieldBlock::Direction::page); },
         {"Glucose", "2"},
         false},
        {"Latin hint that begins with a number",
         [] { return lineEditHint(QStringLiteral("2 Sara"), FieldBlock::Direction::page); },
         {"2", "Sara"},
         false},
        {"lab name hint of the settings", [] { return labNameHint(); }, {"مثلاً:", "آزمایشگاه", "تشخیص", "طبی", "..."}, true},
        {"multi-line hint's Persian line with a Latin word", [&] { return areaHintLine(analytes, 0); },
         {"قالب:", "نام", "،", "CV", "مجاز"},
         true},
        {"multi-line hint's Latin line", [&] { return areaHintLine(analytes, 2); }, {"Glu", ",", "2.5"}, false},
        {"multi-line hint's line that begins with a Latin word",
         [] { return areaHintLine(QStringLiteral("کنترل\nLot reagent باز شده (۲)"), 1); },
         {"Lot reagent", "باز", "شده", "(۲)"},
         true},
    };
    for (const Case &c : cases) {
        const QString text = c.shown();
        EXPECT_TRUE(test::readsInOrder(text, c.pieces, c.rightToLeft, Qt::LayoutDirectionAuto)) << c.what;
    }
}

// A multi-line field's hint stands where the same text typed would stand: a Persian line at the
// right, a Latin one at the left, and the hint's glyphs where the typed text's are.
TEST(ReadingOrder, MultiLineHintStandsWhereTheTypedTextWill)
{
    test::UiFixture ui;
    for (const QString &hint : {QStringLiteral("قالب: نام،CV مجاز\nمثال:\nGlu,2.5\nBUN,3"),
                                QStringLiteral("CV مجاز (٪)\nRecalibrated 2")}) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(420, 260);
        auto *area = new TextArea(&window);
        area->setGeometry(0, 0, 400, 240);
        area->setHint(hint);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(area->hint(), hint);
        const QImage withHint = area->viewport()->grab().toImage();
        area->setPlainText(hintText(hint));
        QCoreApplication::processEvents();
        const QImage typed = area->viewport()->grab().toImage();
        const QRect ra = expectSameInk(withHint, typed, hint);
        // The Latin last line stands at the left, as typed.
        EXPECT_LT(ra.left(), 40) << hint.toStdString();
        EXPECT_GT(ra.right(), 300) << hint.toStdString();
    }
}

// A multi-line text stands paragraph by paragraph at the side its own direction reads from, in a
// label and in the rows that paint it.
TEST(ReadingOrder, ParagraphsStandAtTheSideTheyReadFrom)
{
    test::UiFixture ui;
    const QString text = entryAction(QStringLiteral("کالیبراسیون مجدد\nRecalibrated the analyser\nLot reagent باز شده"));
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(520, 200);
    auto *label = new ParagraphLabel(text, &window);
    label->setGeometry(0, 0, 500, label->heightForWidth(500));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = label->grab().toImage();
    const int lineHeight = label->fontMetrics().lineSpacing();
    ASSERT_GE(label->height(), 3 * lineHeight - 2);
    QList<QRect> lines;
    for (int i = 0; i < 3; ++i) {
        QList<QPoint> points;
        for (const QPoint &p : ink(image))
            if (p.y() >= i * label->height() / 3 && p.y() < (i + 1) * label->height() / 3)
                points << p;
        lines << bounds(points);
    }
    EXPECT_GT(lines[0].right(), 480) << "Persian first line at the right";
    EXPECT_LT(lines[1].left(), 20) << "Latin line at the left";
    EXPECT_GT(lines[1].right(), 0);
    EXPECT_LT(lines[1].right(), 400);
    EXPECT_GT(lines[2].right(), 480) << "Persian line that begins with a Latin word at the right";
    EXPECT_GT(lines[2].left(), 100);
    // The painted rows take the same height for the same text.
    EXPECT_EQ(paragraphsHeight(text, label->font(), 500), label->heightForWidth(500));
}

namespace {

// The message a snack bar shows over a window.
QString snackShown(QWidget *window, const QString &message)
{
    SnackBar *bar = SnackBar::show(window, message);
    EXPECT_EQ(bar->message(), message);
    return bar->findChild<QLabel *>()->text();
}

// The question a confirm dialog shows, read while it is open, then answered.
QString confirmShown(QWidget *window, const QString &question)
{
    startDetached([](QWidget *w, QString q) -> QCoro::Task<> {
        QCoro::Task<std::optional<bool>> asking = confirmDialog(w, QStringLiteral("حذف"), q, QStringLiteral("حذف"), true);
        co_await std::move(asking);
    }(window, question));
    QPointer<FormDialog> dialog;
    test::waitUntil([&] {
        dialog = window->findChild<FormDialog *>(QStringLiteral("confirmDialog"));
        return dialog && dialog->isVisible();
    });
    if (!dialog)
        return QString();
    const QString shown = dialog->findChild<QLabel *>(QStringLiteral("confirmText"))->text();
    dialog->reject();
    test::waitUntil([&] { return !dialog || !dialog->isVisible(); });
    return shown;
}

} // namespace

// A name inside «…» in a snack bar or a question stays whole in its place: a Latin name, one that
// starts with a digit or ends with one, or a Persian one, neither turns the line nor breaks apart.
TEST(ReadingOrder, QuotedNamesOfMessagesStayInTheirPlace)
{
    test::UiFixture ui;
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        QString before, name, after;
    };
    const Case cases[] = {
        {QStringLiteral("حساب «"), QStringLiteral("Sara Ahmadi"), QStringLiteral("» غیرفعال شد")},
        {QStringLiteral("لات «"), QStringLiteral("2024-7B"), QStringLiteral("» آرشیو شد")},
        {QStringLiteral("لات «"), QStringLiteral("Lot 12"), QStringLiteral("» از آرشیو خارج شد — وضعیت: فعال")},
        {QStringLiteral("«"), QStringLiteral("Glucose HK"), QStringLiteral("» بالای فهرست سنجاق شد")},
        {QStringLiteral("«"), QStringLiteral("3 Level"), QStringLiteral("» بالای فهرست سنجاق شد")},
        {QStringLiteral("حساب «"), QStringLiteral("سارا احمدی"), QStringLiteral("» فعال شد")},
        {QStringLiteral("حساب «"), QStringLiteral("2 Sara"), QStringLiteral("» فعال شد")},
        {QStringLiteral("رمز عبور «"), QStringLiteral("sara.a"), QStringLiteral("» تغییر کرد")},
    };
    const auto words = [](const QString &s) {
        QStringList out;
        for (const QString &w : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out << w;
        return out;
    };
    for (const Case &c : cases) {
        const QString composed = c.before + c.name + c.after;
        // The name as one piece, read in its own direction inside the right-to-left line.
        QStringList pieces = words(c.before);
        pieces << c.name;
        pieces += words(c.after);
        for (const QString &shown : {snackShown(&window, composed), confirmShown(&window, composed)}) {
            EXPECT_EQ(withoutDirectionMarks(shown), composed);
            EXPECT_TRUE(test::readsInOrder(shown, pieces, true, Qt::LayoutDirectionAuto)) << composed.toStdString();
            const QStringList inside = words(c.name);
            EXPECT_TRUE(test::readsInOrder(shown, inside, hasPersian(c.name), Qt::LayoutDirectionAuto))
                << composed.toStdString();
        }
    }
    // A name already isolated where the text was composed is not wrapped twice.
    const QString marked = QStringLiteral("«") + nameSpan(QStringLiteral("x")) + QStringLiteral("» عدد نیست");
    EXPECT_EQ(messageText(marked), rtlLine(marked));
}
