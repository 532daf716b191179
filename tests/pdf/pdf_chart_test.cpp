/*
 * Checks the geometry PdfChartGeometry::compute derives from series, reference lines, index or
 * plain x, the y tick choice and a chart size, and what ChartPainter draws from the same inputs.
 * Table-driven and single cases pin exact ranges and plot edges, tick counts and thinning, bar
 * widths, the dropping of non-finite values, and where reference-line labels sit. Two recording
 * canvases capture draw calls. PlacingCanvas also keeps each plain text's box, so the last test
 * can compare labels against markers placed by a geometry computed with the canvas's own text
 * widths.
 */
#include "core/pdf/pdf_chart.h"

#include "support/pdf_fixture.h"

#include <QPdfWriter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qc {
namespace {

// Gives the values x positions 1, 2, 3 and so on, the index form these tests pass to compute.
QList<QPointF> indexed(const QList<double> &values)
{
    QList<QPointF> out;
    for (int i = 0; i < values.size(); ++i)
        out.append(QPointF(i + 1, values[i]));
    return out;
}

// Keeps only the tick values and drops their texts, so tick positions can be compared as a list.
QList<double> tickValues(const QList<PdfChartGeometry::Tick> &ticks)
{
    QList<double> out;
    for (const auto &t : ticks)
        out.append(t.value);
    return out;
}

TEST(PdfChartGeometry, RangesPlotAndTicks)
{
    const QSizeF size(500, 190);
    struct Case {
        const char *name;
        QList<PdfSeries> series;
        QList<PdfRefLine> lines;
        bool indexX;
        bool yTicks;
        double xLo, xHi, yLo, yHi, left, right;
    };
    // These two series differ from a plain PdfSeries by the final true, which makes them bars, as
    // BarWidthsAreHeldBetween3And36 also relies on.
    const PdfSeries bars010(indexed({0, 10}), Qt::blue, true, true, false, 1.1, {}, PdfMarker::dot, true);
    const PdfSeries bars0102(indexed({0, 10, -2}), Qt::blue, true, true, false, 1.1, {}, PdfMarker::dot, true);
    // The y range is padded by 6% of its span on each side. Values 0, 10 and -2 span 12, so 0.72
    // gives -2.72 to 10.72, and lines at 0 and 10 around data 5 and 6 give -0.6 to 10.6. Bars with
    // no value below 0 keep 0 as the bottom. Left is 38 with y ticks and 6 without, and a labelled
    // line pulls the right edge from 492 to 438.
    const Case cases[] = {
        {"one point", {PdfSeries({{3, 5}})}, {}, false, true, 3 - 1.08, 3 + 1.08, 5 - 1.12, 5 + 1.12, 38, 492},
        {"one point, index x", {PdfSeries({{1, 5}})}, {}, true, true, 0.5, 1.5, 5 - 1.12, 5 + 1.12, 38, 492},
        {"bars 0 and 10", {bars010}, {}, true, false, 0.5, 2.5, 0, 10.6, 6, 492},
        {"bars 0, 10 and -2", {bars0102}, {}, true, false, 0.5, 3.5, -2.72, 10.72, 6, 492},
        {"reference lines widen y", {PdfSeries(indexed({5, 6}))}, {PdfRefLine(10), PdfRefLine(0)}, true, true, 0.5, 2.5,
         -0.6, 10.6, 38, 492},
        {"a labelled line moves the right edge", {PdfSeries(indexed({5, 6}))}, {PdfRefLine(5.5, Qt::red, "Mean 5.50")}, true,
         true, 0.5, 2.5, 4.94, 6.06, 38, 438},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PdfChartGeometry g = PdfChartGeometry::compute(c.series, c.lines, c.indexX, c.yTicks, size);
        ASSERT_FALSE(g.empty);
        EXPECT_NEAR(g.xLo, c.xLo, 1e-9);
        EXPECT_NEAR(g.xHi, c.xHi, 1e-9);
        EXPECT_NEAR(g.yLo, c.yLo, 1e-9);
        EXPECT_NEAR(g.yHi, c.yHi, 1e-9);
        EXPECT_DOUBLE_EQ(g.left, c.left);
        EXPECT_DOUBLE_EQ(g.right, c.right);
        // For a chart 190 high, the plot runs from 14 to 184 in every case here, whatever the
        // data.
        EXPECT_DOUBLE_EQ(g.bottom, 14);
        EXPECT_DOUBLE_EQ(g.top, 184);
        // Five y ticks are expected when asked for and none otherwise.
        EXPECT_EQ(g.yTicks.size(), c.yTicks ? 5 : 0);
    }
}

TEST(PdfChartGeometry, TheReportExampleMapsItsPoints)
{
    // centre 100, spread 2, values 98, 101, 104.5 with the seven labelled lines, on the body width
    QList<PdfRefLine> lines;
    // Seven labelled lines from 106 down to 94, two apart.
    for (int k = 3; k >= -3; --k)
        lines.append(PdfRefLine(100 + 2 * k, Qt::red, QStringLiteral("x")));
    const PdfChartGeometry g =
        PdfChartGeometry::compute({PdfSeries(indexed({98, 101, 104.5}))}, lines, true, false, QSizeF(539.28, 190));
    // The lines span 94 to 106 and cover every value, so the span is 12 and 6% padding gives 93.28
    // and 106.72.
    EXPECT_NEAR(g.yLo, 93.28, 1e-9);
    EXPECT_NEAR(g.yHi, 106.72, 1e-9);
    EXPECT_NEAR(g.right, 539.28 - 62, 1e-9);
    // Without y ticks the left edge is 6, and the labels set the right edge at 477.28. With x from
    // 0.5 to 3.5, X(1) = 6 + (0.5 / 3) × 471.28 ≈ 84.547. 100 is the middle of the y range, so
    // Y(100) is midway between 14 and 184, which is 99.
    EXPECT_NEAR(g.X(1), 84.547, 1e-3);
    EXPECT_NEAR(g.Y(100), 99.0, 1e-9);
    // Index x gives one tick per point here and no vertical grid lines.
    EXPECT_EQ(tickValues(g.xTicks), (QList<double>{1, 2, 3}));
    EXPECT_TRUE(g.yTicks.isEmpty());
    EXPECT_FALSE(g.xGrid);
}

TEST(PdfChartGeometry, IndexLabelsThinOutAndPlainXGetsFiveGridLines)
{
    QList<double> twenty(20, 1.0), fortyFive(45, 1.0);
    // Twenty index points keep a tick each. With 45 points only every third is kept: 1, 4 and so
    // on up to 43, fifteen ticks.
    auto g = PdfChartGeometry::compute({PdfSeries(indexed(twenty))}, {}, true, true, QSizeF(500, 190));
    EXPECT_EQ(g.xTicks.size(), 20);
    g = PdfChartGeometry::compute({PdfSeries(indexed(fortyFive))}, {}, true, true, QSizeF(500, 190));
    QList<double> expected;
    for (int k = 1; k <= 43; k += 3)
        expected.append(k);
    EXPECT_EQ(tickValues(g.xTicks), expected);

    // Plain x gets five ticks and grid lines. The y values 1 and 2 padded by 6% start at 0.94, the
    // first y label. The x range also reaches below 0, so the first x label is -0.40.
    g = PdfChartGeometry::compute({PdfSeries({{0, 1}, {10, 2}})}, {}, false, true, QSizeF(500, 190));
    ASSERT_EQ(g.xTicks.size(), 5);
    EXPECT_TRUE(g.xGrid);
    EXPECT_EQ(g.xTicks.first().text, QStringLiteral("-0.40"));
    EXPECT_EQ(g.yTicks.first().text, QStringLiteral("0.94"));
}

TEST(PdfChartGeometry, BarWidthsAreHeldBetween3And36)
{
    // Builds a bar series of n equal values at index positions.
    const auto bars = [](int n) {
        QList<double> v(n, 1.0);
        return PdfSeries(indexed(v), Qt::blue, true, true, false, 1.1, {}, PdfMarker::dot, true);
    };
    // Two bars would be wider than 36 and are held at 36; 400 bars would be narrower than 3 and
    // are held at 3.
    auto g = PdfChartGeometry::compute({bars(2)}, {}, true, true, QSizeF(500, 190));
    EXPECT_DOUBLE_EQ(g.barWidths.at(0), 36);
    g = PdfChartGeometry::compute({bars(400)}, {}, true, true, QSizeF(500, 190));
    EXPECT_DOUBLE_EQ(g.barWidths.at(0), 3);
    // A series that is not bars gets width 0. The bar series beside it gets 55% of one index step.
    g = PdfChartGeometry::compute({PdfSeries(indexed({1, 2}), Qt::blue), bars(8)}, {}, true, true, QSizeF(500, 190));
    EXPECT_DOUBLE_EQ(g.barWidths.at(0), 0);
    EXPECT_NEAR(g.barWidths.at(1), (g.X(1) - g.X(0)) * 0.55, 1e-9);
    // With plain x, bars get the fixed width 8.
    g = PdfChartGeometry::compute({bars(8)}, {}, false, true, QSizeF(500, 190));
    EXPECT_DOUBLE_EQ(g.barWidths.at(0), 8);
}

TEST(PdfChartGeometry, ValuesThatAreNotFiniteTakeNoPart)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const PdfSeries series(indexed({98, nan, 101, inf, 104.5, 99}));
    // NaN and infinite values and reference lines are left out of the range, so y spans only 98 to
    // 104.5 with padding, 6.5 × 1.12. map returns nothing for the left-out points.
    const PdfChartGeometry g =
        PdfChartGeometry::compute({series}, {PdfRefLine(nan), PdfRefLine(-inf)}, true, false, QSizeF(500, 190));
    ASSERT_FALSE(g.empty);
    EXPECT_TRUE(std::isfinite(g.yLo) && std::isfinite(g.yHi));
    EXPECT_NEAR(g.yHi - g.yLo, (104.5 - 98) * 1.12, 1e-9);
    EXPECT_FALSE(g.map(series.points.at(1)).has_value());
    EXPECT_FALSE(g.map(series.points.at(3)).has_value());
    const auto runs = g.runs(series);  // broken at each gap, never joined across it
    // The values split as 98 | 101 | 104.5, 99, giving runs of one, one and two points.
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].size(), 1);
    EXPECT_EQ(runs[1].size(), 1);
    EXPECT_EQ(runs[2].size(), 2);

    // When no finite point remains, or the series is empty, the geometry is empty even though a
    // finite reference line is present.
    EXPECT_TRUE(PdfChartGeometry::compute({PdfSeries(indexed({nan, inf}))}, {PdfRefLine(5)}, true, true, QSizeF(500, 190)).empty);
    EXPECT_TRUE(PdfChartGeometry::compute({PdfSeries()}, {PdfRefLine(5)}, true, true, QSizeF(500, 190)).empty);
}

TEST(ChartPainter, DrawsNothingWithoutPointsAndOnlyFiniteShapesOtherwise)
{
    // Output goes to /dev/null because only the recorded calls matter. The metrics still come from
    // a PDF writer.
    QPdfWriter device(QStringLiteral("/dev/null"));
    const PdfMetrics metrics(&device);
    const QFont font = PdfFonts::load().font(10);
    {
        // With an empty series the painter records nothing: no frame, no line, no label.
        test::RecordingCanvas canvas(metrics);
        ChartPainter(font, {PdfSeries()}, {PdfRefLine(3, Qt::red, "L")}, true, true).paint(canvas, QRectF(0, 0, 500, 190));
        EXPECT_EQ(canvas.strokes + canvas.boxes + canvas.plain.size() + canvas.discs.size(), 0);
    }
    test::RecordingCanvas canvas(metrics);
    const double nan = std::nan("");
    QList<QColor> colours = {Qt::green};  // shorter than the points: the rest take the series colour
    ChartPainter(font, {PdfSeries(indexed({1, nan, 2, 3}), Qt::blue, true, true, false, 1.1, colours)},
                 {PdfRefLine(2, Qt::red, QStringLiteral("Mean 2.00"))}, true, false)
        .paint(canvas, QRectF(28, 100, 500, 190));
    // The three finite values give three discs. Each must lie inside the chart rectangle, which
    // includes its offset on the page.
    EXPECT_EQ(canvas.discs.size(), 3);
    ASSERT_EQ(canvas.polylines.size(), 1);  // the lone first point draws no line
    EXPECT_EQ(canvas.polylines[0].size(), 2);
    for (const QPointF &p : canvas.discs) {
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
        EXPECT_TRUE(QRectF(28, 100, 500, 190).contains(p));
    }
    // The reference line's label reaches the canvas as plain text.
    EXPECT_TRUE(canvas.plain.contains(QStringLiteral("Mean 2.00")));
    EXPECT_EQ(canvas.boxes, 1);  // the frame
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// The labels of reference lines beside the plot never print on top of each other: a label
// stands just under its line where there is room, and labels of lines drawn close together by
// a wide range (a sigma in the thousands beside 6 and 3; an outlier far past the SD lines) are
// stacked apart in the order of their lines, inside the chart.
TEST(PdfChartGeometry, ReferenceLabelsStandApartInTheOrderOfTheirLines)
{
    const QSizeF size(539, 210);
    const QList<PdfRefLine> sigma = {PdfRefLine(6, Qt::green, QStringLiteral("Sigma 6")),
                                     PdfRefLine(3, Qt::red, QStringLiteral("Sigma 3"))};
    QList<PdfRefLine> sd;
    // Seven SD lines from 94 to 106, labelled -3SD through 3SD.
    for (int k = -3; k <= 3; ++k)
        sd << PdfRefLine(100 + 2 * k, Qt::blue, QStringLiteral("%1SD").arg(k));
    const struct {
        const char *name;
        QList<PdfSeries> series;
        QList<PdfRefLine> lines;
        bool crowded;
    } charts[] = {
        {"sigma 9990 and -4", {PdfSeries({{1, 9990}, {2, -4}}, Qt::black, false, false, false, 1.1, {}, PdfMarker::dot, true)}, sigma, true},
        {"sigma 2 to 8", {PdfSeries({{1, 8}, {2, 2}}, Qt::black, false, false, false, 1.1, {}, PdfMarker::dot, true)}, sigma, false},
        {"SD lines and an outlier", {PdfSeries({{1, 100}, {2, 101}, {3, 5000}})}, sd, true},
        {"SD lines", {PdfSeries({{1, 100}, {2, 95}, {3, 105}})}, sd, false},
    };
    for (const auto &c : charts) {
        SCOPED_TRACE(c.name);
        // compute gives one label baseline per reference line, in the order of the lines.
        const PdfChartGeometry g = PdfChartGeometry::compute(c.series, c.lines, true, true, size);
        ASSERT_EQ(g.labelBaselines.size(), c.lines.size());
        QList<std::pair<double, double>> byLine;  // (line's y, label's baseline)
        for (int i = 0; i < c.lines.size(); ++i) {
            const double baseline = g.labelBaselines[i];
            ASSERT_TRUE(std::isfinite(baseline));
            // Every baseline is finite and no lower than kLabelDrop below the plot bottom. It also
            // leaves 6.5 above itself within the chart's height for the text.
            EXPECT_GE(baseline, g.bottom - PdfChartGeometry::kLabelDrop - 1e-9);
            EXPECT_LE(baseline + 6.5, size.height());  // the text's top stays on the chart
            // When the lines are not crowded, each label sits exactly kLabelDrop below its own
            // line.
            if (!c.crowded) {
                EXPECT_NEAR(baseline, g.Y(c.lines[i].y) - PdfChartGeometry::kLabelDrop, 1e-9);
            }
            byLine << std::pair{g.Y(c.lines[i].y), baseline};
        }
        // Sorting by line position and then checking neighbouring baselines shows the labels keep
        // their lines' order and stand at least kLabelSpacing apart.
        std::sort(byLine.begin(), byLine.end());
        for (int i = 1; i < byLine.size(); ++i)
            EXPECT_GE(byLine[i].second - byLine[i - 1].second, PdfChartGeometry::kLabelSpacing - 1e-9) << "label " << i;
    }
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// Records where every plain text (the chart's numbers and line labels) and every dot is drawn.
class PlacingCanvas : public test::RecordingCanvas {
public:
    using test::RecordingCanvas::RecordingCanvas;
    struct Placed {
        QString text;
        QRectF box;  // on the page, y downwards
    };
    // Records the call as the base class does. It then stores a box that starts one font size
    // above the baseline, is 1.3 sizes tall and is as wide as plainTextWidth measures.
    void plainText(QPointF baseline, const QString &text, const QFont &font, const QColor &color) override
    {
        test::RecordingCanvas::plainText(baseline, text, font, color);
        const double size = font.pointSizeF();
        placed.append({text, QRectF(baseline.x(), baseline.y() - size, plainTextWidth(text, font), size * 1.3)});
    }
    QList<Placed> placed;
};

// The chart of the combined report and of a tool report, for a few to very many results and at
// the page's width and a narrow one, with labels short and long: no label printed beside the
// plot stands over a result, and every label lies whole on the chart.
TEST(ChartPainter, NoLabelStandsOverAPoint)
{
    QPdfWriter device(QStringLiteral("/dev/null"));
    const PdfMetrics metrics(&device);
    const QFont font = PdfFonts::load().font(6.5);
    const struct {
        const char *name;
        double mean, sd;
        int decimals;
    } scales[] = {{"mean 100", 100, 2, 2}, {"mean 1234567.25", 1234567.25, 31000, 2}, {"mean 0.0042", 0.0042, 0.0003, 6}};
    // Every combination of two widths, four point counts, three scales and y labels on or off: 48
    // charts.
    for (const double width : {539.0, 300.0}) {
        for (const int n : {1, 2, 20, 500}) {
            for (const auto &scale : scales) {
                for (const bool yTicks : {false, true}) {
                    SCOPED_TRACE(std::to_string(width) + " wide, " + std::to_string(n) + " points, " + scale.name +
                                 (yTicks ? ", y labels" : ""));
                    QList<QPointF> included, excluded;
                    for (int i = 0; i < n; ++i) {
                        // Every line in turn, the newest two on the mean, one far out.
                        double k = (i % 7) - 3;
                        if (i >= n - 2)
                            k = 0;
                        // With more than two points, the middle one is set 9 SD out. Every
                        // eleventh point from index 4 goes to a separate red cross series.
                        if (n > 2 && i == n / 2)
                            k = 9;
                        (i % 11 == 4 ? excluded : included).append(QPointF(i + 1, scale.mean + k * scale.sd));
                    }
                    QList<PdfSeries> series{PdfSeries(included)};
                    // The cross series is added only when it has points, so charts of 1 or 2
                    // points have a single series.
                    if (!excluded.isEmpty())
                        series.append(PdfSeries(excluded, Qt::red, false, true, false, 1.1, {}, PdfMarker::cross));
                    QList<PdfRefLine> lines;
                    // Seven lines from +3SD to -3SD, each labelled with its name and its value at
                    // the scale's decimals.
                    for (int k = 3; k >= -3; --k) {
                        const QString name = k == 0 ? QStringLiteral("Mean ") : QStringLiteral("%1%2SD ").arg(k > 0 ? "+" : "").arg(k);
                        lines.append(PdfRefLine(scale.mean + k * scale.sd, Qt::blue,
                                                name + QString::number(scale.mean + k * scale.sd, 'f', scale.decimals)));
                    }
                    PlacingCanvas canvas(metrics);
                    // The chart sits at (28, 100) on the page, so recorded positions include that
                    // offset.
                    const QRectF rect(28, 100, width, 190);
                    ChartPainter(font, series, lines, true, yTicks).paint(canvas, rect);
                    ASSERT_FALSE(canvas.placed.isEmpty());
                    QList<QRectF> markers;
                    // Each included point is recorded as a disc and gets a 4.6-wide square around
                    // its centre.
                    for (const QPointF &d : canvas.discs)
                        markers.append(QRectF(d - QPointF(2.3, 2.3), QSizeF(4.6, 4.6)));
                    // Crosses are not recorded as discs, so their places come from a geometry
                    // built from the same inputs and the canvas's text width. X is shifted by the
                    // rect's left, y is counted up from the rect's bottom, and each gets a 5.6
                    // square.
                    const PdfChartGeometry g = PdfChartGeometry::compute(
                        series, lines, true, yTicks, rect.size(),
                        [&](const QString &t) { return canvas.plainTextWidth(t, font); });
                    for (const QPointF &p : excluded)
                        markers.append(QRectF(QPointF(rect.left() + g.X(p.x()) - 2.8, rect.bottom() - g.Y(p.y()) - 2.8),
                                              QSizeF(5.6, 5.6)));
                    // Discs and crosses together must account for all n points.
                    ASSERT_EQ(markers.size(), n);
                    // Every plain text must stay within the chart's left and right edges and clear
                    // every marker's box.
                    for (const PlacingCanvas::Placed &label : canvas.placed) {
                        EXPECT_GE(label.box.left(), rect.left() - 1e-9) << label.text.toStdString();
                        EXPECT_LE(label.box.right(), rect.right() + 1e-9) << label.text.toStdString();
                        for (const QRectF &m : markers)
                            EXPECT_FALSE(label.box.intersects(m)) << label.text.toStdString() << " over a point";
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace qc
