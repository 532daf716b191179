#include "core/pdf/pdf_chart.h"
#include "core/pdf/pdf_table.h"
#include "core/pdf/pdf_text.h"
#include "core/pdf/report_page_theme.h"

#include "support/pdf_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qc {
namespace {

const QString kHeading = QStringLiteral("گزارش کنترل کیفیت — ");

PdfDocument reportDocument(const QString &lab = QStringLiteral("آزمایشگاه مرکزی"))
{
    return PdfDocument(reportPageTheme(lab, kHeading), PdfFonts::load());
}

// A table of `rows` rows under the Latin headers "#" and "Z", mirrored for right to left.
std::unique_ptr<PdfBlock> numberedTable(int rows)
{
    PdfTableSpec spec;
    spec.rows.append({QStringLiteral("#"), QStringLiteral("Z"), QStringLiteral("نتیجه")});
    for (int i = 1; i <= rows; ++i)
        spec.rows.append({QString::number(i), QStringLiteral("-0.50"), QStringLiteral("قابل قبول")});
    spec.rows = pdfRtlRows(spec.rows);
    spec.widths = pdfRtlWidths({{0, 0.5}, {1, 1}, {2, 2}}, 3);
    spec.body.align = PdfAlign::centre;
    return pdfTable(std::move(spec));
}

// Whole numbers that stand alone in the text (not part of a date or a decimal).
QList<int> standaloneNumbers(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("(?<![0-9./:-])[0-9]+(?![0-9./:])"));
    QList<int> out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.append(it.next().captured().toInt());
    return out;
}

TEST(PdfDocument, PagesTableBreaksAndFooterReadBack)
{
    PdfDocument doc = reportDocument();
    doc.add(pdfParagraph(pdfFa(QStringLiteral("مقدار -0.50 در جدول"))));
    doc.add(numberedTable(200));
    test::ReadBack pdf(doc.toBytes());
    ASSERT_TRUE(pdf.ok());
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 3);

    QList<int> numbers;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        const QSizeF size = pdf.doc.pagePointSize(p);
        EXPECT_NEAR(size.width(), 595.28, 1);
        EXPECT_NEAR(size.height(), 841.89, 1);
        const QString text = pdf.text(p);
        // every text stands inside the margins
        const QRectF all = pdf.box(p, 0, int(text.size()));
        EXPECT_GE(all.left(), 28 - 1);
        EXPECT_LE(all.right(), 595.28 - 28 + 1);
        EXPECT_GE(all.top(), 28 - 1);
        EXPECT_LE(all.bottom(), 841.89 - 28 + 1);
        // the header row tops every page, "#" right of "Z", above every row number
        const qsizetype hash = text.indexOf(QLatin1Char('#'));
        const qsizetype z = text.indexOf(QLatin1Char('Z'));
        ASSERT_GE(hash, 0);
        ASSERT_GE(z, 0);
        const QRectF hashBox = pdf.box(p, int(hash), 1);
        EXPECT_GT(hashBox.left(), pdf.box(p, int(z), 1).right());
        const qsizetype firstRow = text.indexOf(QRegularExpression(QStringLiteral("\\b[0-9]+\\b")), hash);
        if (firstRow >= 0) {
            EXPECT_LT(hashBox.top(), pdf.box(p, int(firstRow), 1).top());
        }
        numbers += standaloneNumbers(text);
    }
    // every row number once, none lost or printed twice
    std::sort(numbers.begin(), numbers.end());
    QList<int> expected;
    for (int i = 1; i <= 200; ++i)
        expected.append(i);
    EXPECT_EQ(numbers, expected);
    // The extractor may put a blank after the minus; what counts is that it stays in front.
    const QString compact = pdf.text(0).remove(QLatin1Char(' '));
    EXPECT_TRUE(compact.contains(QStringLiteral("-0.50")));
    EXPECT_FALSE(compact.contains(QStringLiteral("0.50-")));

    // the footer of the last page counts the pages, in Persian digits
    const test::RecordedPages recorded = [&] {
        PdfDocument again = reportDocument();
        again.add(numberedTable(200));
        return test::recordPages(again);
    }();
    ASSERT_EQ(int(recorded.pages.size()), pages);
    const QString footer = pdfFa(QStringLiteral("صفحه %1 از %1 — Orvanta").arg(pages));
    EXPECT_TRUE(recorded.pages.back()->wholeTexts().contains(footer));
    EXPECT_TRUE(recorded.pages.front()->wholeTexts().contains(pdfFa(QStringLiteral("صفحه 1 از %1 — Orvanta").arg(pages))));
}

TEST(PdfDocument, EmbedsOnlyTheTwoReportFontsAndNoImage)
{
    PdfDocument doc = reportDocument();
    doc.add(pdfHeading(pdfFa(QStringLiteral("بخش بیوشیمی")), PdfTextStyle{17, true}));
    doc.add(pdfChart(PdfFonts::load().font(10), true, {PdfRefLine(1, Qt::red, "Mean 1.00")},
                     {PdfSeries({{1, 1}, {2, 2}})}));
    doc.add(pdfLegend({{Qt::green, QStringLiteral("قابل قبول")}}, {{Qt::gray, QStringLiteral("خارج")}}));
    const QByteArray bytes = doc.toBytes();
    EXPECT_EQ(bytes.count("/FontFile2"), 2);
    EXPECT_TRUE(bytes.contains("Vazirmatn-Regular"));
    EXPECT_TRUE(bytes.contains("Vazirmatn-Bold"));
    EXPECT_FALSE(bytes.contains("/Subtype /Image"));
}

TEST(PdfDocument, LongTextsLoseNoWord)
{
    QString cell, lab;
    for (int i = 0; lab.size() < 300; ++i)
        lab += QStringLiteral("lab%1 ").arg(i);
    for (int i = 0; cell.size() < 3000; ++i)
        cell += QStringLiteral("w%1 ").arg(i);
    PdfDocument doc = reportDocument(lab);
    PdfTableSpec spec;
    spec.rows = {{QStringLiteral("A"), QStringLiteral("B")}, {cell, QStringLiteral("x")}};
    doc.add(pdfTable(spec));
    test::ReadBack pdf(doc.toBytes());
    ASSERT_TRUE(pdf.ok());
    QString all;
    for (int p = 0; p < pdf.pageCount(); ++p)
        all += pdf.text(p) + QLatin1Char(' ');
    const QStringList words = all.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &w : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_EQ(words.count(w), 1) << w.toStdString();
    for (const QString &w : lab.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_EQ(words.count(w), pdf.pageCount()) << w.toStdString();  // in every page header
}

TEST(PdfDocument, ARowTallerThanThePageBreaksBetweenItsLines)
{
    QString cell;
    for (int i = 0; i < 700; ++i)
        cell += QStringLiteral("word%1\n").arg(i);
    PdfDocument doc = reportDocument();
    PdfTableSpec spec;
    spec.rows = {{QStringLiteral("H")}, {cell}};
    doc.add(pdfTable(spec));
    const test::RecordedPages recorded = test::recordPages(doc);
    ASSERT_GE(recorded.pages.size(), 3u);
    QStringList lines;
    for (const auto &page : recorded.pages) {
        const auto first = std::find_if(page->texts.cbegin(), page->texts.cend(),
                                        [&](const auto &t) { return t.text == cell || t.text == QStringLiteral("H"); });
        ASSERT_NE(first, page->texts.cend());
        EXPECT_EQ(first->text, QStringLiteral("H")) << "the header row first on every page";
        for (const auto &t : page->texts) {
            if (t.text == cell && !t.line.trimmed().isEmpty())
                lines.append(t.line.trimmed());
        }
    }
    ASSERT_EQ(lines.size(), 700);
    for (int i = 0; i < 700; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("word%1").arg(i));
}

TEST(PdfDocument, ABlockThatDoesNotFitStartsTheNextPage)
{
    PdfDocument doc = reportDocument();
    doc.add(pdfSpace(600));
    doc.add(pdfParagraph(QStringLiteral("before")));
    doc.add(pdfChart(PdfFonts::load().font(10), true, {}, {PdfSeries({{1, 1}, {2, 2}})}));
    doc.add(pdfParagraph(QStringLiteral("after")));
    const test::RecordedPages recorded = test::recordPages(doc);
    ASSERT_EQ(recorded.pages.size(), 2u);
    EXPECT_TRUE(recorded.pages[0]->wholeTexts().contains(QStringLiteral("before")));
    EXPECT_TRUE(recorded.pages[0]->plain.isEmpty());
    EXPECT_FALSE(recorded.pages[1]->plain.isEmpty());  // the chart's labels
    EXPECT_TRUE(recorded.pages[1]->wholeTexts().contains(QStringLiteral("after")));

    // a heading that would end a page alone goes over with the first row of its table
    PdfDocument headed = reportDocument();
    headed.add(pdfSpace(640));
    headed.add(pdfParagraph(QStringLiteral("last line")));
    headed.add(pdfHeading(QStringLiteral("Heading"), PdfTextStyle{17, true}));
    headed.add(pdfSpace(6));
    headed.add(numberedTable(3));
    const test::RecordedPages moved = test::recordPages(headed);
    ASSERT_EQ(moved.pages.size(), 2u);
    EXPECT_TRUE(moved.pages[0]->wholeTexts().contains(QStringLiteral("last line")));
    EXPECT_TRUE(moved.pages[1]->wholeTexts().contains(QStringLiteral("Heading")));
}

TEST(PdfDocument, HalfSpaceWordsStayWholeAndMarkupPrintsAsTyped)
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("تست\u200Cها ");
    const QString prepared = pdfFa(text.trimmed());
    for (double width = 60; width < 260; width += 7) {
        PdfPageTheme theme;
        PdfDocument doc(theme, PdfFonts::load());
        PdfBlocks inBox;
        inBox.push_back(pdfParagraph(prepared));
        doc.add(pdfRowEnds(pdfColumn(std::move(inBox)), pdfCanvasBlock(1, {}, 539.28 - 12 - width)));
        const test::RecordedPages recorded = test::recordPages(doc);
        for (const auto &t : recorded.pages[0]->texts) {
            const QString line = t.line.trimmed();
            EXPECT_TRUE(line.startsWith(QStringLiteral("تست")) && line.endsWith(QStringLiteral("ها")))
                << "width " << width << ": " << line.toStdString();
        }
    }

    PdfDocument doc = reportDocument();
    doc.add(pdfParagraph(pdfFa(QStringLiteral("نام <b>Ali</b> & <i>"))));
    test::ReadBack pdf(doc.toBytes());
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("b>Ali</b> & <i>")));
    EXPECT_TRUE(test::recordPages(doc).allTexts().contains(pdfFa(QStringLiteral("نام <b>Ali</b> & <i>"))));
}

TEST(PdfFonts, AnUnreadableFontNamesItsFile)
{
    try {
        PdfFonts::load(QString::fromLatin1(PdfFonts::kRegularAsset), QStringLiteral(":/fonts/Missing-Bold.ttf"));
        FAIL() << "no error";
    } catch (const PdfError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("فایل قلم گزارش خوانده نشد: fonts/Missing-Bold.ttf"));
    }
}

} // namespace
} // namespace qc
