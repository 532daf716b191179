/*
 * Checks CvTrendModel, which turns six monthly CV values into everything the trend chart draws:
 * the y-axis top and ticks, points, runs of neighbouring months, cubic curve segments, pixel
 * positions, hover lookup, tooltips, month-label boxes and interpolation between two models. Every
 * test builds its model through modelOf, so month i sits at x = i and carries the i-th month name.
 * A month whose CV is zero, negative or not finite gets no point. Such a month breaks the line and
 * leaves the axis alone, and a model with no positive finite month is empty.
 */
#include "features/dashboard/cv_trend_model.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qc {
namespace {

// Pairs each CV with the month name at the same index, so it takes at most six values.
CvTrendModel modelOf(std::vector<double> cvs)
{
    std::vector<TrendItem> items;
    const QStringList names{"آبان", "آذر", "دی", "بهمن", "اسفند", "فروردین"};
    for (size_t i = 0; i < cvs.size(); ++i)
        items.push_back({cvs[i], names.at(qsizetype(i))});
    return CvTrendModel(items);
}

TEST(CvTrendModel, TheYAxisRunsToTheLargerOfOneAndThirtyPercentAboveTheTop)
{
    // 0.4 × 1.3 = 0.52 is below 1, so the axis stops at 1; 10 × 1.3 = 13 wins over 1; all zeros
    // also give 1.
    EXPECT_DOUBLE_EQ(modelOf({0, 0.4, 0, 0, 0, 0}).yMax(), 1.0);
    EXPECT_DOUBLE_EQ(modelOf({0, 10, 3, 0, 0, 0}).yMax(), 13.0);
    EXPECT_DOUBLE_EQ(modelOf({0, 0, 0, 0, 0, 0}).yMax(), 1.0);
}

TEST(CvTrendModel, AMonthWithACvThatIsNotFiniteKeepsTheAxis)
{
    const double inf = std::numeric_limits<double>::infinity();
    const CvTrendModel m = modelOf({2, inf, 3, std::nan(""), 0, 0});
    // Infinity and NaN are skipped, so the top is the finite 3 and 3 × 1.3 = 3.9.
    EXPECT_DOUBLE_EQ(m.yMax(), 3.9);
    // A month with a non-finite CV shows a dash in place of a number.
    EXPECT_TRUE(m.tooltipText(1).endsWith(QStringLiteral("CV=-")));
    // An infinite CV is not a positive value, so nothing is left to draw.
    EXPECT_TRUE(modelOf({inf, 0, 0, 0, 0, 0}).isEmpty());
}

TEST(CvTrendModel, LabelsAreWholePercentsAndNeverRepeat)
{
    // The tops run from below one percent to four digits, so ticks must be spaced at least one
    // whole percent apart or two labels would round to the same text.
    for (double top : {0.4, 0.9, 1.2, 2.0, 3.3, 7.7, 10.0, 48.0, 77.0, 1234.0}) {
        const CvTrendModel m = modelOf({top, 0, 0, 0, 0, 0});
        QSet<QString> seen;
        const std::vector<double> ticks = m.yTicks();
        ASSERT_GE(ticks.size(), 2u) << top;
        EXPECT_EQ(ticks.front(), 0.0);
        EXPECT_LE(ticks.back(), m.yMax());
        for (double t : ticks) {
            const QString label = CvTrendModel::yLabel(t);
            EXPECT_FALSE(seen.contains(label)) << top << " " << label.toStdString();
            seen.insert(label);
        }
    }
    EXPECT_EQ(CvTrendModel::yLabel(12), QStringLiteral("12٪"));
    // With a top of 10 the axis runs to 13; a step of 2 ends at 12, the last multiple not above
    // 13.
    EXPECT_EQ(modelOf({10, 0, 0, 0, 0, 0}).yTicks(), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
}

TEST(CvTrendModel, TheCurveThroughAPeakNeverDipsBelowZero)
{
    // A sharp peak between near-zero neighbours is where a plain cubic would swing below zero;
    // each segment is sampled at 41 evenly spaced points.
    const CvTrendModel m = modelOf({0.5, 10, 0.2, 0.1, 4, 0.3});
    const std::vector<std::vector<charts::CubicSegment>> curves = m.curves();
    ASSERT_EQ(curves.size(), 1u);
    for (const charts::CubicSegment &s : curves.front())
        for (int k = 0; k <= 40; ++k)
            EXPECT_GE(charts::pointOn(s, k / 40.0).y(), 0.0);
    // Points keep the month index as x and the raw CV as y.
    EXPECT_EQ(m.points().at(1), QPointF(1, 10));
}

// A month without results keeps its stored 0, yet it is no measurement of precision: a point at
// 0 % and a line rising from it would read as precision that got worse.
TEST(CvTrendModel, AMonthWithoutACvHasNoPointAndBreaksTheLine)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> cvs;
        std::vector<QPointF> points;
        std::vector<size_t> runLengths;
    } cases[] = {
        {{2, 0, 3, 4, 0, 5}, {{0, 2}, {2, 3}, {3, 4}, {5, 5}}, {1, 2, 1}},
        {{0, 0, 3, 4, 6, 0}, {{2, 3}, {3, 4}, {4, 6}}, {3}},
        {{0, 0, 0, 0, 0, 2}, {{5, 2}}, {1}},
        {{nan, 2, inf, -1, 3, 0}, {{1, 2}, {4, 3}}, {1, 1}},
        {{1, 2, 3, 4, 5, 6}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}, {6}},
    };
    for (const Case &c : cases) {
        const CvTrendModel m = modelOf(c.cvs);
        EXPECT_EQ(m.points(), c.points);
        std::vector<size_t> lengths;
        for (const std::vector<QPointF> &run : m.runs())
            lengths.push_back(run.size());
        EXPECT_EQ(lengths, c.runLengths);
        // Every curve joins neighbouring months only, and the painter gets finite numbers.
        size_t curves = 0;
        for (const std::vector<charts::CubicSegment> &curve : m.curves()) {
            ++curves;
            for (const charts::CubicSegment &s : curve) {
                // Each segment spans exactly one month, so no curve bridges a month without a
                // point.
                EXPECT_DOUBLE_EQ(s.end.x() - s.start.x(), 1.0);
                for (const QPointF &q : {s.start, s.control1, s.control2, s.end})
                    EXPECT_TRUE(std::isfinite(q.x()) && std::isfinite(q.y()));
            }
        }
        // One curve for each run of two or more points; a lone point draws no curve.
        EXPECT_EQ(curves, size_t(std::count_if(lengths.begin(), lengths.end(), [](size_t n) { return n >= 2; })));
        EXPECT_TRUE(std::isfinite(m.yMax()));
        for (const QPointF &px : m.pixelPoints(CvTrendModel::plotRect(QSizeF(600, CvTrendModel::kChartHeight))))
            EXPECT_TRUE(std::isfinite(px.x()) && std::isfinite(px.y()));
    }
    // Only 2 is a finite positive value: 2 × 1.3 = 2.6.
    EXPECT_DOUBLE_EQ(modelOf({nan, 2, inf, 0, 0, 0}).yMax(), 2.6);
    EXPECT_TRUE(modelOf({nan, inf, -inf, -2, 0, 0}).isEmpty());
}

TEST(CvTrendModel, HoverFindsTheNearestPointAndShowsItsMonth)
{
    {
        // Months without a point give no hover, and the months after them keep their own names.
        const CvTrendModel m = modelOf({0, 2, 0, 4, 0, 0});
        const QRectF plot = CvTrendModel::plotRect(QSizeF(600, CvTrendModel::kChartHeight));
        const charts::PlotMapping map = m.mapping(plot);
        EXPECT_EQ(m.hovered(map.toPixel(3, 4), plot), 3);
        EXPECT_EQ(m.hovered(map.toPixel(1, 2), plot), 1);
        // Hovering where a month without a point would sit finds nothing, even at its own x.
        EXPECT_EQ(m.hovered(map.toPixel(2, 0), plot), std::nullopt);
        EXPECT_EQ(m.hovered(map.toPixel(0, 0), plot), std::nullopt);
    }
    const CvTrendModel m = modelOf({1, 2, 3, 4, 5, 7.778174593052023});
    const QRectF plot = CvTrendModel::plotRect(QSizeF(600, CvTrendModel::kChartHeight));
    const std::vector<QPointF> px = m.pixelPoints(plot);
    // The first month sits on the plot's left edge and the last on its right edge.
    EXPECT_EQ(px.front().x(), plot.left());
    EXPECT_EQ(px.back().x(), plot.right());
    // A few pixels off the point still hovers that month.
    EXPECT_EQ(m.hovered(px[2] + QPointF(5, -4), plot), 2);
    EXPECT_EQ(m.hovered(px[5] + QPointF(-3, 3), plot), 5);
    // Far above the plot nothing is hovered, so the search is bounded vertically as well.
    EXPECT_EQ(m.hovered(QPointF(px[2].x(), plot.top() - 100), plot), std::nullopt);
    // The month name, then a newline and the CV rounded to two decimals: 7.778… shows as 7.78.
    EXPECT_EQ(m.tooltipText(5), QStringLiteral("فروردین\nCV=7.78٪"));
}

TEST(CvTrendModel, EmptyWithoutAMonthAboveZero)
{
    EXPECT_TRUE(modelOf({0, 0, 0, 0, 0, 0}).isEmpty());
    EXPECT_TRUE(CvTrendModel().isEmpty());
    // Any positive value, however small, is enough to draw.
    EXPECT_FALSE(modelOf({0, 0, 0, 0, 0, 0.01}).isEmpty());
}

TEST(CvTrendModel, AChangeMovesEveryMonthLinearly)
{
    const CvTrendModel from = modelOf({2, 2, 2, 2, 2, 2});
    const CvTrendModel to = modelOf({4, 0, 2, 2, 2, 10});
    // Halfway, 2→4 gives 3 and 2→10 gives 6.
    const CvTrendModel half = CvTrendModel::interpolate(from, to, 0.5);
    EXPECT_DOUBLE_EQ(half.items()[0].cv, 3);
    EXPECT_DOUBLE_EQ(half.items()[5].cv, 6);
    // A month that loses its results does not glide down to 0: its point is gone at once.
    EXPECT_FALSE(half.hasPoint(1));
    const CvTrendModel back = CvTrendModel::interpolate(to, from, 0.5);
    // A month that gains results takes its target value at once: 2, not the halfway 1.
    EXPECT_DOUBLE_EQ(back.items()[1].cv, 2);
    EXPECT_DOUBLE_EQ(CvTrendModel::interpolate(from, to, 1).items()[5].cv, 10);
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// The first and last month names stand whole inside the chart at every width, apart.
TEST(CvTrendModel, MonthNamesStayWholeInsideTheChart)
{
    const CvTrendModel m = modelOf({1, 2, 3, 4, 5, 6});
    const QSizeF label(70, 16);  // wider than any month name
    for (const double width : {200.0, 320.0, 640.0, 1200.0}) {
        for (int i = 0; i < 6; ++i) {
            const QRectF box = m.monthLabelBox(i, label, QSizeF(width, 220));
            EXPECT_GE(box.left(), 0) << width << " month " << i;
            EXPECT_LE(box.right(), width) << width << " month " << i;
        }
        // Labels kept inside the width must not swap: month 4 stays left of month 5.
        EXPECT_LE(m.monthLabelBox(4, label, QSizeF(width, 220)).center().x(),
                  m.monthLabelBox(5, label, QSizeF(width, 220)).center().x());
    }
}

} // namespace
} // namespace qc
