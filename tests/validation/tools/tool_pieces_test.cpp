#include "features/validation/tools/tool_pieces.h"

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
        {"26 1e400 25", {26, 25}, 1},                      // out of range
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

    const PairList pairs = readPairs("1 2\r\n\r3 4 5\nx\n7\n  \n");
    EXPECT_EQ(pairs.first, (QList<double>{1, 3}));
    EXPECT_EQ(pairs.second, (QList<double>{2, 4}));
    EXPECT_EQ(pairs.shortLines, 2);  // "x" and "7"; blank lines do not count
    EXPECT_EQ(pairs.unreadable, 1);
}

TEST(ToolNumbers, Texts)
{
    EXPECT_EQ(bidiNum(-0.5), QStringLiteral("\u200E-0.500"));
    EXPECT_EQ(bidiNum(0.98245), QStringLiteral("0.982"));
    EXPECT_EQ(bidiNum(-0.0001), QStringLiteral("0.000"));  // no minus, so no mark
    EXPECT_EQ(trimNum(5.0), QStringLiteral("5"));
    EXPECT_EQ(trimNum(25.5), QStringLiteral("25.5"));
    EXPECT_EQ(fixedNum(2.25, 1), QStringLiteral("2.3"));
    EXPECT_EQ(toolText::fallbackUsed(2), QStringLiteral("عدد معتبر نیست؛ در محاسبه 2 به کار می‌رود"));
}
