#include "core/utils/numbers.h"
#include "features/validation/tools/tool_pieces.h"

#include "core/widgets/cell_label.h"
#include "support/ui_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qc;

TEST(ToolNumbers, ListsAndLineListsReadTheSameNumbersWhateverTheSeparator)
{
    struct Case {
        QString text;
        QList<double> values;
        int unreadable;
    };
    const Case cases[] = {
        {"26\n27\n25", {26, 27, 25}, 0},                   // a pasted spreadsheet column
        {"26\t27\t25", {26, 27, 25}, 0},                   // a pasted row
        {"26\r\n27\r25", {26, 27, 25}, 0},
        {QStringLiteral("26،27 ، 25"), {26, 27, 25}, 0},
        {"26, 27,25", {26, 27, 25}, 0},
        {"12,5", {12, 5}, 0},                              // a decimal comma splits
        {QStringLiteral("26 ۲۷ 25"), {26, 25}, 1},         // Persian digits are not numbers here
        {QStringLiteral("26 27٫5"), {26}, 1},              // nor is the Arabic decimal sign
        {"26 1e400 25", {26, 25}, 0},                      // out of range: not kept, nor unreadable
        {"", {}, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nums(c.text), c.values) << c.text.toStdString();
        const NumberList list = readNums(c.text);
        EXPECT_EQ(list.values, c.values) << c.text.toStdString();
        EXPECT_EQ(list.unreadable, c.unreadable) << c.text.toStdString();
        // Read as lines, the same numbers come out in the same order.
        QList<double> joined;
        const LineList lines = readLines(c.text);
        for (const QList<double> &l : lines.lines)
            joined += l;
        EXPECT_EQ(joined, c.values) << c.text.toStdString();
        EXPECT_EQ(lines.unreadable, c.unreadable) << c.text.toStdString();
    }
}

TEST(ToolNumbers, LinesSplitAtEveryKindOfBreakAndKeepBlankLines)
{
    const LineList lines = readLines("1 2\r\n\r3 4 5\nx\n");
    ASSERT_EQ(lines.lines.size(), 5);
    EXPECT_EQ(lines.lines[0], (QList<double>{1, 2}));
    EXPECT_TRUE(lines.blank[1]);
    EXPECT_EQ(lines.lines[2], (QList<double>{3, 4, 5}));
    EXPECT_FALSE(lines.blank[3]);
    EXPECT_TRUE(lines.lines[3].isEmpty());
    EXPECT_TRUE(lines.blank[4]);

    const PairList pairs = readPairs("1 2\r\n\r3 4 5\nx\n7\n  \n102 x5\n");
    EXPECT_EQ(pairs.first, (QList<double>{1, 3}));
    EXPECT_EQ(pairs.second, (QList<double>{2, 4}));
    // "7" alone; a line short of a piece that was not a number ("x", "102 x5") has that one
    // fault, and blank lines none.
    EXPECT_EQ(pairs.shortLines, 1);
    EXPECT_EQ(pairs.unreadable, 2);
    EXPECT_EQ(pairs.dropped, (QStringList{"x", "x5"}));
}

// A parameter field: an empty one takes the tool's default, a typed text that is not a number
// refuses with the piece quoted, and a number is read as it is.
TEST(ToolNumbers, ParameterFieldsRefuseWhatIsNotANumberAndKeepTheDefaultWhenEmpty)
{
    struct Case {
        QString text;
        std::optional<double> whenEmpty;
        std::optional<double> value;
        bool refused;
    };
    const Case cases[] = {
        {"", 2.0, 2.0, false},       {"   ", 0.0, 0.0, false},  {"", std::nullopt, std::nullopt, false},
        {" 8 ", 2.0, 8.0, false},    {"-1.5e1", 2.0, -15.0, false},
        {"x5", 2.0, std::nullopt, true}, {"۵", 2.0, std::nullopt, true}, {"NaN", std::nullopt, std::nullopt, true},
    };
    for (const Case &c : cases) {
        const ParamReading p = readParam(c.text, c.whenEmpty);
        EXPECT_EQ(p.value, c.value) << c.text.toStdString();
        EXPECT_EQ(p.refused(), c.refused) << c.text.toStdString();
        if (c.refused) {
            EXPECT_EQ(p.message, Numbers::notANumberMessage(c.text.trimmed()));
        }
    }
    EXPECT_EQ(readParam(" x5 ", 2.0).message, Numbers::notANumberMessage("x5"));
}

// The messages name the piece that was not read, as the worksheets do.
TEST(ToolNumbers, UnreadablePiecesAreQuoted)
{
    EXPECT_EQ(toolText::unreadablePieces({}), QString());
    EXPECT_EQ(toolText::unreadablePieces({"x5"}), Numbers::notANumberMessage("x5"));
    const QString two = toolText::unreadablePieces({"x5", "1O"});
    EXPECT_TRUE(two.contains(QStringLiteral("x5"))) << two.toStdString();
    EXPECT_TRUE(two.contains(QStringLiteral(" 1 مقدار دیگر"))) << two.toStdString();
    EXPECT_FALSE(two.contains(QStringLiteral("1O")));
}

TEST(ToolNumbers, Texts)
{
    EXPECT_EQ(bidiNum(-0.5), QStringLiteral("\u200E-0.500"));
    EXPECT_EQ(bidiNum(0.98245), QStringLiteral("0.982"));
    EXPECT_EQ(bidiNum(-0.0001), QStringLiteral("\u200E-0.00010"));  // a small value keeps two digits and its sign
    EXPECT_EQ(bidiNum(-0.0), QStringLiteral("0.000"));                // no minus, so no mark
    EXPECT_EQ(fixedNum(0.0042, 2), QStringLiteral("0.0042"));
    EXPECT_EQ(trimNum(5.0), QStringLiteral("5"));
    EXPECT_EQ(trimNum(25.5), QStringLiteral("25.5"));
    EXPECT_EQ(fixedNum(2.25, 1), QStringLiteral("2.3"));
}

// Texts read in turns, as a tool reads its fields on every keystroke, also texts of one length
// and more texts than are remembered, read what each reads alone.
TEST(ToolNumbers, TextsReadInTurnsReadWhatEachReadsAlone)
{
    struct Case {
        QString text;
        QList<double> first, second;
        int shortLines, unreadable;
    };
    const Case cases[] = {
        {"1 2\n3 4", {1, 3}, {2, 4}, 0, 0},
        {"5 6\n7 8", {5, 7}, {6, 8}, 0, 0},
        {"1 2\n3 x", {1}, {2}, 0, 1},
        {"", {}, {}, 0, 0},
        {"9 9\n9", {9}, {9}, 1, 0},
        {"1 2\n\n4", {1}, {2}, 1, 0},
        {"2 1\n4 3", {2, 4}, {1, 3}, 0, 0},
    };
    for (const int i : {0, 1, 0, 1, 2, 0, 3, 4, 5, 6, 1, 0, 6, 2, 2, 5}) {
        const Case &c = cases[i];
        const PairList pairs = readPairs(c.text);
        EXPECT_EQ(pairs.first, c.first) << i;
        EXPECT_EQ(pairs.second, c.second) << i;
        EXPECT_EQ(pairs.shortLines, c.shortLines) << i;
        EXPECT_EQ(pairs.unreadable, c.unreadable) << i;
        const NumberList values = readNums(c.text);
        QList<double> all;
        for (const QList<double> &line : readLines(c.text).lines)
            all += line;
        EXPECT_EQ(values.values, all) << i;
        EXPECT_EQ(values.unreadable, c.unreadable) << i;
    }
}

namespace {

// A results table in a window of its own, with what each row shows and where it stands.
struct ShownTable {
    QWidget window;
    ResultsTable *table;
    explicit ShownTable(const QStringList &header)
    {
        auto *column = new QVBoxLayout(&window);
        table = new ResultsTable(header, &window);
        column->addWidget(table);
        column->addStretch(1);
        window.resize(500, 900);
        window.show();
    }
    struct Row {
        QStringList texts;
        QList<QRect> cells;  // in the table
        QRect row;
    };
    QList<Row> rows()
    {
        // Each layout above a row that grew takes its size one pass after the one below it.
        for (int pass = 0; pass < 8; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        QList<Row> out;
        for (int i = 1; i <= table->rowCount(); ++i) {
            auto *row = table->findChild<QWidget *>(QStringLiteral("row-%1").arg(i));
            Row r;
            r.row = QRect(row->mapTo(table, QPoint()), row->size());
            for (QLabel *l : row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
                r.texts << l->text();
                r.cells << QRect(l->mapTo(table, QPoint()), l->size());
            }
            out << r;
        }
        return out;
    }
};

} // namespace

// A kept table handed new rows lays them out as a table made at once from them: numbers that
// only change, a cell that takes a second line or a Persian text (its row grows or may), and
// numbers again, in rows in view and far below it.
TEST(ResultsTable, AKeptTableIsLaidOutAsAFreshOne)
{
    test::UiFixture ui;
    const QStringList header{QStringLiteral("#"), QStringLiteral("Expected"), QStringLiteral("TE%")};
    const auto rows = [](int n, const std::function<QString(int)> &te) {
        QList<QStringList> out;
        for (int i = 0; i < n; ++i)
            out << QStringList{QString::number(i + 1), QString::number(40.0 + i, 'f', 1), te(i)};
        return out;
    };
    const auto number = [](double scale) { return [scale](int i) { return QString::number(scale * i, 'f', 2); }; };
    const QList<QList<QStringList>> steps{
        rows(120, number(1.0)),
        rows(120, number(-3.7)),
        rows(120, [](int i) { return i % 40 == 7 ? QStringLiteral("1.0\n2.0") : QString::number(i); }),
        rows(120, [](int i) { return i % 50 == 3 ? QStringLiteral("1 (خط صفر)") : QString::number(i); }),
        rows(120, number(1e6)),
        rows(90, [](int i) { return i == 80 ? QStringLiteral("1.0\n2.0\n3.0") : QString::number(i); }),
        rows(90, number(0.5)),
    };
    ShownTable kept(header);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept.window));
    for (qsizetype s = 0; s < steps.size(); ++s) {
        const QList<bool> verdicts(steps[s].size(), s % 2 == 0);
        kept.table->setRows(steps[s], verdicts);
        ShownTable fresh(header);
        fresh.table->setRows(steps[s], verdicts);
        const QList<ShownTable::Row> keptRows = kept.rows(), freshRows = fresh.rows();
        ASSERT_EQ(keptRows.size(), freshRows.size()) << "step " << s;
        for (qsizetype i = 0; i < keptRows.size(); ++i) {
            const ShownTable::Row &k = keptRows[i], &f = freshRows[i];
            EXPECT_EQ(k.texts, f.texts) << "step " << s << ", row " << i + 1;
            EXPECT_EQ(k.row, f.row) << "step " << s << ", row " << i + 1;
            EXPECT_EQ(k.cells, f.cells) << "step " << s << ", row " << i + 1;
        }
        EXPECT_EQ(kept.table->sizeHint(), fresh.table->sizeHint()) << "step " << s;
    }
}
