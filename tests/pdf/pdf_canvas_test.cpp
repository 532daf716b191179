// The page canvas hands the PDF writer runs of text gathered from many lines and shares the
// layouts of equal texts: what a page shows must not move by a glyph.
#include "core/pdf/pdf_blocks.h"
#include "core/pdf/pdf_chart.h"
#include "core/pdf/pdf_table.h"
#include "core/pdf/pdf_text.h"
#include "core/pdf/report_page_theme.h"

#include "support/pdf_fixture.h"
#include "support/pdf_glyphs.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>

namespace qc {
namespace {

// How text was painted before lines were gathered: each line handed to the painter on its own.
class LineByLineCanvas : public PdfPainterCanvas {
public:
    // Keeps its own reference to the painter and the metrics' scale, because textLine draws each
    // line straight onto the painter instead of passing it to the base class.
    LineByLineCanvas(QPainter &painter, const PdfMetrics &metrics)
        : PdfPainterCanvas(painter, metrics), m_painter(painter), m_k(metrics.scale())
    {
    }
    void textLine(const PdfTextLayout &text, int line, QPointF origin) override
    {
        // A text without a layout draws nothing here.
        if (!text.layout())
            return;
        m_painter.setPen(text.color());
        // Unjustified lines are drawn with QTextLine::draw at the scaled origin. Justified lines
        // are drawn from the glyph runs the text gives for that line, so the stretched spacing is
        // painted as the layout placed it.
        if (!text.isJustified(line)) {
            text.layout()->lineAt(line).draw(&m_painter, origin * m_k);
            return;
        }
        for (const QGlyphRun &run : text.lineGlyphRuns(line))
            m_painter.drawGlyphRun(origin * m_k, run);
    }

private:
    QPainter &m_painter;
    double m_k;
};

// Paints the document through LineByLineCanvas to get the reference output that gathered drawing
// must reproduce. The page callback receives each page's index and metrics and returns the canvas
// to paint that page on.
QByteArray paintLineByLine(PdfDocument &doc, const QSizeF &pageSize)
{
    test::PdfBytesWriter out(pageSize);
    QPainter painter(&out.writer);
    std::unique_ptr<LineByLineCanvas> canvas;
    doc.paintPages([&](int index, const PdfMetrics &metrics) -> PdfCanvas & {
        // Every page after the first starts a new PDF page before it is painted, so document pages
        // and output pages stay in step.
        if (index > 0)
            out.writer.newPage();
        // A fresh canvas for each page picks up that page's metrics. The unique_ptr keeps the
        // canvas alive until the next page replaces it.
        canvas = std::make_unique<LineByLineCanvas>(painter, metrics);
        return *canvas;
    });
    // The canvas holds a reference to the painter, so it is destroyed first. painter.end() then
    // finishes the PDF, so out.bytes is complete when it is returned.
    canvas.reset();
    painter.end();
    return out.bytes;
}

// Several pages of what reports hold: a heading, a justified paragraph mixing Persian, Latin and
// numbers, a box, bullets, a chart with its legend, and a long table with a coloured header,
// coloured cells, multi-line cells and repeated texts; the page header and footer on each page.
PdfDocument mixedDocument()
{
    PdfDocument doc(reportPageTheme(QStringLiteral("آزمایشگاه مرکزی"), QStringLiteral("گزارش کنترل کیفیت — ")),
                    PdfFonts::load());
    doc.add(pdfHeading(pdfFa(QStringLiteral("بخش بیوشیمی")), PdfTextStyle{17, true}));
    PdfBlocks inside;
    inside.push_back(pdfParagraph(pdfFa(QStringLiteral("سرم کنترل - سطح 1 | لات L-100 | تست Glucose")), PdfTextStyle{12, true}));
    doc.add(pdfBox(std::move(inside), PdfBoxStyle{QColor(0xE3, 0xF2, 0xFD), std::nullopt, 0, 6}));
    doc.add(pdfParagraph(pdfFa(QStringLiteral("در این بازه، تعداد 24 داده در محاسبات شرکت داده شده است. میانگین برابر "
                                              "100.25 و انحراف معیار 2.10 (CV=2.09٪) محاسبه شد. تکرار آزمون T-Brittin "
                                              "پس از کالیبراسیون و بررسی مجدد tn و کنترل reagent.")),
                         PdfTextStyle{10, false, Qt::black, PdfAlign::justify}));
    doc.add(pdfBullet(pdfFa(QStringLiteral("بررسی کالیبراسیون دستگاه")), PdfTextStyle{10}));
    QList<QPointF> points;
    QList<QColor> colours;
    // Forty points on a sine wave around 100. Every seventh point is red and the rest are green,
    // which gives the chart per-point colours.
    for (int i = 1; i <= 40; ++i) {
        points.append(QPointF(i, 100 + std::sin(i) * 3));
        colours.append(i % 7 ? QColor(0x16, 0xA3, 0x4A) : QColor(0xEF, 0x44, 0x44));
    }
    doc.add(pdfChart(PdfFonts::load().font(10), true, {PdfRefLine(100, Qt::red, QStringLiteral("Mean 100.00"), false)},
                     {PdfSeries(points, Qt::blue, true, true, false, 1.1, colours)}));
    doc.add(pdfLegend({{Qt::green, QStringLiteral("قابل قبول")}, {Qt::red, QStringLiteral("مردود")}}));

    PdfTableSpec spec;
    spec.rows.append({QStringLiteral("#"), QStringLiteral("تاریخ"), QStringLiteral("مقدار"), QStringLiteral("نتیجه"),
                      QStringLiteral("ثبت\u200Cکننده"), QStringLiteral("اقدام اصلاحی")});
    // 120 rows spill the table over several pages, and the comparison test needs at least three.
    // Every eleventh row has a two-line result cell and every fifth a long corrective-action text.
    // The same name repeats on every row, so equal texts recur throughout.
    for (int i = 1; i <= 120; ++i)
        spec.rows.append({QString::number(i), QStringLiteral("1403/02/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                          QString::number(100 + (i % 13) * 0.37, 'f', 2),
                          i % 11 ? QStringLiteral("قابل قبول") : QStringLiteral("مردود\n1:3s، R:4s"),
                          QStringLiteral("مریم کاظمی"), i % 5 ? QStringLiteral("-") : QStringLiteral("تکرار آزمایش با سرم تازه")});
    // Rows and widths both go through the RTL helpers for the same six columns, so each width
    // stays paired with its column.
    spec.rows = pdfRtlRows(spec.rows);
    spec.widths = pdfRtlWidths({{0, 0.5}, {1, 1.2}, {2, 0.9}, {3, 1.5}, {4, 1.3}, {5, 2.6}}, 6);
    spec.body = PdfTextStyle{8.5, false, Qt::black, PdfAlign::centre};
    spec.header = PdfTextStyle{9, true, QColor(0x15, 0x65, 0xC0), PdfAlign::centre};
    spec.headerBackground = QColor(0xEE, 0xEE, 0xEE);
    // Only column 2 of rows 1, 5, 9 and so on gets a background. Every other cell gets an invalid
    // QColor.
    spec.cellBackground = [](int row, int column) { return row % 4 == 1 && column == 2 ? QColor(0xFF, 0xF3, 0xE0) : QColor(); };
    doc.add(pdfTable(std::move(spec)));
    return doc;
}

TEST(PdfPainterCanvas, GatheredTextDrawsEveryGlyphWhereAndAsEachLineDrewIt)
{
    PdfDocument doc = mixedDocument();
    // The reference is painted line by line on an A4 page given in points. The same document is
    // then written by its own toBytes. Both outputs are parsed into per-page lists of drawn
    // glyphs.
    const QList<QList<test::PdfDrawnGlyph>> before = test::pdfPageGlyphs(paintLineByLine(doc, QSizeF(595.28, 841.89)));
    const QByteArray bytes = doc.toBytes();
    const QList<QList<test::PdfDrawnGlyph>> after = test::pdfPageGlyphs(bytes);

    ASSERT_GE(before.size(), 3);
    ASSERT_EQ(after.size(), before.size());
    // Glyphs are matched by index, so gathering lines must keep each page's glyph count and
    // drawing order, not just the same set of glyphs.
    for (qsizetype p = 0; p < before.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        ASSERT_GT(before[p].size(), 100);
        ASSERT_EQ(after[p].size(), before[p].size());
        for (qsizetype g = 0; g < before[p].size(); ++g) {
            const test::PdfDrawnGlyph &was = before[p][g];
            const test::PdfDrawnGlyph &is = after[p][g];
            SCOPED_TRACE("glyph " + std::to_string(g));
            ASSERT_EQ(is.font, was.font);
            ASSERT_EQ(is.glyph, was.glyph);
            ASSERT_EQ(is.color, was.color);
            // painted after the same fills and strokes, so above and below the same shapes
            ASSERT_EQ(is.shapesBefore, was.shapesBefore);
            // The writer writes each move with a few decimals; moves that now run on from the
            // previous line add up their last digits.
            ASSERT_NEAR(is.x, was.x, 1e-3);
            ASSERT_NEAR(is.y, was.y, 1e-3);
        }
    }
    // Every glyph in the gathered output must also carry its text; none may be reported as drawn
    // without it.
    EXPECT_EQ(test::glyphsWithoutText(bytes), QStringList());
}

TEST(PdfMetrics, EqualTextsShareOneLayoutAndEveryDifferenceGetsItsOwn)
{
    // Layouts come from one PdfMetrics bound to a writer that writes into memory. A second request
    // with the same text, font, colour, alignment and width must return the very same layout.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const PdfMetrics metrics(&writer);
    const PdfFonts fonts = PdfFonts::load();
    const QString text = pdfFa(QStringLiteral("قابل قبول 12.50"));
    const auto base = metrics.layout(text, fonts.font(10), Qt::black, PdfAlign::centre, 80);
    EXPECT_EQ(metrics.layout(text, fonts.font(10), Qt::black, PdfAlign::centre, 80), base);

    const struct {
        const char *what;
        QString text;
        QFont font;
        QColor color;
        PdfAlign align;
        double width;
    } others[] = {
        {"text", pdfFa(QStringLiteral("قابل قبول 12.51")), fonts.font(10), Qt::black, PdfAlign::centre, 80},
        {"size", text, fonts.font(9), Qt::black, PdfAlign::centre, 80},
        {"weight", text, fonts.font(10, true), Qt::black, PdfAlign::centre, 80},
        {"colour", text, fonts.font(10), Qt::red, PdfAlign::centre, 80},
        {"alignment", text, fonts.font(10), Qt::black, PdfAlign::start, 80},
        {"width", text, fonts.font(10), Qt::black, PdfAlign::centre, 30},
    };
    // Each entry changes exactly one of the five inputs. It must get a layout other than base that
    // keeps its own inputs and breaks into the same lines with the same height as a layout built
    // directly, so no near match is served a shared layout.
    for (const auto &o : others) {
        SCOPED_TRACE(o.what);
        const auto other = metrics.layout(o.text, o.font, o.color, o.align, o.width);
        EXPECT_NE(other, base);
        EXPECT_EQ(other->text(), o.text);
        EXPECT_EQ(other->font(), o.font);
        EXPECT_EQ(other->color(), o.color);
        EXPECT_EQ(other->width(), o.width);
        const PdfTextLayout fresh(o.text, o.font, o.color, o.align, o.width, metrics);
        ASSERT_EQ(other->lineCount(), fresh.lineCount());
        EXPECT_EQ(other->height(), fresh.height());
        for (int i = 0; i < fresh.lineCount(); ++i)
            EXPECT_EQ(other->lineText(i), fresh.lineText(i));
    }
    // a width measured once in one font is not handed out for another font or text
    const double ten = metrics.textWidth(text, fonts.font(10));
    // A smaller size measures narrower, bold and longer text measure wider, and asking again for
    // the first text and font gives back exactly the first value.
    EXPECT_LT(metrics.textWidth(text, fonts.font(9)), ten);
    EXPECT_GT(metrics.textWidth(text, fonts.font(10, true)), ten);
    EXPECT_GT(metrics.textWidth(text + QStringLiteral(" -"), fonts.font(10)), ten);
    EXPECT_EQ(metrics.textWidth(text, fonts.font(10)), ten);
}

} // namespace
} // namespace qc
