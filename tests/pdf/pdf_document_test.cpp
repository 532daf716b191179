/*
 * Exercises PdfDocument end to end: each test builds a document from the report page theme and
 * loaded fonts, adds blocks, then checks either the written bytes through test::ReadBack
 * (extracted text, character boxes, page sizes) or a drawing through test::recordPages, whose
 * RecordingCanvas pages keep each drawn string with its source text and its line. reportDocument,
 * numberedTable and standaloneNumbers are shared by several tests. The cases cover margins, the
 * repeated table header, rows and lines split across pages with nothing lost or doubled,
 * keep-with-next and keep-with-previous placement, font embedding, half-space words, literal
 * markup, even justification and the missing-font error.
 */
#include "core/pdf/pdf_chart.h"
#include "core/pdf/pdf_table.h"
#include "core/pdf/pdf_text.h"
#include "core/pdf/report_page_theme.h"

#include "support/pdf_fixture.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace qc {
namespace {

// Heading prefix handed to reportPageTheme with the laboratory name; every document built here
// through reportDocument shares it.
const QString kHeading = QStringLiteral("گزارش کنترل کیفیت — ");

// The laboratory name is a parameter so LongTextsLoseNoWord can pass a long one and count its
// words in each page header; fonts are loaded anew for every document.
PdfDocument reportDocument(const QString &lab = QStringLiteral("آزمایشگاه مرکزی"))
{
    return PdfDocument(reportPageTheme(lab, kHeading), PdfFonts::load());
}

// A table of `rows` rows under the Latin headers "#" and "Z", mirrored for right to left.
std::unique_ptr<PdfBlock> numberedTable(int rows)
{
    // Row 0 is the header row; body rows follow it.
    PdfTableSpec spec;
    spec.rows.append({QStringLiteral("#"), QStringLiteral("Z"), QStringLiteral("نتیجه")});
    for (int i = 1; i <= rows; ++i)
        spec.rows.append({QString::number(i), QStringLiteral("-0.50"), QStringLiteral("قابل قبول")});
    // Mirroring reverses each row's cells, so "#" becomes the rightmost column, which the page
    // test checks by comparing the boxes of "#" and "Z".
    spec.rows = pdfRtlRows(spec.rows);
    // Widths are keyed by column before mirroring and pdfRtlWidths moves each key i to count-1-i:
    // here {0:0.5, 1:1, 2:2} with 3 columns becomes {2:0.5, 1:1, 0:2}, so each width stays with
    // its column.
    spec.widths = pdfRtlWidths({{0, 0.5}, {1, 1}, {2, 2}}, 3);
    spec.body.align = PdfAlign::centre;
    return pdfTable(std::move(spec));
}

// Whole numbers that stand alone in the text (not part of a date or a decimal).
QList<int> standaloneNumbers(const QString &text)
{
    // Static, so it is compiled once. A digit run is skipped when a digit, '.', '/', ':' or '-'
    // precedes it, or a digit, '.', '/' or ':' follows it: in "7 -0.50 1403/05/12" only 7 is
    // returned, since "0" follows '-', "50" follows '.', and each date part touches a '/'.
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
    // 200 rows cannot fit on one page; the test requires at least three pages, so the header and
    // row numbers are checked across two or more breaks.
    doc.add(numberedTable(200));
    test::ReadBack pdf(doc.toBytes());
    ASSERT_TRUE(pdf.ok());
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 3);

    QList<int> numbers;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        // A4 in points, 595.28 by 841.89, each side allowed 1 pt of slack.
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
        // The first ASCII digit run after "#" belongs to a body row, either a row number or a
        // digit of "-0.50"; its top must lie below the header's top, smaller tops being higher as
        // the assertion expects.
        const qsizetype firstRow = text.indexOf(QRegularExpression(QStringLiteral("\\b[0-9]+\\b")), hash);
        // A page whose text has no digits after "#" skips the ordering check.
        if (firstRow >= 0) {
            EXPECT_LT(hashBox.top(), pdf.box(p, int(firstRow), 1).top());
        }
        // Footer numbers pass through pdfFa into Persian digits, which the ASCII class [0-9] does
        // not match, so only row numbers are collected.
        numbers += standaloneNumbers(text);
    }
    // every row number once, none lost or printed twice
    std::sort(numbers.begin(), numbers.end());
    QList<int> expected;
    for (int i = 1; i <= 200; ++i)
        expected.append(i);
    // Equality with exactly 1..200 fails both when a row is dropped at a page break and when one
    // is printed again on the next page.
    EXPECT_EQ(numbers, expected);
    // The extractor may put a blank after the minus; what counts is that it stays in front.
    const QString compact = pdf.text(0).remove(QLatin1Char(' '));
    EXPECT_TRUE(compact.contains(QStringLiteral("-0.50")));
    EXPECT_FALSE(compact.contains(QStringLiteral("0.50-")));

    // the footer of the last page counts the pages, in Persian digits
    const test::RecordedPages recorded = [&] {
        // A recorded drawing keeps each text whole, so the footer string can be matched exactly;
        // its page count must equal that of the read-back document.
        PdfDocument again = reportDocument();
        again.add(numberedTable(200));
        return test::recordPages(again);
    }();
    ASSERT_EQ(int(recorded.pages.size()), pages);
    // Both %1 markers take the same argument, so with 4 pages this reads "... 4 ... 4 ..." before
    // pdfFa turns the digits Persian; it must appear on the last page.
    const QString footer = pdfFa(QStringLiteral("صفحه %1 از %1 — Orvanta").arg(pages));
    EXPECT_TRUE(recorded.pages.back()->wholeTexts().contains(footer));
    // The first page carries 1 and the total page count.
    EXPECT_TRUE(recorded.pages.front()->wholeTexts().contains(pdfFa(QStringLiteral("صفحه 1 از %1 — Orvanta").arg(pages))));
}

TEST(PdfDocument, EmbedsOnlyTheTwoReportFontsAndNoImage)
{
    PdfDocument doc = reportDocument();
    doc.add(pdfHeading(pdfFa(QStringLiteral("بخش بیوشیمی")), PdfTextStyle{17, true}));
    // A chart with one reference line at 1 and a two-point series, using a font from a second
    // PdfFonts::load call.
    doc.add(pdfChart(PdfFonts::load().font(10), true, {PdfRefLine(1, Qt::red, "Mean 1.00")},
                     {PdfSeries({{1, 1}, {2, 2}})}));
    doc.add(pdfLegend({{Qt::green, QStringLiteral("قابل قبول")}}, {{Qt::gray, QStringLiteral("خارج")}}));
    const QByteArray bytes = doc.toBytes();
    // "/FontFile2" marks an embedded TrueType font program in PDF, so exactly two means the
    // heading, chart, legend and body all share the regular and bold report fonts.
    EXPECT_EQ(bytes.count("/FontFile2"), 2);
    EXPECT_TRUE(bytes.contains("OrvantaReport-Regular"));
    EXPECT_TRUE(bytes.contains("OrvantaReport-Bold"));
    // No "/Subtype /Image" object means the chart and legend are drawn as vector content, not
    // embedded as pictures.
    EXPECT_FALSE(bytes.contains("/Subtype /Image"));
}

TEST(PdfDocument, LongTextsLoseNoWord)
{
    QString cell, lab;
    // Words "lab0 lab1 ..." up to at least 300 characters, and "w0 w1 ..." up to at least 3000;
    // each token is unique, so counts below are exact.
    for (int i = 0; lab.size() < 300; ++i)
        lab += QStringLiteral("lab%1 ").arg(i);
    for (int i = 0; cell.size() < 3000; ++i)
        cell += QStringLiteral("w%1 ").arg(i);
    PdfDocument doc = reportDocument(lab);
    PdfTableSpec spec;
    // A two-column table, not mirrored, whose single body cell must wrap over many lines.
    spec.rows = {{QStringLiteral("A"), QStringLiteral("B")}, {cell, QStringLiteral("x")}};
    doc.add(pdfTable(spec));
    test::ReadBack pdf(doc.toBytes());
    ASSERT_TRUE(pdf.ok());
    QString all;
    for (int p = 0; p < pdf.pageCount(); ++p)
        all += pdf.text(p) + QLatin1Char(' ');
    const QStringList words = all.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Each cell word exactly once over all pages: nothing cut at a wrap or page break, nothing
    // repeated on the next page.
    for (const QString &w : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_EQ(words.count(w), 1) << w.toStdString();
    // The header repeats the full laboratory name, unshortened, on each page.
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
    // A one-column table with header "H" and one body row holding the whole cell.
    spec.rows = {{QStringLiteral("H")}, {cell}};
    doc.add(pdfTable(spec));
    const test::RecordedPages recorded = test::recordPages(doc);
    ASSERT_GE(recorded.pages.size(), 3u);
    QStringList lines;
    for (const auto &page : recorded.pages) {
        // The first text on each page that is either the header or the cell must be the header, so
        // the header row repeats before every continued part.
        const auto first = std::find_if(page->texts.cbegin(), page->texts.cend(),
                                        [&](const auto &t) { return t.text == cell || t.text == QStringLiteral("H"); });
        ASSERT_NE(first, page->texts.cend());
        EXPECT_EQ(first->text, QStringLiteral("H")) << "the header row first on every page";
        for (const auto &t : page->texts) {
            // Each recorded line carries the whole cell as text and its own printed line; the
            // empty line after the trailing newline is dropped by the trimmed check.
            if (t.text == cell && !t.line.trimmed().isEmpty())
                lines.append(t.line.trimmed());
        }
    }
    // 700 lines in their original order: none lost or drawn twice where the row breaks.
    ASSERT_EQ(lines.size(), 700);
    for (int i = 0; i < 700; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("word%1").arg(i));
}

TEST(PdfDocument, ABlockThatDoesNotFitStartsTheNextPage)
{
    PdfDocument doc = reportDocument();
    // 600 pt of space leaves too little room on page 1 for the chart, which must move whole to
    // page 2.
    doc.add(pdfSpace(600));
    doc.add(pdfParagraph(QStringLiteral("before")));
    doc.add(pdfChart(PdfFonts::load().font(10), true, {}, {PdfSeries({{1, 1}, {2, 2}})}));
    doc.add(pdfParagraph(QStringLiteral("after")));
    const test::RecordedPages recorded = test::recordPages(doc);
    ASSERT_EQ(recorded.pages.size(), 2u);
    EXPECT_TRUE(recorded.pages[0]->wholeTexts().contains(QStringLiteral("before")));
    // plain holds what the chart draws, its labels, so an empty first page shows no part of the
    // chart stayed behind.
    EXPECT_TRUE(recorded.pages[0]->plain.isEmpty());
    EXPECT_FALSE(recorded.pages[1]->plain.isEmpty());  // the chart's labels
    EXPECT_TRUE(recorded.pages[1]->wholeTexts().contains(QStringLiteral("after")));

    // a heading that would end a page alone goes over with the first row of its table
    PdfDocument headed = reportDocument();
    // 640 pt plus one line places the heading near the foot of page 1, where it would sit alone
    // without its table.
    headed.add(pdfSpace(640));
    headed.add(pdfParagraph(QStringLiteral("last line")));
    headed.add(pdfHeading(QStringLiteral("Heading"), PdfTextStyle{17, true}));
    headed.add(pdfSpace(6));
    headed.add(numberedTable(3));
    const test::RecordedPages moved = test::recordPages(headed);
    ASSERT_EQ(moved.pages.size(), 2u);
    EXPECT_TRUE(moved.pages[0]->wholeTexts().contains(QStringLiteral("last line")));
    // The heading moves to page 2 while the line before it stays on page 1.
    EXPECT_TRUE(moved.pages[1]->wholeTexts().contains(QStringLiteral("Heading")));
}

TEST(PdfDocument, NoPageEndsWithAHeading)
{
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    const QString paragraph = words.trimmed();
    // Three ways to build the heading: a plain heading, a section heading, and a box kept with the
    // section heading that follows it.
    const struct {
        const char *name;
        std::function<PdfBlocks()> heading;
    } headings[] = {
        {"level-0 heading", [] {
             PdfBlocks b;
             b.push_back(pdfHeading(QStringLiteral("Heading"), PdfTextStyle{17, true}));
             return b;
         }},
        {"section heading", [] {
             PdfBlocks b;
             b.push_back(pdfSectionHeading(QStringLiteral("Heading"), PdfTextStyle{12, true}, 10, 4));
             return b;
         }},
        {"box and section heading after it", [] {
             PdfBlocks b;
             PdfBlocks inside;
             inside.push_back(pdfParagraph(QStringLiteral("Box")));
             b.push_back(pdfBox(std::move(inside), PdfBoxStyle{}));
             // Keeping the box with its next block chains box, heading and follower, so all three
             // must share a page.
             b.back()->setKeepWithNext(true);
             b.push_back(pdfSectionHeading(QStringLiteral("Heading"), PdfTextStyle{12, true}, 6, 3));
             return b;
         }},
    };
    const struct {
        const char *name;
        bool table;
    } followers[] = {{"table", true}, {"paragraph", false}};
    for (const auto &h : headings) {
        for (const auto &f : followers) {
            // the heading passes through every place at the foot of the page
            for (double above = 600; above < 790; above += 3) {
                SCOPED_TRACE(std::string(h.name) + " before a " + f.name + " after " + std::to_string(above) + " pt");
                PdfDocument doc = reportDocument();
                doc.add(pdfSpace(above));
                doc.add(pdfParagraph(QStringLiteral("before")));
                doc.add(h.heading());
                doc.add(pdfSpace(3));
                if (f.table)
                    doc.add(numberedTable(6));
                else
                    doc.add(pdfParagraph(paragraph, PdfTextStyle{10, false, Qt::black, PdfAlign::justify}));
                const test::RecordedPages recorded = test::recordPages(doc);
                // The last page whose texts include "Heading" is taken.
                int headingPage = -1;
                for (std::size_t p = 0; p < recorded.pages.size(); ++p) {
                    if (recorded.pages[p]->wholeTexts().contains(QStringLiteral("Heading")))
                        headingPage = int(p);
                }
                ASSERT_GE(headingPage, 0);
                const test::RecordingCanvas &page = *recorded.pages[std::size_t(headingPage)];
                if (f.table) {
                    // The heading's page must also hold the first two body rows, not just the
                    // table header.
                    const QStringList texts = page.wholeTexts();
                    EXPECT_TRUE(texts.contains(QStringLiteral("1")) && texts.contains(QStringLiteral("2")));
                } else {
                    // Each recorded line of the justified paragraph carries the whole paragraph as
                    // text, so two matches mean at least two of its lines share the heading's
                    // page.
                    EXPECT_GE(std::count_if(page.texts.cbegin(), page.texts.cend(),
                                            [&](const auto &t) { return t.text == paragraph; }),
                              2);
                }
                // In the box case the box must also share the heading's page.
                if (QString(h.name).startsWith(QLatin1String("box"))) {
                    EXPECT_TRUE(page.wholeTexts().contains(QStringLiteral("Box")));
                }
            }
        }
    }
}

// A closing block that keeps with what comes before it is never alone at the top of a page: the
// last row, line or block before it goes over with it, and nothing is lost or printed twice.
TEST(PdfDocument, AClosingBlockTakesTheLastPieceBeforeItToItsPage)
{
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    const QString paragraph = words.trimmed();
    const struct {
        const char *name;
        std::function<PdfBlocks()> before;
    } befores[] = {
        {"table", [] {
             PdfBlocks b;
             b.push_back(numberedTable(4));
             return b;
         }},
        {"paragraph", [&] {
             PdfBlocks b;
             b.push_back(pdfParagraph(paragraph));
             return b;
         }},
        {"heading and one bullet", [] {
             PdfBlocks b;
             b.push_back(pdfSectionHeading(QStringLiteral("Notes"), PdfTextStyle{12, true}, 10, 4));
             b.push_back(pdfBullet(QStringLiteral("only note")));
             return b;
         }},
    };
    for (const auto &b : befores) {
        // Steps of 2 pt from 600 to 788 give 95 positions for each kind of preceding block.
        for (double above = 600; above < 790; above += 2) {
            SCOPED_TRACE(std::string(b.name) + " after " + std::to_string(above) + " pt");
            PdfDocument doc = reportDocument();
            doc.add(pdfSpace(above));
            doc.add(pdfParagraph(QStringLiteral("first")));
            doc.add(b.before());
            // The closing block is a column of 24 pt space and one paragraph, kept with the block
            // before it.
            PdfBlocks closing;
            closing.push_back(pdfSpace(24));
            closing.push_back(pdfParagraph(QStringLiteral("closing")));
            std::unique_ptr<PdfBlock> block = pdfColumn(std::move(closing));
            block->setKeepWithPrevious(true);
            doc.add(std::move(block));
            const test::RecordedPages recorded = test::recordPages(doc);
            const QStringList last = recorded.pages.back()->wholeTexts();
            // Whatever the position, the closing paragraph ends up on the last page.
            ASSERT_TRUE(last.contains(QStringLiteral("closing")));
            const QStringList all = recorded.allTexts();
            if (QString(b.name) == QLatin1String("table")) {
                for (const char *row : {"1", "2", "3", "4"})
                    EXPECT_EQ(all.count(QString::fromLatin1(row)), 1) << row;
                // Row 4, the table's last row, moved with the closing block.
                EXPECT_TRUE(last.contains(QStringLiteral("4")));
            } else if (QString(b.name) == QLatin1String("paragraph")) {
                // At least one line of the paragraph is on the closing block's page.
                EXPECT_TRUE(last.contains(paragraph));
            } else {
                EXPECT_TRUE(last.contains(QStringLiteral("only note")));
                EXPECT_TRUE(last.contains(QStringLiteral("Notes")));  // the heading goes with its bullet
            }
        }
    }
}

TEST(PdfDocument, HalfSpaceWordsStayWholeAndMarkupPrintsAsTyped)
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("تست\u200Cها ");
    const QString prepared = pdfFa(text.trimmed());
    // Widths 60 to 253 in steps of 7 make the line breaks fall at many places in the text.
    for (double width = 60; width < 260; width += 7) {
        // A default PdfPageTheme, so every recorded text on page 0 is a line of this paragraph, as
        // the loop below assumes.
        PdfPageTheme theme;
        PdfDocument doc(theme, PdfFonts::load());
        PdfBlocks inBox;
        inBox.push_back(pdfParagraph(prepared));
        // 539.28 is the content width, 595.28 less two 28 pt margins; subtracting 12 and width
        // sets the canvas block, 467.28 at width 60, and the column beside it gets the rest.
        doc.add(pdfRowEnds(pdfColumn(std::move(inBox)), pdfCanvasBlock(1, {}, 539.28 - 12 - width)));
        const test::RecordedPages recorded = test::recordPages(doc);
        for (const auto &t : recorded.pages[0]->texts) {
            const QString line = t.line.trimmed();
            // Each line must start and end with a whole word, so no break falls inside a
            // half-spaced word.
            EXPECT_TRUE(line.startsWith(QStringLiteral("تست")) && line.endsWith(QStringLiteral("ها")))
                << "width " << width << ": " << line.toStdString();
        }
    }

    PdfDocument doc = reportDocument();
    // Tag-like text and an ampersand must print literally rather than being read as markup.
    doc.add(pdfParagraph(pdfFa(QStringLiteral("نام <b>Ali</b> & <i>"))));
    test::ReadBack pdf(doc.toBytes());
    // Matched from "b>" on, so the check does not depend on where extraction puts the first '<'.
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("b>Ali</b> & <i>")));
    // The drawn text equals the prepared string, markup included.
    EXPECT_TRUE(test::recordPages(doc).allTexts().contains(pdfFa(QStringLiteral("نام <b>Ali</b> & <i>"))));
}

TEST(PdfTextLayout, JustifiedLinesShareTheirSpareWidthAndEndAtBothMargins)
{
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"Persian", QStringLiteral("در این بازه، تعداد 24 داده در محاسبات شرکت داده شده است. میانگین برابر 100.25 و "
                                   "انحراف معیار 2.10 محاسبه شد. نتایج کنترل در محدوده قابل قبول قرار داشته\u200cاند و "
                                   "نقض قابل توجهی از قوانین وستگارد مشاهده نشد. وضعیت: تحت کنترل.")},
        {"Persian with Latin words",
         QStringLiteral("در پارامتر(های) WBC، RBC و HGB مقدار tn از حد بحرانی بیشتر است؛ این یعنی اختلاف معنادار بین دو "
                        "اندازه\u200cگیری و احتمال خطای سیستماتیک/عدم صحت. تکرار آزمون T-Brittin پس از کالیبراسیون و "
                        "بررسی مجدد tn و کنترل reagent، دمای محیط و شرایط نگهداری نمونه\u200cها.")},
        {"Latin", QStringLiteral("The mean of the included results is 100.25 and their SD 2.10, so the CV is 2.09 percent; "
                                 "no rule was hit and the series stays in control over the whole period of the lot.")},
    };
    // A QPdfWriter over an in-memory buffer supplies PdfMetrics for layout; nothing is written to
    // the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const PdfMetrics metrics(&writer);
    const QFont font = PdfFonts::load().font(10);
    for (const auto &c : cases) {
        // A narrow column and the full content width, 539.28 points.
        for (const double width : {220.0, 539.28}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            const QString prepared = pdfFa(c.text);
            const PdfTextLayout text(prepared, font, Qt::black, PdfAlign::justify, width, metrics);
            ASSERT_GE(text.lineCount(), 2);
            // The text's direction decides which margin the unjustified last line must reach.
            const bool rtl = prepared.isRightToLeft();
            int stretched = 0;
            for (int i = 0; i < text.lineCount(); ++i) {
                SCOPED_TRACE(i);
                const bool last = i + 1 == text.lineCount();
                // Every line but the last is justified.
                EXPECT_EQ(text.isJustified(i), !last);
                // every glyph's pen position and advance, left to right, and which are spaces
                std::vector<std::pair<double, double>> glyphs;
                std::vector<double> spaces;
                const QTextLine line = text.layout()->lineAt(i);
                for (const QGlyphRun &run : text.lineGlyphRuns(i)) {
                    const QList<QPointF> at = run.positions();
                    // Positions and advances are in the layout's scaled units; dividing by scale()
                    // gives points.
                    const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
                    for (qsizetype g = 0; g < at.size(); ++g)
                        glyphs.emplace_back(at[g].x() / text.scale(), advances[g].x() / text.scale());
                }
                const int end = line.textStart() + line.textLength();
                // Glyph ids of the line's space characters; the last character is skipped, so a
                // trailing space at the break is not counted.
                for (int p = line.textStart(); p + 1 < end; ++p) {
                    if (prepared.at(p) != u' ')
                        continue;
                    for (const QGlyphRun &run : line.glyphRuns(p, 1))
                        for (const quint32 index : run.glyphIndexes())
                            spaces.push_back(index);
                }
                // Sorted by pen x, so front() is the leftmost glyph; right is the farthest x plus
                // advance.
                std::sort(glyphs.begin(), glyphs.end());
                ASSERT_FALSE(glyphs.empty());
                const double left = glyphs.front().first;
                double right = 0;
                for (const auto &[x, advance] : glyphs)
                    right = std::max(right, x + advance);
                // A justified line must reach both 0 and width within 0.3 pt; a last line reaches
                // only its start margin, right for right to left and left otherwise.
                if (!last || rtl) {
                    EXPECT_NEAR(right, width, 0.3);
                }
                if (!last || !rtl) {
                    EXPECT_NEAR(left, 0, 0.3);
                }
                if (last)
                    continue;
                // For each space glyph, the distance from its pen x to the nearest glyph starting
                // to its right, or to the right edge when none does.
                QList<double> gaps;  // from each space of the line to the glyph right of it
                for (const QGlyphRun &run : text.lineGlyphRuns(i)) {
                    const QList<quint32> indexes = run.glyphIndexes();
                    const QList<QPointF> at = run.positions();
                    for (qsizetype g = 0; g < indexes.size(); ++g) {
                        if (std::find(spaces.cbegin(), spaces.cend(), double(indexes[g])) == spaces.cend())
                            continue;
                        const double x = at[g].x() / text.scale();
                        double next = right;
                        for (const auto &glyph : glyphs) {
                            if (glyph.first > x + 1e-3)
                                next = std::min(next, glyph.first);
                        }
                        gaps.append(next - x);
                    }
                }
                ASSERT_FALSE(gaps.isEmpty());
                const auto [narrowest, widest] = std::minmax_element(gaps.cbegin(), gaps.cend());
                // All gaps in the line within 0.3 pt of each other means the spare width was
                // spread evenly over the spaces.
                EXPECT_LT(*widest - *narrowest, 0.3) << "spaces from " << *narrowest << " to " << *widest << " pt";
                ++stretched;
            }
            // Every line but the last was measured.
            EXPECT_EQ(stretched, text.lineCount() - 1);
        }
    }
}

TEST(PdfFonts, AnUnreadableFontNamesItsFile)
{
    try {
        // The regular font comes from the built-in asset; only the bold path cannot be read.
        PdfFonts::load(QString::fromLatin1(PdfFonts::kRegularAsset), QStringLiteral(":/fonts/Missing-Bold.ttf"));
        FAIL() << "no error";
    } catch (const PdfError &e) {
        // The message ends with the failing path, without its ":/" resource prefix.
        EXPECT_EQ(e.message(), QStringLiteral("فایل قلم گزارش خوانده نشد: fonts/Missing-Bold.ttf"));
    }
}

} // namespace
} // namespace qc
