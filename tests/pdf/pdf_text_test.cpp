#include "core/pdf/pdf_text.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

const QString kRlm = QStringLiteral("\u200F");

TEST(PdfText, FaPreparesMixedText)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("Mean 12.50"), QStringLiteral("Mean 12.50")},
        {QStringLiteral("میانگین برابر 12.34 و انحراف"), QStringLiteral("میانگین برابر ۱۲.۳۴ و انحراف")},
        {QStringLiteral("صفحه 2 از 5"), QStringLiteral("صفحه ۲ از ۵")},
        {QStringLiteral("25% رشد"), QStringLiteral("۲۵٪ رشد")},
        {QStringLiteral("-3 واحد"), QStringLiteral("-۳ واحد")},
        // a heading's date: a dash and a space before it, nothing after it
        {QStringLiteral("گزارش کنترل کیفیت — 1403/05/12"), QStringLiteral("گزارش کنترل کیفیت — 1403/05/12")},
        {QStringLiteral("(CV=2.50٪) محاسبه"), kRlm + QStringLiteral("(CV=2.50٪) محاسبه")},
        {QStringLiteral("ALT 40 واحد"), kRlm + QStringLiteral("ALT ۴۰ واحد")},
        {QStringLiteral("A5 واحد"), kRlm + QStringLiteral("A5 واحد")},
        {QStringLiteral("واحد 5x"), QStringLiteral("واحد 5x")},  // a Latin neighbour wins
        {QStringLiteral("تست\u200Cها"), QStringLiteral("تست\u2009ها")},
        // only exactly one plain space joins a number to a Persian word
        {QStringLiteral("واحد  5"), QStringLiteral("واحد  5")},
        {QStringLiteral("واحد\t5"), QStringLiteral("واحد\t5")},
        {QStringLiteral("واحد\u00A05"), QStringLiteral("واحد\u00A05")},
        {QStringLiteral("(5 واحد"), QStringLiteral("(۵ واحد")},  // match at index 1, Persian after it
        {QStringLiteral("صفحه ۲ از ۵"), QStringLiteral("صفحه ۲ از ۵")},
        {QStringLiteral("\u200Eواحد"), kRlm + QStringLiteral("\u200Eواحد")},
        {QStringLiteral("\u200FALT واحد"), QStringLiteral("\u200FALT واحد")},
        {QStringLiteral("10:30 تا 12:00 ساعت"), QStringLiteral("۱۰:۳۰ تا ۱۲:۰۰ ساعت")},
    };
    for (const Case &c : cases) {
        const QString once = pdfFa(c.in);
        EXPECT_EQ(once, c.out) << c.in.toStdString();
        EXPECT_EQ(pdfFa(once), once) << "twice differs from once: " << c.in.toStdString();
    }
}

// A number whose sign a mark keeps in front prints the digits it prints without the mark: the
// mark prints nothing and joins no word. An isolated typed name keeps its digits as typed.
TEST(PdfText, FaReadsANumbersNeighboursPastDirectionMarks)
{
    const QString lrm = QStringLiteral("\u200E"), lri = QStringLiteral("\u2066"), pdi = QStringLiteral("\u2069");
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        // a confidence interval of two negative numbers, each with its mark
        {lrm + QStringLiteral("-1.085 تا ") + lrm + QStringLiteral("-0.895"),
         kRlm + lrm + QStringLiteral("-۱.۰۸۵ تا ") + lrm + QStringLiteral("-۰.۸۹۵")},
        {QStringLiteral("(تا ") + lrm + QStringLiteral("-155.0)"), QStringLiteral("(تا ") + lrm + QStringLiteral("-۱۵۵.۰)")},
        // a Latin neighbour behind a mark still keeps the number's digits
        {QStringLiteral("واحد ALT") + lrm + QStringLiteral("-5"), QStringLiteral("واحد ALT") + lrm + QStringLiteral("-5")},
        {QStringLiteral("لات ") + lri + QStringLiteral("2024-A") + pdi + QStringLiteral(" باز"),
         QStringLiteral("لات ") + lri + QStringLiteral("2024-A") + pdi + QStringLiteral(" باز")},
    };
    for (const Case &c : cases) {
        const QString once = pdfFa(c.in);
        EXPECT_EQ(once, c.out) << c.in.toStdString();
        EXPECT_EQ(pdfFa(once), once) << "twice differs from once: " << c.in.toStdString();
    }
}

TEST(PdfText, FaDigitsConvertsEveryDigitAndNothingElse)
{
    EXPECT_EQ(pdfFaDigits(QStringLiteral("1403/05/12 10:30")), QStringLiteral("۱۴۰۳/۰۵/۱۲ ۱۰:۳۰"));
    EXPECT_EQ(pdfFaDigits(QStringLiteral("ALT 40% ")), QStringLiteral("ALT ۴۰% "));
}

TEST(PdfText, CellsAndMirroring)
{
    EXPECT_EQ(pdfCell(0, QVariant()), QString());
    EXPECT_EQ(pdfCell(3, QStringLiteral("تست\u200Cها 5 عدد")), QStringLiteral("تست\u2009ها ۵ عدد"));
    EXPECT_EQ(pdfCell(1, 12), QStringLiteral("12"));

    const QList<QStringList> rows = {{"a", "b", "c"}, {"1", "2", "3"}};
    const QList<QStringList> copy = rows;
    const QList<QStringList> mirrored = pdfRtlRows(rows);
    EXPECT_EQ(mirrored, (QList<QStringList>{{"c", "b", "a"}, {"3", "2", "1"}}));
    EXPECT_EQ(rows, copy);

    const QMap<int, double> widths = pdfRtlWidths({{0, 1.3}, {1, 2.0}}, 2);
    EXPECT_EQ(widths, (QMap<int, double>{{1, 1.3}, {0, 2.0}}));
    EXPECT_EQ(pdfRtlWidths({{0, 0.5}}, 7), (QMap<int, double>{{6, 0.5}}));
}

} // namespace
} // namespace qc
