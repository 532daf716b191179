// The geometry of the Levey-Jennings chart: ranges, reference lines, positions, hit test.

#include "core/charts/chart_paint.h"
#include "core/utils/text.h"
#include "support/reading_order.h"
#include "features/biochemistry/chart/lj_chart_model.h"
#include "features/biochemistry/biochem_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace qc {
namespace {

const QColor kGreen(QStringLiteral("#22C55E"));
const QColor kAmber(QStringLiteral("#F59E0B"));

LjPoint pt(double value, bool flagged = false, bool notConfirmed = false)
{
    LjPoint p;
    p.value = value;
    p.z = 0;
    p.color = flagged ? kAmber : kGreen;
    p.flagged = flagged;
    p.notConfirmed = notConfirmed;
    return p;
}

struct RangeCase {
    const char *name;
    std::vector<double> values;
    double centre;
    double spread;
    bool empty;
    double xMax;
    double yMin;
    double yMax;
};

class ChartRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ChartRanges, AxesFollowTheSeries)
{
    const RangeCase &c = GetParam();
    std::vector<LjPoint> points;
    for (double v : c.values)
        points.push_back(pt(v));
    const LjChartModel model(points, c.centre, c.spread);
    ASSERT_EQ(model.isEmpty(), c.empty);
    if (c.empty)
        return;
    EXPECT_DOUBLE_EQ(model.xMax(), c.xMax);
    EXPECT_NEAR(model.yMin(), c.yMin, 1e-9);
    EXPECT_NEAR(model.yMax(), c.yMax, 1e-9);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Inside +-3.2 s the range is 100 +- 6.4 widened by 6 % of 12.8 (0.768) at both ends.
INSTANTIATE_TEST_SUITE_P(
    Series, ChartRanges,
    ::testing::Values(
        RangeCase{"one_point_with_profile", {101}, 100, 2, false, 1, 92.832, 107.168},
        RangeCase{"inside_limits", {99, 101, 100, 102}, 100, 2, false, 3, 92.832, 107.168},
        // 120 is beyond +3 s: the top becomes 120, the range 93.6 .. 120 widened by 1.584.
        RangeCase{"beyond_3sd_above", {100, 120}, 100, 2, false, 1, 92.016, 121.584},
        RangeCase{"beyond_3sd_below", {80, 100, 101}, 100, 2, false, 2, 78.416, 107.984},
        RangeCase{"equal_values_no_spread", {5, 5, 5}, 5, 0, true, 0, 0, 0},
        RangeCase{"no_points", {}, 100, 2, true, 0, 0, 0},
        RangeCase{"negative_spread", {1, 2}, 1.5, -1, true, 0, 0, 0},
        RangeCase{"nan_spread", {1, 2}, 1.5, kNaN, true, 0, 0, 0},
        // Values stored by an older version beyond what the program carries leave the range alone.
        RangeCase{"stored_values_beyond_the_range", {99, 1e300, 101, -1e300, 1.0000001e12, 100}, 100, 2, false, 5, 92.832,
                  107.168}),
    [](const ::testing::TestParamInfo<RangeCase> &info) { return std::string(info.param.name); });

TEST(ChartGeometry, AValueBeyondTheRangeIsNeitherDrawnNorTouched)
{
    const LjChartModel model({pt(99), pt(1e300), pt(101), pt(std::numeric_limits<double>::infinity(), false, true), pt(102, false, true)},
                             100, 2);
    EXPECT_EQ(model.includedSeries(), (std::vector<int>{0, 2}));
    EXPECT_EQ(model.notConfirmedSeries(), (std::vector<int>{4}));
    const QRectF plot(40, 10, 600, 300);
    const LjVisible shown = model.visible(plot);
    for (const QPointF &p : shown.line) {
        EXPECT_TRUE(plot.adjusted(-1, -1, 1, 1).contains(p)) << p.x() << " " << p.y();
    }
    for (int i : shown.dots)
        EXPECT_NE(i, 1);
    for (int i : model.touchedPoints(model.pointPosition(1, plot), plot, 14))
        EXPECT_NE(i, 1);
}

TEST(ChartGeometry, SinglePointSitsAtTheLeftEndAndXRunsToOne)
{
    const LjChartModel model({pt(100)}, 100, 2);
    const QRectF plot(10, 10, 200, 100);
    const QPointF at = model.pointPosition(0, plot);
    EXPECT_DOUBLE_EQ(at.x(), 10);
    EXPECT_DOUBLE_EQ(at.y(), 60); // the centre is the middle of a symmetric range
    EXPECT_EQ(model.xTicks(), std::vector<int>{0});
}

TEST(ChartGeometry, PointsSpreadAcrossThePlotInResultOrder)
{
    const LjChartModel model({pt(100), pt(101, false, true), pt(99)}, 100, 2);
    const QRectF plot(0, 0, 300, 100);
    EXPECT_DOUBLE_EQ(model.pointPosition(1, plot).x(), 150);
    EXPECT_DOUBLE_EQ(model.pointPosition(2, plot).x(), 300);
    EXPECT_LT(model.pointPosition(1, plot).y(), model.pointPosition(2, plot).y()); // higher value, higher up
    EXPECT_EQ(model.includedSeries(), (std::vector<int>{0, 2}));
    EXPECT_EQ(model.notConfirmedSeries(), std::vector<int>{1});
    EXPECT_EQ(model.xTicks(), (std::vector<int>{0, 1, 2}));
}

TEST(ChartGeometry, ReferenceLinesWithLabelsColoursAndDashes)
{
    const LjChartModel model({pt(100)}, 100, 2);
    const std::vector<LjRefLine> lines = model.referenceLines();
    ASSERT_EQ(lines.size(), 7u);
    const struct {
        double value;
        const char *rgb;
        QString label;
        bool left;
    } expected[] = {
        {106, "#ef4444", QStringLiteral(" +3SD = 106.00 "), true},
        {104, "#f59e0b", QStringLiteral(" +2SD = 104.00 "), false},
        {102, "#16a34a", QStringLiteral(" +1SD = 102.00 "), true},
        {100, "#9333ea", QStringLiteral(" میانگین داده‌ها = 100.00 "), false},
        {98, "#16a34a", QStringLiteral(" -1SD = 98.00 "), true},
        {96, "#f59e0b", QStringLiteral(" -2SD = 96.00 "), false},
        {94, "#ef4444", QStringLiteral(" -3SD = 94.00 "), true},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(lines[i].value, expected[i].value);
        EXPECT_EQ(lines[i].color.name(), QString::fromLatin1(expected[i].rgb));
        EXPECT_EQ(lines[i].label, expected[i].label);
        EXPECT_EQ(lines[i].labelLeft, expected[i].left);
        EXPECT_EQ(lines[i].dashed, i != 3);
        EXPECT_DOUBLE_EQ(lines[i].width, i == 3 ? 2.5 : 1.2);
    }
}

// The mean line says whose mean it is, with the names of the tiles; a troponin-sized centre and
// SD keep their digits instead of every label reading "0.00".
TEST(ChartGeometry, TheMeanLineNamesWhoseMeanItIsAndSmallValuesKeepTheirDigits)
{
    AnalyteQc qc;
    for (int i = 0; i < 3; ++i) {
        EvaluatedPoint p;
        p.entry.id = i + 1;
        p.entry.value = 50.0 + i;
        qc.points.append(p);
    }
    qc.stats = Stats::compute({50.0, 51.0, 52.0});
    LotProfile manual;
    manual.mean = 50.0;
    manual.sd = 2.0;
    LotProfile sdOnly;
    sdOnly.sd = 2.0;
    const struct {
        const char *name;
        std::optional<LotProfile> profile;
        QString meanLabel;
    } cases[] = {
        {"a manual profile: the target's mean", manual, QStringLiteral(" میانگین هدف = 50.00 ")},
        {"no profile: the data's mean", std::nullopt, QStringLiteral(" میانگین داده‌ها = 51.00 ")},
        {"a profile without a mean: the data's", sdOnly, QStringLiteral(" میانگین داده‌ها = 51.00 ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qc.profile = c.profile;
        EXPECT_EQ(LjChartModel::fromQc(qc).referenceLines().at(3).label, c.meanLabel);
        LjChartModel grown = LjChartModel::fromQc(AnalyteQc{});
        grown.extendTo(qc);
        EXPECT_EQ(grown.referenceLines().at(3).label, c.meanLabel);
    }

    const std::vector<LjRefLine> small = LjChartModel({pt(0.0042)}, 0.0042, 0.0003, true).referenceLines();
    EXPECT_EQ(small.at(0).label, QStringLiteral(" +3SD = 0.0051 "));
    EXPECT_EQ(small.at(3).label, QStringLiteral(" میانگین هدف = 0.0042 "));
    EXPECT_EQ(small.at(6).label, QStringLiteral(" -3SD = 0.0033 "));
}

TEST(ChartGeometry, GridLinesAreRoundValuesInsideTheRange)
{
    const LjChartModel model({pt(100), pt(101)}, 100, 2);
    const std::vector<double> grid = model.yGrid();
    ASSERT_GE(grid.size(), 4u);
    const double step = grid[1] - grid[0];
    for (double y : grid) {
        EXPECT_GE(y, model.yMin());
        EXPECT_LE(y, model.yMax());
        EXPECT_NEAR(std::remainder(y, step), 0.0, 1e-9);
    }
}

// Hit test against a point placed at a known pixel.
class ChartHitTest : public ::testing::Test {
protected:
    const QRectF plot{0, 0, 400, 200};
    // 0: accepted, 1: warning, 2: accepted and not confirmed, 3: accepted
    const LjChartModel model{{pt(100), pt(103, true), pt(98, false, true), pt(100)}, 100, 2};
};

TEST_F(ChartHitTest, StraightLineDistanceWithinFourteenPixels)
{
    const QPointF at = model.pointPosition(1, plot);
    const struct {
        QPointF offset;
        bool touched;
    } cases[] = {
        {{0, 0}, true},   {{14, 0}, true},     {{0, -14}, true},  {{9.8, 9.8}, true},
        {{10, 10}, false}, {{14.5, 0}, false}, {{0, 20}, false}, // straight above is not enough
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x() << "," << c.offset.y());
        const std::vector<int> touched = model.touchedPoints(at + c.offset, plot);
        EXPECT_EQ(!touched.empty() && touched.front() == 1, c.touched);
    }
}

TEST_F(ChartHitTest, NearestOfASeriesWins)
{
    // Between points 0 and 1 of a tightly packed chart, nearer to 0.
    const LjChartModel packed({pt(100), pt(100.01, true)}, 100, 2);
    const QRectF narrow(0, 0, 10, 200);
    EXPECT_EQ(packed.touchedPoints(QPointF(3, packed.pointPosition(0, narrow).y()), narrow),
              std::vector<int>{0});
    EXPECT_EQ(packed.touchedPoints(QPointF(7, packed.pointPosition(0, narrow).y()), narrow),
              std::vector<int>{1});
}

TEST_F(ChartHitTest, TapOnlyHandsOnFlaggedPoints)
{
    EXPECT_FALSE(model.tapTarget(model.pointPosition(0, plot), plot).has_value());
    EXPECT_FALSE(model.tapTarget(model.pointPosition(2, plot), plot).has_value());
    EXPECT_EQ(model.tapTarget(model.pointPosition(1, plot), plot), 1);
    EXPECT_FALSE(model.tapTarget(QPointF(390, 5), plot).has_value());

    // On a packed chart an accepted circle and a flagged cross are both touched: the circle
    // comes first (its series is first), the tap goes to the cross.
    const LjChartModel packed({pt(100), pt(100, true, true), pt(100)}, 100, 2);
    const QRectF narrow(0, 0, 10, 200);
    const QPointF onCross = packed.pointPosition(1, narrow);
    const std::vector<int> touched = packed.touchedPoints(onCross, narrow);
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_FALSE(packed.points()[touched[0]].notConfirmed);
    EXPECT_EQ(touched[1], 1);
    EXPECT_EQ(packed.tapTarget(onCross, narrow), 1);
}

TEST_F(ChartHitTest, EmptyChartTouchesNothing)
{
    const LjChartModel empty({pt(5), pt(5)}, 5, 0);
    EXPECT_TRUE(empty.touchedPoints(QPointF(0, 0), plot, 1e6).empty());
}

TEST(ChartTooltip, ValueZScoreAndNotes)
{
    LjPoint plain = pt(101.5);
    plain.z = 0.75;
    LjPoint crossed = pt(112, true, true);
    crossed.z = 6.0;
    const LjChartModel model({plain, crossed}, 100, 2);
    EXPECT_EQ(withoutDirectionMarks(model.tooltipText(0)), QStringLiteral("مقدار: 101.5\nZ=0.75"));
    EXPECT_EQ(withoutDirectionMarks(model.tooltipText(1)), QStringLiteral("مقدار: 112.0\nZ=6.00\nخارج از محاسبات (تأییدنشده)"
                                                   "\nکلیک: نمایش در فهرست داده‌ها"));
}

// The tooltip's lines as the chart paints them: a Persian line from the right with its colon
// after its word and its brackets round their word, a line without Persian letters from the left
// with the sign in front of its number.
TEST(ChartTooltip, EachLineReadsInItsOwnDirection)
{
    LjPoint crossed = pt(112, true, true);
    crossed.z = -6.0;
    const LjChartModel model({pt(100), crossed}, 100, 2);
    const QFont font = charts::chartFont(11);
    const QList<charts::TooltipLine> lines = charts::tooltipLines(model.tooltipText(1), font, 120);
    struct Expected {
        QStringList pieces;
        bool rightToLeft;
    };
    const QList<Expected> expected = {
        {{QStringLiteral("مقدار"), QStringLiteral(":"), QStringLiteral("112.0")}, true},
        {{QStringLiteral("Z="), QStringLiteral("-"), QStringLiteral("6.00")}, false},
        {{QStringLiteral("خارج"), QStringLiteral("از"), QStringLiteral("محاسبات"), QStringLiteral("("),
          QStringLiteral("تأییدنشده"), QStringLiteral(")")},
         true},
        {{QStringLiteral("کلیک"), QStringLiteral(":"), QStringLiteral("نمایش")}, true},
    };
    ASSERT_EQ(lines.size(), expected.size());
    double top = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].text.toStdString());
        EXPECT_TRUE(test::readsInOrder(lines[i].text, expected[i].pieces, expected[i].rightToLeft, lines[i].direction, font));
        EXPECT_GE(lines[i].box.top(), top - 1e-9);
        EXPECT_LE(lines[i].box.width(), 120 + 1e-9);
        top = lines[i].box.bottom();
    }
}

TEST(ChartAnimation, InterpolatesRangesAndCommonPoints)
{
    const LjChartModel from({pt(100), pt(102)}, 100, 2);
    const LjChartModel to({pt(110), pt(104), pt(90)}, 100, 4);
    const LjChartModel mid = LjChartModel::interpolate(from, to, 0.5);
    EXPECT_DOUBLE_EQ(mid.spread(), 3);
    EXPECT_DOUBLE_EQ(mid.points()[0].value, 105);
    EXPECT_DOUBLE_EQ(mid.points()[1].value, 103);
    EXPECT_DOUBLE_EQ(mid.points()[2].value, 90); // new points appear at their place
    EXPECT_DOUBLE_EQ(mid.yMax(), (from.yMax() + to.yMax()) / 2);
    EXPECT_DOUBLE_EQ(LjChartModel::interpolate(from, to, 1.0).yMin(), to.yMin());
}


// Labels of the reference lines stand beside the plot's border, at the end their line names,
// where no result can be: each centred on its line while there is room, and where a far result
// draws the lines close together, stacked apart in the order of their lines.
TEST(ChartLabels, LabelsStandBesideThePlotOnTheirLinesOrStackedInOrder)
{
    struct Case {
        const char *name;
        std::vector<double> values;
        bool crowded;
    };
    const std::vector<Case> cases{
        {"quiet series", {100, 100.5, 99.5, 100.2, 99.8, 100.1}, false},
        {"every line hit at both ends", {106, 104, 102, 100, 98, 96, 94, 94, 96, 98, 100, 102, 104, 106}, false},
        {"one result far out", {100, 101, 99, 400, 100}, true},
    };
    const QRectF frame(110, 10, 400, 280);
    const QRectF plot = frame.adjusted(LjChartModel::kEdgeRoom, 0, -LjChartModel::kEdgeRoom, 0);
    const std::vector<QSizeF> sizes{{80, 18}, {84, 18}, {80, 18}, {96, 18}, {78, 18}, {82, 18}, {78, 18}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LjPoint> points;
        for (double v : c.values)
            points.push_back(pt(v, std::abs(v - 100) > 4));
        const LjChartModel model(points, 100, 2);
        const LjChartModel::LabelGutters gutters = model.labelGutters(sizes);
        EXPECT_DOUBLE_EQ(gutters.left, 80 + LjChartModel::kLabelGap);   // the widest of +3, +1, -1, -3SD
        EXPECT_DOUBLE_EQ(gutters.right, 96 + LjChartModel::kLabelGap);  // the mean's
        const std::vector<QRectF> boxes = model.labelBoxes(plot, frame, sizes);
        const std::vector<LjRefLine> lines = model.referenceLines();
        ASSERT_EQ(boxes.size(), lines.size());
        for (size_t k = 0; k < boxes.size(); ++k) {
            EXPECT_EQ(boxes[k].size(), sizes[k]);
            if (lines[k].labelLeft) {
                EXPECT_DOUBLE_EQ(boxes[k].right(), frame.left() - LjChartModel::kLabelGap);
            } else {
                EXPECT_DOUBLE_EQ(boxes[k].left(), frame.right() + LjChartModel::kLabelGap);
            }
            EXPECT_GE(boxes[k].top(), frame.top());
            EXPECT_LE(boxes[k].bottom(), frame.bottom());
            if (!c.crowded) {
                EXPECT_NEAR(boxes[k].center().y(), model.toPixel(0, lines[k].value, plot).y(), 1e-9);
            }
            for (size_t j = 0; j < k; ++j) {
                EXPECT_FALSE(boxes[k].intersects(boxes[j])) << k << " over " << j;
                // The lines run from +3SD down: so do their labels at each end.
                if (lines[j].labelLeft == lines[k].labelLeft) {
                    EXPECT_LT(boxes[j].top(), boxes[k].top()) << j << " and " << k;
                }
            }
        }
    }
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// A series as long as the chart is wide draws every point and every dot, in result order;
// beyond that the line keeps, per pixel column, the lowest and the highest point, every flagged
// dot and cross stays, and plain dots are left out only where another already covers the spot.
TEST(ChartDecimation, DrawsWhatCanBeSeen)
{
    const QRectF plot(10, 10, 400, 280);
    std::vector<LjPoint> few;
    for (int i = 0; i < 300; ++i)
        few.push_back(pt(100 + std::sin(i) * 4, i % 37 == 0, i % 50 == 3));
    const LjChartModel sparse(few, 100, 2);
    const LjVisible all = sparse.visible(plot);
    const std::vector<int> included = sparse.includedSeries();
    ASSERT_EQ(all.line.size(), qsizetype(included.size()));
    for (size_t k = 0; k < included.size(); ++k)
        EXPECT_EQ(all.line[qsizetype(k)], sparse.pointPosition(included[k], plot));
    EXPECT_EQ(all.dots, included);
    EXPECT_EQ(all.crosses, sparse.notConfirmedSeries());

    std::vector<LjPoint> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(pt(100 + std::sin(i * 0.37) * 5 + (i == 12345 ? 30 : 0), i % 211 == 0, i % 97 == 5));
    const LjChartModel dense(many, 100, 2);
    const LjVisible seen = dense.visible(plot);
    EXPECT_TRUE(seen.line.isEmpty());
    EXPECT_LE(seen.strokes.size(), size_t(2 * 402));
    // Every pixel column spans the same heights as the full line's points in it.
    std::map<long, std::pair<double, double>> full, drawn;
    auto widen = [](std::map<long, std::pair<double, double>> &m, QPointF p) {
        auto [it, fresh] = m.try_emplace(long(std::floor(p.x())), p.y(), p.y());
        it->second.first = std::min(it->second.first, p.y());
        it->second.second = std::max(it->second.second, p.y());
    };
    for (int i : dense.includedSeries())
        widen(full, dense.pointPosition(i, plot));
    for (const QLineF &stroke : seen.strokes) {
        widen(drawn, stroke.p1());
        widen(drawn, stroke.p2());
    }
    EXPECT_EQ(drawn, full);
    // The strokes join up: each begins where the one before it ends, or in the same column.
    for (size_t k = 1; k < seen.strokes.size(); ++k)
        EXPECT_TRUE(seen.strokes[k].p1() == seen.strokes[k - 1].p2() ||
                    std::floor(seen.strokes[k].p1().x()) == std::floor(seen.strokes[k - 1].p2().x()))
            << k;

    std::set<int> dots(seen.dots.begin(), seen.dots.end());
    for (int i : dense.includedSeries()) {
        if (many[size_t(i)].flagged) {
            EXPECT_TRUE(dots.count(i)) << i;
        }
    }
    // Flagged dots come last, so that no plain dot hides one.
    const auto firstFlagged = std::find_if(seen.dots.begin(), seen.dots.end(), [&](int i) { return many[size_t(i)].flagged; });
    EXPECT_TRUE(std::all_of(firstFlagged, seen.dots.end(), [&](int i) { return many[size_t(i)].flagged; }));
    EXPECT_LT(seen.dots.size(), 4000u);
    EXPECT_EQ(seen.crosses, dense.notConfirmedSeries());
}

} // namespace
} // namespace qc
