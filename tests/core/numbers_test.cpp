#include "core/utils/numbers.h"
#include "core/utils/text.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qc {
namespace {

TEST(Numbers, ParseSingleNumber)
{
    struct Case {
        QString text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"5", 5.0},
        {"  12.5\t", 12.5},
        {"+3", 3.0},
        {"-0.25", -0.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"2.5E-2", 0.025},
        {"-1e+2", -100.0},
        {"007", 7.0},
        {"1e-400", 0.0},  // finite, only too small for a double
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"e5", std::nullopt},
        {"1 2", std::nullopt},
        {"12,5", std::nullopt},
        {"NaN", std::nullopt},
        {"nan", std::nullopt},
        {"Infinity", std::nullopt},
        {"-inf", std::nullopt},
        {"1e999", std::nullopt},  // not finite
        {"0x1A", std::nullopt},
        {"12abc", std::nullopt},
        {QStringLiteral("۱۲"), std::nullopt},       // Persian digits
        {QStringLiteral("١٢"), std::nullopt},       // Arabic-Indic digits
        {QStringLiteral("12٫5"), std::nullopt},     // Arabic decimal separator
        {QStringLiteral("\u22123"), std::nullopt},  // minus sign
    };
    for (const Case &c : cases) {
        const std::optional<double> got = Numbers::parse(c.text);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.text.toStdString();
        if (got && c.expected) {
            EXPECT_EQ(*got, *c.expected) << c.text.toStdString();
        }
    }
}

TEST(Numbers, ParseList)
{
    struct Case {
        QString text;
        QList<double> expected;
        QStringList dropped;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"1 2  3", {1, 2, 3}, {}},
        {"1,2,,3", {1, 2, 3}, {}},
        {QStringLiteral("4،5 ، 6"), {4, 5, 6}, {}},
        {"7\n8\r\n\t9", {7, 8, 9}, {}},
        {"12,5", {12, 5}, {}},  // a decimal comma splits the number
        {"1 abc 2 NaN 3 Infinity", {1, 2, 3}, {"abc", "NaN", "Infinity"}},
        {QStringLiteral("۱ 2 ٣"), {2}, {QStringLiteral("۱"), QStringLiteral("٣")}},  // Persian digits are not converted here
        {QStringLiteral("7٫5 0x1F"), {}, {QStringLiteral("7٫5"), "0x1F"}},
        {"-1.5e1 +2 .5", {-15, 2, 0.5}, {}},
        {QStringLiteral("3\u00A04\u20035"), {3, 4, 5}, {}},  // Unicode spaces separate too
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Numbers::parseList(c.text), c.expected) << c.text.toStdString();
        QStringList dropped;
        EXPECT_EQ(Numbers::parseList(c.text, &dropped), c.expected) << c.text.toStdString();
        EXPECT_EQ(dropped, c.dropped) << c.text.toStdString();
    }
}

TEST(Numbers, ReadAppliesTheRangeRule)
{
    using S = NumberStatus;
    struct Case {
        QString text;
        NumberStatus status;
        double value;  // checked when Ok
    };
    const Case cases[] = {
        {"98.6", S::Ok, 98.6},
        {" -2.5 ", S::Ok, -2.5},
        {"0", S::Ok, 0.0},
        {"-0", S::Ok, 0.0},
        {"0e-400", S::Ok, 0.0},      // zero written with any exponent is zero
        {"2048", S::Ok, 2048.0},     // a dilution 1:2048
        {"4500000", S::Ok, 4.5e6},   // a cell count per microlitre
        {"0.001", S::Ok, 0.001},
        {"1e12", S::Ok, 1e12},       // the bounds themselves
        {"-1e12", S::Ok, -1e12},
        {"1e-9", S::Ok, 1e-9},
        {"-1e-9", S::Ok, -1e-9},
        {"1.0000001e12", S::OutOfRange, 0},  // just beyond
        {"0.99e-9", S::OutOfRange, 0},
        {"-1.0000001e12", S::OutOfRange, 0},
        {"1e300", S::OutOfRange, 0},
        {"-1e300", S::OutOfRange, 0},
        {"1e308", S::OutOfRange, 0},
        {"1e999", S::OutOfRange, 0},   // too large for a double
        {"1e-400", S::OutOfRange, 0},  // too small for a double, not read as 0
        {"-1e-400", S::OutOfRange, 0},
        {"5e-324", S::OutOfRange, 0},
        {"", S::Empty, 0},
        {" \t ", S::Empty, 0},
        {"abc", S::NotANumber, 0},
        {"x5", S::NotANumber, 0},
        {"Infinity", S::NotANumber, 0},
        {"inf", S::NotANumber, 0},
        {"NaN", S::NotANumber, 0},
        {"1e", S::NotANumber, 0},
        {QStringLiteral("۱۲"), S::NotANumber, 0},
    };
    for (const Case &c : cases) {
        const NumberInput in = Numbers::read(c.text);
        EXPECT_EQ(in.status, c.status) << c.text.toStdString();
        if (c.status == S::Ok && in.status == S::Ok) {
            EXPECT_EQ(in.value, c.value) << c.text.toStdString();
            EXPECT_FALSE(std::signbit(in.value) && in.value == 0.0) << c.text.toStdString();
        }
    }
    EXPECT_FALSE(Numbers::carried(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Numbers::carried(std::nan("")));
    EXPECT_FALSE(Numbers::carried(std::numeric_limits<double>::denorm_min()));
    // One sentence that quotes the piece, as the message for one that is not a number does.
    EXPECT_EQ(withoutDirectionMarks(Numbers::outOfRangeMessage(QStringLiteral(" 1e300 "))),
              QStringLiteral("«1e300» خارج از محدوده\u200cی قابل پذیرش است."));
    EXPECT_EQ(Numbers::refusalMessage(NumberStatus::OutOfRange, QStringLiteral("1e300")),
              Numbers::outOfRangeMessage(QStringLiteral("1e300")));
    EXPECT_EQ(Numbers::refusalMessage(NumberStatus::NotANumber, QStringLiteral(" x5 ")), Numbers::notANumberMessage("x5"));
    EXPECT_EQ(Numbers::refusalMessage(NumberStatus::Ok, QStringLiteral("5")), QString());
}

TEST(Numbers, ParseListKeepsOutOfRangePiecesApart)
{
    struct Case {
        QString text;
        QList<double> values;
        QStringList dropped;
        QStringList outOfRange;
    };
    const Case cases[] = {
        {"0 1e300 100 1e308 200 -1e300", {0, 100, 200}, {}, {"1e300", "1e308", "-1e300"}},
        {"1 abc 1e-400 2 1e999", {1, 2}, {"abc"}, {"1e-400", "1e999"}},
        {"1e12, -1e-9، 2048", {1e12, -1e-9, 2048}, {}, {}},
        {"Infinity 5e-324 x5", {}, {"Infinity", "x5"}, {"5e-324"}},
    };
    for (const Case &c : cases) {
        QStringList dropped;
        QStringList outOfRange;
        EXPECT_EQ(Numbers::parseList(c.text, &dropped, &outOfRange), c.values) << c.text.toStdString();
        EXPECT_EQ(dropped, c.dropped) << c.text.toStdString();
        EXPECT_EQ(outOfRange, c.outOfRange) << c.text.toStdString();
    }
}

TEST(Numbers, FigureShowsADashForWhatCannotBePrinted)
{
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {3.846, 2, "3.85"},
        {-0.0004, 3, "-0.00040"},  // a small value keeps two significant digits
        {0.0042, 2, "0.0042"},
        {1e15, 0, "1000000000000000"},
        {-1e15, 0, "-1000000000000000"},
        {1.01e15, 2, "-"},
        {1e300, 2, "-"},
        {-1e300, 1, "-"},
        {std::nan(""), 2, "-"},
        {std::numeric_limits<double>::infinity(), 2, "-"},
        {-std::numeric_limits<double>::infinity(), 2, "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Numbers::figure(c.value, c.decimals), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(Numbers::figure(3.846, 2, QStringLiteral("٪")), QStringLiteral("3.85٪"));
    EXPECT_EQ(Numbers::figure(std::numeric_limits<double>::infinity(), 2, QStringLiteral("٪")), QStringLiteral("-"));
}

TEST(Numbers, FormatShortestRoundTrip)
{
    struct Case {
        double value;
        const char *whole;    // format
        const char *trimmed;  // formatTrimmed
    };
    const Case cases[] = {
        {5.0, "5.0", "5"},
        {12.0, "12.0", "12"},
        {0.0, "0.0", "0"},
        {-0.0, "0.0", "0"},
        {2.5, "2.5", "2.5"},
        {4.25, "4.25", "4.25"},
        {12.35, "12.35", "12.35"},
        {0.1, "0.1", "0.1"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {-3.0, "-3.0", "-3"},
        {-0.001, "-0.001", "-0.001"},
        {1e-6, "0.000001", "0.000001"},
        {1e-7, "1e-7", "1e-7"},
        {1.5e-9, "1.5e-9", "1.5e-9"},
        {100.0, "100.0", "100"},
        {1e20, "100000000000000000000.0", "100000000000000000000"},
        {1e21, "1e+21", "1e+21"},
        {123456.789, "123456.789", "123456.789"},
        {std::nan(""), "NaN", "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity", "Infinity"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Numbers::format(c.value), QString::fromLatin1(c.whole)) << c.whole;
        EXPECT_EQ(Numbers::formatTrimmed(c.value), QString::fromLatin1(c.trimmed)) << c.trimmed;
    }
}

TEST(Numbers, FixedDecimals)
{
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {2.25, 1, "2.3"},     // an exact tie rounds away from zero, not to even
        {0.125, 2, "0.13"},
        {-2.25, 1, "-2.3"},
        {1.005, 2, "1.00"},   // 1.005 is stored a little below the tie
        {3.0, 0, "3"},
        {2.5, 0, "3"},
        {12.0, 2, "12.00"},
        {-0.0004, 3, "0.000"},  // no minus sign on a text of zeros
        {-0.0, 2, "0.00"},
        {-0.4, 0, "0"},
        {-0.0006, 3, "-0.001"},
        {1234567.891, 2, "1234567.89"},  // never digit grouping or a locale's digits
        {5.0, -1, "5"},
        {std::nan(""), 2, "NaN"},
        {std::numeric_limits<double>::infinity(), 2, "Infinity"},
        {-std::numeric_limits<double>::infinity(), 0, "-Infinity"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Numbers::fixed(c.value, c.decimals), QString::fromLatin1(c.text)) << c.text;
}

TEST(Numbers, SignificantKeepsTwoDigitsOfASmallValue)
{
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {0.0042, 2, "0.0042"},   // a troponin or TSH result: never "0.00"
        {0.012, 2, "0.012"},     // never "0.01"
        {0.003, 2, "0.0030"},    // an SD of 0.003: two digits, the second a zero
        {0.05, 2, "0.050"},
        {-0.0042, 2, "-0.0042"}, // the sign stays with the digits
        {-0.05, 2, "-0.050"},
        {0.1, 2, "0.10"},        // from 0.1 on the fixed decimals hold
        {0.0995, 2, "0.10"},     // rounds up to two digits at the fixed decimals
        {0.099, 2, "0.10"},      // two digits at the fixed decimals
        {0.094, 2, "0.094"},
        {0.00125, 2, "0.0013"},  // a tie rounds away from zero, as fixed does
        {0.000999999, 2, "0.0010"},  // rounding carries into a new digit: still two
        {0.001, 2, "0.0010"},
        {1e-9, 2, "0.0000000010"},
        {1.5e-9, 2, "0.0000000015"},
        {0.0, 2, "0.00"},        // zero is zero
        {-0.0, 2, "0.00"},
        {12.3456, 2, "12.35"},
        {1.004, 2, "1.00"},      // from 1 on the integer digits carry the value
        {5.0, 0, "5"},
        {0.96, 0, "0.96"},       // never "1"
        {0.5, 1, "0.50"},
        {2.25, 1, "2.3"},
        {0.0042, 3, "0.0042"},
        {0.042, 3, "0.042"},
        {1e-20, 2, "1e-20"},     // no fixed text carries it: its shortest form
        {std::nan(""), 2, "NaN"},
        {std::numeric_limits<double>::infinity(), 2, "Infinity"},
        {-std::numeric_limits<double>::infinity(), 2, "-Infinity"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Numbers::significant(c.value, c.decimals), QString::fromLatin1(c.text)) << c.text;
}

// A figure beside the limit it is judged against reads on the side of the limit it lies on, so a
// red CV never reads as equal to its limit.
TEST(Numbers, SignificantAgainstALimitShowsTheSideTheValueLiesOn)
{
    struct Case {
        double value;
        double limit;
        const char *text;
    };
    const Case cases[] = {
        {2.26, 2.25, "2.26"},
        {2.25, 2.25, "2.25"},     // on the limit: within
        {2.254, 2.25, "2.254"},   // beyond, though two decimals read "2.25"
        {2.246, 2.25, "2.246"},   // within, though two decimals read "2.25"
        {4.996, 5.0, "4.996"},    // within, though two decimals read "5.00"
        {5.0, 5.0, "5.00"},
        {2.2500001, 2.25, "2.2500001"},
        {0.0042, 0.1, "0.0042"},  // the small value's own digits still apply
        {-1.0, 5.0, "-1.00"},
        {std::nan(""), 5.0, "NaN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Numbers::significantAgainst(c.value, c.limit, 2), QString::fromLatin1(c.text)) << c.text;
}

TEST(Numbers, FixedIgnoresTheDefaultLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    const QString text = Numbers::fixed(1234.5, 2);
    QLocale::setDefault(saved);
    EXPECT_EQ(text, QStringLiteral("1234.50"));
}

TEST(Numbers, FormatReadsBackAsTheSameNumber)
{
    const double values[] = {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e10, 5e-324, 1.7976931348623157e308, -123.456e-5, 9007199254740993.0};
    for (double v : values) {
        const std::optional<double> back = Numbers::parse(Numbers::format(v));
        ASSERT_TRUE(back.has_value()) << Numbers::format(v).toStdString();
        EXPECT_EQ(*back, v) << Numbers::format(v).toStdString();
    }
}

} // namespace
} // namespace qc
