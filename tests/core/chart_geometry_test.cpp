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
