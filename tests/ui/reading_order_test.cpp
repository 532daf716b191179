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
#include "features/biochemistry/panel/analyte_detail_state.h"
#include "features/hematology/hema_test_types.h"
#include "features/hematology/worksheet_tab_state.h"
#include "features/settings/settings_page.h"
#include "features/biochemistry/dialogs/violation_dialog.h"
#include "features/validation/tools/bias_te_sigma_tab.h"
#include "features/validation/tools/cell_lin_tab.h"
#include "features/validation/tools/elisa_tab.h"
#include "features/validation/tools/linearity_tab.h"
#include "features/validation/tools/regression_tab.h"
#include "features/validation/tools/repeatability_tab.h"
#include "features/validation/tools/ttest_tab.h"
#include "features/validation/tools/tool_pieces.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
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
         {"مقادیر", "تکرار", "(Assay1 Assay2 ...)"},
         true},
        {"Latin example in brackets reads as typed, brackets and dots at its own ends",
         [] { return cellCounterLabel(); },
         {"(", "Assay1", "Assay2", "...", ")"},
         false},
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

namespace {

// A tool tab with its data typed in, as a user leaves it.
std::unique_ptr<QWidget> filledTool(const char *tool)
{
    const QString which = QString::fromLatin1(tool);
    if (which == QLatin1String("repeatability")) {
        auto tab = std::make_unique<RepeatabilityTab>();
        tab->state().dataController()->setText(QStringLiteral("26 26 27 26 25 27 26 28 26 25 -3"));
        tab->state().cvController()->setText(QStringLiteral("3"));
        return tab;
    }
    if (which == QLatin1String("regression")) {
        auto tab = std::make_unique<RegressionTab>();
        tab->state().dataController()->setText(QStringLiteral("1 5\n2 1\n3 6"));
        return tab;
    }
    if (which == QLatin1String("elisa")) {
        auto tab = std::make_unique<ElisaTab>();
        tab->state().precController()->setText(QStringLiteral("1.02 1.05 0.98 1.01 1.03"));
        tab->state().cvaController()->setText(QStringLiteral("2"));
        tab->state().linController()->setText(QStringLiteral("2.0 1.03 0.52 0.24 0.09"));
        return tab;
    }
    auto tab = std::make_unique<TTestTab>();
    tab->state().dataController()->setText(QStringLiteral("100 104\n110 113\n120 125\n130 133\n140 145"));
    return tab;
}

} // namespace

// Every result tile of every tool reads from the right whatever letter its label begins with
// ("SD اختلاف", "t بحرانی", "Mean"): the label whole with its colon after it, then the value,
// whose number keeps its sign in front. Judged where the text layout puts the runs.
TEST(ReadingOrder, EveryToolTileReadsFromTheRight)
{
    test::UiFixture ui;
    int seen = 0;
    QStringList labels;
    for (const char *tool : {"repeatability", "regression", "elisa", "ttest"}) {
        std::unique_ptr<QWidget> tab = filledTool(tool);
        tab->resize(1100, 1600);
        tab->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget *tile : tab->findChildren<QWidget *>()) {
            if (!tile->objectName().startsWith(QLatin1String("kv:")))
                continue;
            ++seen;
            const QString label = tile->objectName().mid(3);
            labels << label;
            auto *name = tile->findChild<QLabel *>(QStringLiteral("label"));
            auto *value = tile->findChild<QLabel *>(QStringLiteral("value"));
            ASSERT_TRUE(name && value) << tool;
            QStringList pieces = test::readingPieces(label);
            pieces << QStringLiteral(":");
            EXPECT_TRUE(test::readsInOrder(name->text(), pieces, true, Qt::LayoutDirectionAuto, name->font()))
                << tool << " " << label.toStdString();
            const QString shown = withoutDirectionMarks(value->text());
            if (hasPersian(shown)) {
                EXPECT_TRUE(test::readsInOrder(value->text(), test::readingPieces(shown), true, Qt::LayoutDirectionAuto,
                                               value->font()))
                    << tool << " " << label.toStdString();
            } else if (shown.startsWith(QLatin1Char('-'))) {
                EXPECT_TRUE(test::readsInOrder(value->text(), {QStringLiteral("-"), shown.mid(1)}, false,
                                               Qt::LayoutDirectionAuto, value->font()))
                    << tool << " " << label.toStdString();
            }
            // The label stands at the right of its value.
            EXPECT_GE(name->geometry().left(), value->geometry().right()) << tool << " " << label.toStdString();
        }
    }
    // The tiles of the issue are among those judged.
    EXPECT_TRUE(labels.contains(QStringLiteral("SD اختلاف")));
    EXPECT_TRUE(labels.contains(QStringLiteral("t بحرانی")));
    EXPECT_TRUE(labels.contains(QStringLiteral("CI Slope")));
    EXPECT_GT(seen, 10);
}

// The headline of every tool's saved record reads from the right as the records list shows it,
// each of its parts whole: the "t" of "t بحرانی" stays with its own part.
TEST(ReadingOrder, EveryRecordHeadlineReadsFromTheRight)
{
    test::UiFixture ui;
    const std::optional<ToolReport> reports[] = {
        RepeatabilityTabState::reportFor(QStringLiteral("26 26 27 26 25 27 26 28 26 25"), QStringLiteral("3")),
        LinearityTabState::reportFor({"500", "40", "400", "2", "8", "100 155"}),
        CellLinTabState::reportFor({"0", "24", "5", "0.1 0.01 0.1\n6.1 5.9 6.0\n12.2 11.9 12.1\n18.5 18.3 18.4\n23.9 23.8 23.9"}),
        BiasTeSigmaTabState::reportFor({{"Glucose", "96.4", "92.1", "2.3", "10"}, {"ALT", "48", "40", "5", "20"}}),
        RegressionTabState::reportFor({QStringLiteral("60 58\n65 63.8\n80 79.5\n100 101.2"), QString(), QStringLiteral("2")}),
        ElisaTabState::reportFor({"1.02 1.05 0.98 1.01 1.03", "2", "2.0 1.03 0.52 0.24 0.09"}),
        TTestTabState::reportFor(QStringLiteral("100 104\n110 113\n120 125\n130 133\n140 145")),
    };
    int judged = 0;
    for (const std::optional<ToolReport> &report : reports) {
        ASSERT_TRUE(report);
        const QString stored = report->headline;
        // Stored as written, without marks.
        EXPECT_EQ(withoutDirectionMarks(stored), stored);
        const QStringList parts = stored.split(QStringLiteral(" • "));
        const QString shown = withVisibleSeparators(stored);
        EXPECT_TRUE(test::readsAsJoinedParts(shown, parts, QStringLiteral("•"))) << stored.toStdString();
        // Inside the records list's line, after the time and the author.
        const QString line = joinedParts({QStringLiteral("1403/01/22 09:05"), nameSpan(QStringLiteral("Dr. Sara")), shown});
        QStringList pieces{QStringLiteral("1403/01/22 09:05"), QStringLiteral("•"), QStringLiteral("Dr. Sara"), QStringLiteral("•")};
        pieces += test::readingPieces(parts.front());
        EXPECT_TRUE(test::readsInOrder(line, pieces, true, Qt::LayoutDirectionAuto)) << stored.toStdString();
        ++judged;
    }
    // The t-test line of the issue: "t=8.944 • t بحرانی=2.78".
    const QString t = TTestTabState::reportFor(QStringLiteral("100 104\n110 113\n120 125\n130 133\n140 145"))->headline;
    EXPECT_TRUE(test::readsInOrder(withVisibleSeparators(t), {QStringLiteral("t=8.944"), QStringLiteral("•"), QStringLiteral("t"),
                                                             QStringLiteral("بحرانی=2.78")},
                                   true, Qt::LayoutDirectionAuto));
    EXPECT_EQ(judged, int(std::size(reports)));
}

// A number inside a Persian line keeps its sign in front, also one written with an exponent:
// the value line of the result-confirm dialog.
TEST(ReadingOrder, ANumberInAPersianLineKeepsItsSignInFront)
{
    test::UiFixture ui;
    struct Case {
        double value;
        const char *number;
    };
    const Case cases[] = {{-5, "5.0"}, {-1e300, "1e+300"}, {-0.25, "0.25"}};
    for (const Case &c : cases) {
        WestgardResult result;
        result.verdict = QcVerdict::reject;
        ViolationConfirmDialog dialog(c.value, QStringLiteral("mg/dL"), result);
        QString shown;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            if (withoutDirectionMarks(l->text()).startsWith(QStringLiteral("مقدار ")))
                shown = l->text();
        ASSERT_FALSE(shown.isEmpty()) << c.number;
        const QString number = QString::fromLatin1(c.number);
        EXPECT_TRUE(test::readsInOrder(shown, {QStringLiteral("مقدار"), QStringLiteral("-") + number, QStringLiteral("mg/dL"),
                                               QStringLiteral("پیش")},
                                       true, Qt::LayoutDirectionAuto))
            << c.number;
        EXPECT_TRUE(test::readsInOrder(shown, {QStringLiteral("-"), number}, false, Qt::LayoutDirectionAuto)) << c.number;
    }
    EXPECT_TRUE(test::readsInOrder(ltrNumbers(QStringLiteral("حد -1e+300 است")), {QStringLiteral("-"), QStringLiteral("1e+300")},
                                   false, Qt::LayoutDirectionAuto));
}

// A help text or advice of the program keeps a Latin term with its percent sign whole ("CV٪"),
// as the field label beside it writes it.
TEST(ReadingOrder, ATermWithAPercentSignStaysWholeInAPersianSentence)
{
    for (const QString &text : {QStringLiteral("قبولی وقتی است که CV٪ کمتر از حد مجاز باشد."),
                                QStringLiteral("ضریب تغییرات (CV٪) هر پارامتر"), QStringLiteral("حد CV% هر پارامتر")}) {
        const QString shown = persianSentence(text);
        EXPECT_EQ(withoutDirectionMarks(shown), text);
        const QString term = text.contains(QLatin1Char('%')) ? QStringLiteral("CV%") : QStringLiteral("CV٪");
        EXPECT_TRUE(test::readsInOrder(shown, {QStringLiteral("CV"), term.right(1)}, false, Qt::LayoutDirectionAuto))
            << text.toStdString();
        EXPECT_TRUE(test::readsInOrder(shown, test::readingPieces(text).mid(0, 2), true, Qt::LayoutDirectionAuto))
            << text.toStdString();
    }
}

// A text the user typed reads by one rule wherever it is shown: right to left when it holds a
// Persian letter anywhere, whatever it begins with, left to right when it holds none.
TEST(ReadingOrder, ATypedTextReadsByOneRuleWhereverItIsShown)
{
    const auto row = [](const QString &material, const QString &analyte, const QString &verifier) {
        return sqlite::Row{{QStringLiteral("material_name"), material}, {QStringLiteral("analyte_name"), analyte},
                           {QStringLiteral("rule"), QStringLiteral("1_3s")}, {QStringLiteral("cause"), QStringLiteral("کنترل")},
                           {QStringLiteral("action"), QStringLiteral("تکرار")}, {QStringLiteral("verified_by"), verifier}};
    };
    using Case = ReadingCase;
    const Case cases[] = {
        {"Persian analyte that begins with a Latin word in the history title",
         [&] { return CapaPageState::actionTitle(row(QStringLiteral("سرم کنترل"), QStringLiteral("HDL کلسترول"), {})); },
         {"سرم", "کنترل", "-", "HDL", "کلسترول", "|", "قانون", "1:3s"},
         true},
        {"Persian material that begins with a Latin word",
         [&] { return CapaPageState::actionTitle(row(QStringLiteral("Lipid کنترل سطح ۲"), QStringLiteral("Glu"), {})); },
         {"Lipid", "کنترل", "سطح", "۲", "-", "Glu"},
         true},
        {"verifier that begins with a Latin word",
         [&] { return CapaPageState::actionDetail(row(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("Dr. رضایی"))); },
         {"تأیید:", "Dr.", "رضایی"},
         true},
        {"Latin verifier reads from the left inside the line",
         [&] { return CapaPageState::actionDetail(row(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("Dr. Sara K"))); },
         {"Dr.", "Sara", "K"},
         false},
        {"Persian name that begins with a Latin word alone in a title", [] { return userText(QStringLiteral("Lipid کنترل سطح ۲")); },
         {"Lipid", "کنترل", "سطح", "۲"},
         true},
        {"Latin name alone in a title", [] { return userText(QStringLiteral("Control Level 2")); }, {"Control", "Level", "2"}, false},
        {"quoted Persian name that begins with a Latin word in a message",
         [] { return messageText(QStringLiteral("حساب «Dr. رضایی» غیرفعال شد")); },
         {"حساب", "Dr.", "رضایی", "غیرفعال"},
         true},
    };
    for (const Case &c : cases) {
        const QString text = c.shown();
        EXPECT_TRUE(test::readsInOrder(text, c.pieces, c.rightToLeft, Qt::LayoutDirectionAuto)) << c.what;
    }
}

namespace {

// Where the typed text of an edit stands: the bounds of its ink.
QRect typedInk(QWidget *viewport)
{
    QCoreApplication::processEvents();
    return bounds(ink(viewport->grab().toImage()));
}

} // namespace

// A field lays out what is typed by the same rule while it is typed: a text with a Persian letter
// from the right and at the right also when it begins with a Latin word, one without from the
// left; a multi-line field paragraph by paragraph, the turn being part of the typing's undo step.
TEST(ReadingOrder, FieldsLayOutTypedTextByTheRuleWhileTyped)
{
    test::UiFixture ui;
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(460, 300);
    auto *field = new TextField(QStringLiteral("علت"), QString(), &window);
    field->setGeometry(0, 0, 440, 80);
    auto *area = new TextArea(&window);
    area->setGeometry(0, 100, 440, 180);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        QString typed;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {QStringLiteral("Lot reagent باز شده"), Qt::RightToLeft},
        {QStringLiteral("Dr. رضایی"), Qt::RightToLeft},
        {QStringLiteral("Recalibrated 2"), Qt::LeftToRight},
        {QStringLiteral("کالیبراسیون"), Qt::RightToLeft},
    };
    const int width = field->edit()->width();
    for (const Case &c : cases) {
        field->edit()->clear();
        field->edit()->setFocus();
        // Typed as a keyboard would put it in (QTest types ASCII only).
        field->edit()->insert(c.typed);
        EXPECT_EQ(field->edit()->text(), c.typed);
        EXPECT_EQ(field->textDirection(), c.direction) << c.typed.toStdString();
        const QRect r = typedInk(field->edit());
        if (c.direction == Qt::RightToLeft)
            EXPECT_GT(r.right(), width - 60) << c.typed.toStdString();
        else
            EXPECT_LT(r.left(), 40) << c.typed.toStdString();
    }
    // A number field stays left to right.
    auto *number = new TextField(QStringLiteral("CV"), QString(), &window);
    number->setLeftToRight(true);
    number->setText(QStringLiteral("-5"));
    EXPECT_EQ(number->textDirection(), Qt::LeftToRight);

    area->setFocus();
    QTest::keyClicks(area, QStringLiteral("Lot reagent "));
    area->insertPlainText(QStringLiteral("باز شده"));
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("Recalibrated"));
    const QTextBlock first = area->document()->firstBlock();
    EXPECT_EQ(first.blockFormat().layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(first.next().blockFormat().layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(area->toPlainText(), QStringLiteral("Lot reagent باز شده\nRecalibrated"));
    // The direction rode with the typing: undoing the last word takes it back with it.
    area->document()->undo();
    EXPECT_NE(area->toPlainText(), QStringLiteral("Lot reagent باز شده\nRecalibrated"));
    EXPECT_TRUE(area->toPlainText().startsWith(QStringLiteral("Lot reagent باز شده")));
}

// Every number field's label of every tool reads from the right when it holds a Persian letter,
// also when it begins with a Latin word, its percent sign after the word it belongs to; the
// field's number itself is written left to right. Laid out as the label is painted inside the
// right-to-left form.
TEST(ReadingOrder, EveryNumberFieldLabelReadsAsWritten)
{
    test::UiFixture ui;
    const std::pair<const char *, std::function<QWidget *()>> tools[] = {
        {"repeatability", [] { return new RepeatabilityTab; }}, {"linearity", [] { return new LinearityTab; }},
        {"cell counter", [] { return new CellLinTab; }},         {"regression", [] { return new RegressionTab; }},
        {"elisa", [] { return new ElisaTab; }},                  {"bias", [] { return new BiasTeSigmaTab; }},
    };
    QStringList labels;
    for (const auto &[tool, make] : tools) {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        QWidget *tab = make();
        tab->setParent(&window);
        window.resize(1280, 1600);
        tab->resize(1280, 1600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (TextField *field : window.findChildren<TextField *>()) {
            const QString label = withoutDirectionMarks(field->label());
            labels << label;
            const QString shown = hintText(field->shownLabel());
            if (hasPersian(label))
                EXPECT_TRUE(test::readsInOrder(shown, label.split(QLatin1Char(' '), Qt::SkipEmptyParts), true,
                                               field->layoutDirection()))
                    << tool << " " << label.toStdString();
            else
                EXPECT_TRUE(test::readsInOrder(shown, {label}, false, Qt::LayoutDirectionAuto)) << tool;
        }
    }
    // The labels that mix a Latin word or a percent sign with Persian are among those judged.
    for (const char *label : {"CV مجاز %", "بایاس مجاز%", "خطای مجاز%", "CVa مجاز%"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label;
}

namespace {

// A text as a screen shows it, with its pieces in reading order, laid out inside a right-to-left
// line (a tile, a card's row).
struct ShownCase {
    const char *what;
    QString shown;
    QStringList pieces;
    bool rightToLeft;
};

void expectEachReadsInOrder(std::initializer_list<ShownCase> cases)
{
    for (const ShownCase &c : cases) {
        EXPECT_FALSE(c.shown.isEmpty()) << c.what;
        EXPECT_TRUE(test::readsInOrder(c.shown, c.pieces, c.rightToLeft, Qt::RightToLeft)) << c.what;
    }
}

} // namespace

// A statistics tile's label with a percent sign reads with the sign after its term, as the panel
// shows it: from the right after a Persian word, at the right of a Latin one.
TEST(ReadingOrder, APercentSignFollowsItsTermInATileLabel)
{
    AnalyteQc qc;
    qc.stats.n = 20;
    qc.stats.mean = 102.0;
    qc.stats.sd = 2.0;
    qc.stats.cv = 2.0;
    LotProfile profile;
    profile.mean = 102.0;
    profile.sd = 2.0;
    profile.target = 100.0;
    qc.profile = profile;
    qc.hasProfile = true;
    const auto shownLabel = [&](std::optional<double> acceptableCv, const char *key) {
        Analyte analyte;
        analyte.tea = 10.0;
        analyte.acceptableCv = acceptableCv;
        for (const StatTile &t : AnalyteDetailState::statTiles(qc, analyte))
            if (t.key == QLatin1String(key))
                return persianSentence(t.label);
        return QString();
    };
    expectEachReadsInOrder({
        {"bias: the sign after the Persian word", shownLabel(5.0, "bias"), {"اریبی", "%"}, true},
        {"CV with a limit: the term, then the limit", shownLabel(5.0, "cv"), {"CV%", "(مجاز", "5.0)"}, true},
        {"CV with a limit: the sign after the term", shownLabel(5.0, "cv"), {"CV", "%"}, false},
        {"CV alone: the sign after the term", shownLabel(std::nullopt, "cv"), {"CV", "%"}, false},
    });
}

// The result items of every worksheet's parameter card, from real values: each reads from the
// right when it holds a Persian word and from the left when it holds none, each figure whole with
// its sign in front, laid out as the card's right-to-left row lays out its labels.
TEST(ReadingOrder, WorksheetResultItemsReadAsTheTileRule)
{
    const TBrittinTabState tBrittin(TBrittinConfig::fiveSamples(), hemaTestType::tBrittin5);
    const DuplicateCbcTabState duplicate;
    const ReplicateCbcTabState replicate;
    // The first day reads lower: the mean difference is negative.
    const ParamView tb = tBrittin.view(0, QStringLiteral("5.0 5.1 5.2 5.0 5.1"), QStringLiteral("5.6 5.8 5.7 5.9 5.6"));
    const ParamView dup = duplicate.view(0, QStringLiteral("5 6 7 5 6"), QStringLiteral("5.1 6.0 9.9 5.0 6.1"));
    const ParamView rep = replicate.view(0, QStringLiteral("-1.2 -1.3 -1.1 -1.2 -1.25"), QString());
    const auto item = [](const ParamView &v, const char *start) {
        for (const ResultItem &i : v.items)
            if (withoutDirectionMarks(i.text).startsWith(QString::fromUtf8(start)))
                return i.text;
        return QString();
    };
    expectEachReadsInOrder({
        {"t-Brittin pairs", item(tb, "n="), {"n", "=", "5"}, false},
        {"t-Brittin mean difference after its Persian word", item(tb, "میانگین"), {"میانگین", "d=-0.640"}, true},
        {"t-Brittin mean difference with its sign in front", item(tb, "میانگین"), {"d", "=", "-", "0.640"}, false},
        {"t-Brittin SD", item(tb, "SD="), {"SD", "="}, false},
        {"t-Brittin tn", item(tb, "tn="), {"tn", "="}, false},
        {"duplicate SD", item(dup, "SD="), {"SD", "="}, false},
        {"duplicate 2SD", item(dup, "2SD="), {"2SD", "="}, false},
        {"duplicate flagged samples", item(dup, "1 "), {"1", "نمونه", "خارج", "از", "حد"}, true},
        {"replicate mean after its Persian word", item(rep, "میانگین"), {"میانگین", "=", "-1.21"}, true},
        {"replicate mean with its sign in front", item(rep, "میانگین"), {"-", "1.21"}, false},
        {"replicate CV with its sign after the figure", item(rep, "CV="), {"CV", "=", "٪"}, false},
    });
}

// A label with a Latin term and its percent sign reads as it was written, whichever shared piece
// shows it (a tile, a caption, a column heading, a section's title): the sign at the right of its
// term, also where the label is Latin alone ("TE%", "Lab CV%") or Persian around the term
// ("CV% (مجاز 5.0)"); judged in a right-to-left line, which is stricter than a Latin-only label needs.
TEST(ReadingOrder, ALabelWithAPercentTermReadsAsWritten)
{
    test::UiFixture ui;
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    struct Case {
        QString label;
        QStringList inOrder; // from the right
    };
    const Case cases[] = {
        {QStringLiteral("CV%"), {}},
        {QStringLiteral("TE%"), {}},
        {QStringLiteral("Bias%"), {}},
        {QStringLiteral("CVa%"), {}},
        {QStringLiteral("Lab CV%"), {}},
        {QStringLiteral("CV% (مجاز 5.0)"), {QStringLiteral("CV%"), QStringLiteral("(مجاز"), QStringLiteral("5.0)")}},
        {QStringLiteral("روند میانگین CV٪ ماهانه"), {QStringLiteral("میانگین"), QStringLiteral("CV٪"), QStringLiteral("ماهانه")}},
    };
    const QRegularExpression term(QStringLiteral("[A-Za-z][A-Za-z0-9]*([%\u066A])"));
    for (const Case &c : cases) {
        QList<QLabel *> shown{styledLabel(c.label, TextStyle::bodySmall, &window),
                              plainTextLabel(c.label, TextStyle::bodySmall, &window),
                              plainTextLabel(c.label, TextStyle::bodySmall, &window, true)};
        for (QLabel *cell : tr({QStringLiteral("#"), c.label}, true, std::nullopt, &window)->findChildren<QLabel *>())
            if (withoutDirectionMarks(cell->text()) == c.label)
                shown << cell;
        ASSERT_EQ(shown.size(), 4) << c.label.toStdString();
        for (QLabel *label : shown) {
            const QString text = label->text();
            const QString what = c.label + QStringLiteral(" in ") + QString::fromLatin1(label->metaObject()->className());
            EXPECT_EQ(withoutDirectionMarks(text), c.label) << what.toStdString();
            const QRegularExpressionMatch m = term.match(c.label);
            ASSERT_TRUE(m.hasMatch());
            const QString word = m.captured().chopped(1);
            EXPECT_TRUE(test::readsInOrder(text, {word, m.captured(1)}, false, label->layoutDirection(), label->font()))
                << what.toStdString();
            if (!c.inOrder.isEmpty()) {
                EXPECT_TRUE(test::readsInOrder(text, c.inOrder, true, label->layoutDirection(), label->font())) << what.toStdString();
            }
            // Shown twice through the rules, it keeps one isolate per term.
            EXPECT_EQ(labelText(text), text) << what.toStdString();
        }
        // A tool tile's label, its colon after it.
        const QString tile = tileLabelText(c.label);
        const QRegularExpressionMatch m = term.match(c.label);
        EXPECT_TRUE(test::readsInOrder(tile, {m.captured().chopped(1), m.captured(1)}, false, Qt::RightToLeft))
            << c.label.toStdString();
    }
}
