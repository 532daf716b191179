#include "features/dashboard/cv_trend_model.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qc {
namespace {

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
    EXPECT_DOUBLE_EQ(modelOf({0, 0.4, 0, 0, 0, 0}).yMax(), 1.0);
    EXPECT_DOUBLE_EQ(modelOf({0, 10, 3, 0, 0, 0}).yMax(), 13.0);
    EXPECT_DOUBLE_EQ(modelOf({0, 0, 0, 0, 0, 0}).yMax(), 1.0);
}

TEST(CvTrendModel, LabelsAreWholePercentsAndNeverRepeat)
{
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
    EXPECT_EQ(modelOf({10, 0, 0, 0, 0, 0}).yTicks(), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
}

TEST(CvTrendModel, TheCurveThroughAPeakNeverDipsBelowZero)
{
    const CvTrendModel m = modelOf({0, 10, 0, 0, 4, 0});
    for (const charts::CubicSegment &s : m.curve())
        for (int k = 0; k <= 40; ++k)
            EXPECT_GE(charts::pointOn(s, k / 40.0).y(), 0.0);
    EXPECT_EQ(m.points().at(1), QPointF(1, 10));
}

TEST(CvTrendModel, HoverFindsTheNearestPointAndShowsItsMonth)
{
    const CvTrendModel m = modelOf({1, 2, 3, 4, 5, 7.778174593052023});
    const QRectF plot = CvTrendModel::plotRect(QSizeF(600, CvTrendModel::kChartHeight));
    const std::vector<QPointF> px = m.pixelPoints(plot);
    EXPECT_EQ(px.front().x(), plot.left());
    EXPECT_EQ(px.back().x(), plot.right());
    EXPECT_EQ(m.hovered(px[2] + QPointF(5, -4), plot), 2);
    EXPECT_EQ(m.hovered(px[5] + QPointF(-3, 3), plot), 5);
    EXPECT_EQ(m.hovered(QPointF(px[2].x(), plot.top() - 100), plot), std::nullopt);
    EXPECT_EQ(m.tooltipText(5), QStringLiteral("فروردین\nCV=7.78٪"));
}

TEST(CvTrendModel, EmptyWithoutAMonthAboveZero)
{
    EXPECT_TRUE(modelOf({0, 0, 0, 0, 0, 0}).isEmpty());
    EXPECT_TRUE(CvTrendModel().isEmpty());
    EXPECT_FALSE(modelOf({0, 0, 0, 0, 0, 0.01}).isEmpty());
}

TEST(CvTrendModel, AChangeMovesEveryMonthLinearly)
{
    const CvTrendModel from = modelOf({2, 2, 2, 2, 2, 2});
    const CvTrendModel to = modelOf({4, 0, 2, 2, 2, 10});
    const CvTrendModel half = CvTrendModel::interpolate(from, to, 0.5);
    EXPECT_DOUBLE_EQ(half.items()[0].cv, 3);
    EXPECT_DOUBLE_EQ(half.items()[1].cv, 1);
    EXPECT_DOUBLE_EQ(half.items()[5].cv, 6);
    EXPECT_DOUBLE_EQ(CvTrendModel::interpolate(from, to, 1).items()[5].cv, 10);
}

} // namespace
} // namespace qc
