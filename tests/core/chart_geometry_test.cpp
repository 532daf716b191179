#include "core/charts/chart_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qc::charts {
namespace {

TEST(ChartGeometry, NiceStepsAreOneTwoOrFiveTimesAPowerOfTen)
{
    struct Case {
        double span;
        int parts;
        double step;
    };
    const Case cases[] = {
        {13, 5, 2}, {1, 5, 0.2}, {100, 5, 20}, {0.03, 3, 0.01}, {70, 4, 20}, {40, 4, 10}, {0, 5, 1}, {-3, 5, 1},
        {NAN, 5, 1},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(niceStep(c.span, c.parts), c.step) << c.span << " / " << c.parts;
}

TEST(ChartGeometry, TicksAreTheMultiplesInsideTheRangeBothEndsIncluded)
{
    EXPECT_EQ(ticks(0, 13, 2), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(ticks(0, 1, 1), (std::vector<double>{0, 1}));
    EXPECT_EQ(ticks(-3, 3, 2.5), (std::vector<double>{-2.5, 0, 2.5}));
    // 0.1 steps that do not add up exactly still reach the top.
    EXPECT_EQ(ticks(0, 0.3, 0.1).size(), 4u);
    EXPECT_TRUE(ticks(0, 1, 0).empty());
    EXPECT_TRUE(ticks(1, 0, 1).empty());
}

TEST(ChartGeometry, TickLabelsTakeTheDecimalsTheStepNeeds)
{
    struct Case {
        double lo, hi;
        std::vector<QString> labels;
    };
    const Case cases[] = {
        // A 0.5 step written without decimals would read 4, 5, 5, 6, 6.
        {3.84, 6.16, {"4.0", "4.5", "5.0", "5.5", "6.0"}},
        {-0.8, 10.8, {"0", "2", "4", "6", "8", "10"}},
        {0, 0.3, {"0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30"}},
        {-0.25, 0.25, {"-0.2", "-0.1", "0.0", "0.1", "0.2"}},  // no "-0.0"
        {60, 170, {"60", "80", "100", "120", "140", "160"}},
        {1e6, 1.5e6, {"1000000", "1100000", "1200000", "1300000", "1400000", "1500000"}},
    };
    for (const Case &c : cases) {
        const double step = niceStep(c.hi - c.lo, 5);
        EXPECT_EQ(tickLabels(ticks(c.lo, c.hi, step), step), c.labels) << c.lo << ".." << c.hi;
    }
    EXPECT_EQ(stepDecimals(0.1), 1);
    EXPECT_EQ(stepDecimals(0.3 - 0.2), 1);  // a tenth a little below 0.1
    EXPECT_EQ(stepDecimals(20), 0);
    EXPECT_EQ(stepDecimals(0), 0);
}

TEST(ChartGeometry, MappingPutsTheRangeOntoThePlotWithYUpwards)
{
    const PlotMapping m(0, 5, 0, 10, QRectF(40, 10, 500, 200));
    EXPECT_EQ(m.toPixel(0, 0), QPointF(40, 210));
    EXPECT_EQ(m.toPixel(5, 10), QPointF(540, 10));
    EXPECT_EQ(m.toPixel(2.5, 5), QPointF(290, 110));
}

TEST(ChartGeometry, NearestPointWithinTheRadius)
{
    const std::vector<QPointF> points{{0, 0}, {10, 0}, {20, 0}};
    EXPECT_EQ(nearestPoint(points, QPointF(12, 3), 14), 1);
    EXPECT_EQ(nearestPoint(points, QPointF(16, 0), 14), 2);
    EXPECT_EQ(nearestPoint(points, QPointF(10, 30), 14), std::nullopt);
    EXPECT_EQ(nearestPoint({}, QPointF(0, 0), 14), std::nullopt);
}

TEST(ChartGeometry, ColumnExtremesKeepWhatEachPixelColumnShows)
{
    // One point a column: unchanged.
    const QPolygonF sparse{{0, 5}, {1.5, 7}, {3, 2}};
    EXPECT_EQ(columnExtremes(sparse), sparse);
    // Column 0 holds five points: first, lowest value (largest y), highest, last in line order.
    const QPolygonF dense{{0.1, 5}, {0.3, 1}, {0.5, 9}, {0.7, 4}, {0.9, 6}, {1.2, 3}};
    EXPECT_EQ(columnExtremes(dense), (QPolygonF{{0.1, 5}, {0.3, 1}, {0.5, 9}, {0.9, 6}, {1.2, 3}}));
    // The lowest before the highest keeps that order.
    EXPECT_EQ(columnExtremes(QPolygonF{{0.1, 5}, {0.2, 9}, {0.3, 1}, {0.4, 5}}),
              (QPolygonF{{0.1, 5}, {0.2, 9}, {0.3, 1}, {0.4, 5}}));
    EXPECT_TRUE(columnExtremes(QPolygonF()).isEmpty());
    EXPECT_EQ(columnExtremes(QPolygonF{{2, 2}}).size(), 1);
}

TEST(ChartGeometry, MonotoneCurvePassesThroughThePointsAndNeverOvershoots)
{
    const std::vector<std::vector<QPointF>> series{
        {{0, 0}, {1, 10}, {2, 0}},
        {{0, 0}, {1, 0}, {2, 10}, {3, 10.5}, {4, 0}, {5, 0}},
        {{0, 1}, {1, 2}, {2, 100}, {3, 101}},
    };
    for (const auto &points : series) {
        const std::vector<CubicSegment> curve = monotoneCurve(points);
        ASSERT_EQ(curve.size(), points.size() - 1);
        for (size_t i = 0; i < curve.size(); ++i) {
            EXPECT_EQ(curve[i].start, points[i]);
            EXPECT_EQ(curve[i].end, points[i + 1]);
            const double lo = std::min(points[i].y(), points[i + 1].y());
            const double hi = std::max(points[i].y(), points[i + 1].y());
            for (int k = 0; k <= 50; ++k) {
                const QPointF at = pointOn(curve[i], k / 50.0);
                EXPECT_GE(at.y(), lo - 1e-9) << "segment " << i << " t " << k;
                EXPECT_LE(at.y(), hi + 1e-9) << "segment " << i << " t " << k;
            }
        }
    }
    EXPECT_TRUE(monotoneCurve({{0, 1}}).empty());
}

} // namespace
} // namespace qc::charts

namespace qc::charts {
namespace {

// Labels of lines stand at their own places while they are apart; labels that would meet are
// stacked apart in the order of their lines, as near their places as they can be, inside the
// range while they fit there.
TEST(StackLabels, KeepsLabelsApartInTheOrderOfTheirLines)
{
    const struct {
        const char *name;
        std::vector<double> wanted;
        std::vector<double> expected;
    } cases[] = {
        {"apart", {10, 40, 80}, {10, 40, 80}},
        {"two on one place", {50, 50}, {45, 55}},
        {"three close, given out of order", {52, 48, 50}, {60, 40, 50}},
        {"pushed up from the low end", {0, 1}, {5, 15}},
        {"pushed down from the high end", {99, 100}, {80, 90}},
        {"one group meets the next", {20, 21, 30}, {41.0 / 3, 71.0 / 3, 101.0 / 3}},
    };
    for (const auto &c : cases) {
        const std::vector<double> sizes(c.wanted.size(), 8.0);
        const std::vector<double> got = stackLabels(c.wanted, sizes, 5, 98, 2);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.name << " label " << i;
    }
    // More labels than the range holds: none leaves the low end, none overlaps another.
    const std::vector<double> crowded = stackLabels({3, 3, 3, 3}, {8, 8, 8, 8}, 0, 20, 2);
    for (std::size_t i = 0; i < crowded.size(); ++i) {
        EXPECT_GE(crowded[i], 0);
        if (i > 0) {
            EXPECT_GE(crowded[i], crowded[i - 1] + 10 - 1e-9);
        }
    }
}

TEST(LabelBoxWithin, MovesAnEdgeLabelInsideAndLeavesOthersCentred)
{
    EXPECT_EQ(labelBoxWithin(50, 3, QSizeF(20, 10), 0, 100), QRectF(40, 3, 20, 10));
    EXPECT_EQ(labelBoxWithin(98, 3, QSizeF(20, 10), 0, 100), QRectF(80, 3, 20, 10));
    EXPECT_EQ(labelBoxWithin(2, 3, QSizeF(20, 10), 0, 100), QRectF(0, 3, 20, 10));
}

} // namespace
} // namespace qc::charts

#include "core/charts/chart_paint.h"

namespace qc::charts {
namespace {

QRectF square(QPointF centre, double reach)
{
    return QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
}

// A tooltip never hides the point it tells of or the points next to it, and never leaves the
// widget: centred above the point when that is clear, else below it, beside it, or wherever
// is clear nearest to it.
TEST(TooltipBox, ClearOfThePointAndItsNeighboursInsideTheWidget)
{
    const QRectF bounds(0, 0, 400, 300);
    const QSizeF size(100, 50);
    struct Case {
        const char *name;
        QPointF anchor;
        std::vector<QPointF> neighbours;
        std::optional<QRectF> expected;
    };
    const Case cases[] = {
        {"room above", {200, 150}, {}, QRectF(150, 90, 100, 50)},
        {"no room above", {200, 20}, {}, std::nullopt},
        {"at the right edge", {395, 150}, {}, QRectF(300, 90, 100, 50)},
        {"neighbours just above at both sides", {200, 150}, {{170, 120}, {230, 120}}, std::nullopt},
        {"neighbours above and below", {200, 150}, {{190, 95}, {210, 205}}, std::nullopt},
        {"near the top, a neighbour below", {15, 20}, {{30, 45}}, std::nullopt},
        {"a line of close points", {200, 150}, {{185, 140}, {215, 160}, {170, 130}, {230, 170}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QRectF> keep{square(c.anchor, 7)};
        for (QPointF n : c.neighbours)
            keep.push_back(square(n, 7));
        const QRectF box = tooltipBox(size, c.anchor, keep, bounds);
        EXPECT_EQ(box.size(), size);
        EXPECT_TRUE(bounds.contains(box));
        for (const QRectF &k : keep)
            EXPECT_FALSE(box.intersects(k)) << k.center().x() << "," << k.center().y();
        if (c.expected) {
            EXPECT_EQ(box, *c.expected);
        }
        if (std::string(c.name) == "no room above") {
            EXPECT_GT(box.top(), c.anchor.y() + 7);  // under the point, centred
            EXPECT_DOUBLE_EQ(box.center().x(), c.anchor.x());
        }
    }
    // The point itself stays clear even when a chart names nothing to keep clear.
    const QRectF top = tooltipBox(size, {200, 20}, {}, bounds);
    EXPECT_FALSE(top.intersects(square({200, 20}, 5)));
}

} // namespace
} // namespace qc::charts
