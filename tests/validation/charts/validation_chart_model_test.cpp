/*
 * Checks the chart model behind the validation charts. The tests cover how its factories
 * (linearity, cellLin, regression, elisa, scatterWithLine) turn results into data points, a
 * reference line, axis ranges, titles and tick labels, and when they yield an empty model. The
 * builders at the top set only the fields each test reads. Later tests place the model in pixels
 * through plotRect, dataPixel and pointAt at a fixed size. They also blend two models with
 * interpolate and check where bottom-axis labels land at several widths.
 */
#include "features/validation/charts/validation_chart_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace qc {
namespace {

// Non-finite inputs, used to show that ranges and data skip NaN and infinity.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Every pixel test uses this size: 600 wide and the model's fixed height.
const QSizeF kSize(600, ValidationChartModel::kHeight);

// Compares both ends of a range within 1e-9 and tags any failure with the case name.
void expectRange(Range got, double lo, double hi, const std::string &what)
{
    EXPECT_NEAR(got.lo, lo, 1e-9) << what;
    EXPECT_NEAR(got.hi, hi, 1e-9) << what;
}

// Sets only expected and observed; the other fields keep their defaults.
LinearityPoint linPoint(double expected, double observed)
{
    LinearityPoint p;
    p.expected = expected;
    p.observed = observed;
    return p;
}

CellLinPoint cellTube(double expected, double mean)
{
    CellLinPoint t;
    t.expected = expected;
    t.mean = mean;
    return t;
}

// Makes one ElisaLinPoint per value, in the given order, with only recovery set.
QList<ElisaLinPoint> recoveries(const QList<double> &values)
{
    QList<ElisaLinPoint> out;
    for (double v : values) {
        ElisaLinPoint p;
        p.recovery = v;
        out.append(p);
    }
    return out;
}

// n is the pair count stored in the result; TooLittleToDraw shows n = 0 leaves a two-pair
// regression empty.
RegressionResult lineResult(int n, double slope, double intercept)
{
    RegressionResult r;
    r.n = n;
    r.slope = slope;
    r.intercept = intercept;
    return r;
}

TEST(ValidationChartModel, BoundsWidenByEightPercent)
{
    // With no values the range falls back to 0..1. Otherwise the span grows by 8 % at each end:
    // 0..10 has span 10, so 0.8 is added below and above.
    expectRange(bounds({}), 0, 1, "none");
    // Equal values: 4..6, then 8 % of 2 at both ends.
    expectRange(bounds({5, 5}), 3.84, 6.16, "equal");
    expectRange(bounds({0, 10}), -0.8, 10.8, "0..10");
    // Order does not matter, and NaN or infinity is dropped before min and max are taken, so these
    // give the same -0.8..10.8.
    expectRange(bounds({10, 0, 5}), -0.8, 10.8, "unsorted");
    expectRange(bounds({kNaN, 0, kInf, 10}), -0.8, 10.8, "non-finite ignored");
}

TEST(ValidationChartModel, ElisaYAxisAlwaysCovers60To140)
{
    struct Case {
        double lowest, highest, lo, hi;
    };
    // Each case gives the lowest and highest recovery, then the expected y range. The range stays
    // 60..140 unless a recovery comes within 10 of an edge; then that edge moves 10 past the
    // recovery and is rounded outward to a multiple of 10.
    const Case cases[] = {
        {95, 105, 60, 140},
        {100, 155, 60, 170},  // ceil(165 / 10) * 10
        {45, 100, 30, 140},   // floor(35 / 10) * 10
        {0, 100, -10, 140},
    };
    for (const Case &c : cases) {
        const ValidationChartModel m = ValidationChartModel::elisa(recoveries({c.highest, c.lowest}));
        expectRange(m.yRange(), c.lo, c.hi, std::to_string(c.lowest) + ".." + std::to_string(c.highest));
    }
    const ValidationChartModel m = ValidationChartModel::elisa(recoveries({100, 90, 80}));
    // Three dilutions sit at x = 0, 1 and 2, one per index, and are labelled with doubling
    // dilutions.
    expectRange(m.xRange(), 0, 2, "x");
    EXPECT_EQ(m.xLabels(), (std::vector<QString>{"1:1", "1:2", "1:4"}));
    // Every y tick label ends with the Arabic-script percent sign.
    for (const QString &label : m.yLabels())
        EXPECT_TRUE(label.endsWith(QStringLiteral("٪"))) << label.toStdString();
    // The guide lines at 120 and 80 come first, then the 100 line, which is drawn solid.
    ASSERT_EQ(m.extraLines().size(), 3u);
    EXPECT_EQ(m.extraLines()[0].y, 120);
    EXPECT_EQ(m.extraLines()[1].y, 80);
    EXPECT_EQ(m.extraLines()[2].y, 100);
    EXPECT_FALSE(m.extraLines()[2].dashed);
    // Unlike the scatter charts, the ELISA points are joined by lines.
    EXPECT_TRUE(m.connected());
}

TEST(ValidationChartModel, TooLittleToDraw)
{
    // Linearity, cell linearity and ELISA each draw from two points. Regression stays empty with
    // two pairs and n = 0 but draws with three pairs and n = 3. A default-built model is empty
    // too.
    EXPECT_TRUE(ValidationChartModel::linearity({linPoint(1, 1)}).isEmpty());
    EXPECT_FALSE(ValidationChartModel::linearity({linPoint(1, 1), linPoint(2, 2)}).isEmpty());
    EXPECT_TRUE(ValidationChartModel::cellLin({cellTube(0, 0.1)}).isEmpty());
    EXPECT_FALSE(ValidationChartModel::cellLin({cellTube(0, 0.1), cellTube(24, 23.8)}).isEmpty());
    EXPECT_TRUE(ValidationChartModel::regression({1, 2}, {1, 2}, lineResult(0, 0, 0)).isEmpty());
    EXPECT_FALSE(ValidationChartModel::regression({1, 2, 3}, {1, 2, 3}, lineResult(3, 1, 0)).isEmpty());
    EXPECT_TRUE(ValidationChartModel::elisa(recoveries({100})).isEmpty());
    EXPECT_FALSE(ValidationChartModel::elisa(recoveries({100, 95})).isEmpty());
    EXPECT_TRUE(ValidationChartModel().isEmpty());
}

TEST(ValidationChartModel, IdentityLineOverTheExpectedRange)
{
    // The points are given out of order. The identity line runs from the smallest to the largest
    // expected value (100 to 300) and does not follow the observed values.
    const ValidationChartModel m =
        ValidationChartModel::linearity({linPoint(300, 310), linPoint(100, 96), linPoint(200, 270)});
    ASSERT_EQ(m.line().size(), 2u);
    EXPECT_EQ(m.line()[0], QPointF(100, 100));
    EXPECT_EQ(m.line()[1], QPointF(300, 300));
    // Data keep their input order: index 2 is the third point given.
    EXPECT_EQ(m.data()[2], QPointF(200, 270));
    EXPECT_EQ(m.xTitle(), "Expected");
    EXPECT_EQ(m.yTitle(), "Observed");
    EXPECT_EQ(m.dataColor(), ValidationChartModel::kDataColor);
    EXPECT_FALSE(m.connected());

    const ValidationChartModel cells = ValidationChartModel::cellLin({cellTube(0, 0.2), cellTube(24, 23.6)});
    // Cell linearity uses its own colour, not kDataColor.
    EXPECT_EQ(cells.dataColor(), QColor(0x14, 0xB8, 0xA6));
    EXPECT_EQ(cells.yTitle(), "Mean");
    ASSERT_EQ(cells.line().size(), 2u);
    // The line ends at the largest expected value, 24, on both axes.
    EXPECT_EQ(cells.line()[1], QPointF(24, 24));
}

TEST(ValidationChartModel, RangesTakeInTheLine)
{
    // The line reaches far beyond the data on both axes.
    const ValidationChartModel m = ValidationChartModel::scatterWithLine(
        QStringLiteral("x"), {{0, 0}, {10, 5}}, QStringLiteral("y"), {{0, -10}, {20, 40}});
    expectRange(m.xRange(), -1.6, 21.6, "x");
    expectRange(m.yRange(), -14, 44, "y");
}

TEST(ValidationChartModel, RegressionLineSpansTheUsedPairsOnly)
{
    // Four X values but three Y values: the fourth X is not a pair and stays out of the chart.
    const ValidationChartModel m =
        ValidationChartModel::regression({1, 2, 3, 100}, {3, 5, 7}, lineResult(3, 2, 1));
    // Only the first three X values have a Y, so three points are drawn.
    ASSERT_EQ(m.data().size(), 3u);
    ASSERT_EQ(m.line().size(), 2u);
    // The line is slope 2 and intercept 1, taken at the smallest and largest paired X: 2*1+1 = 3
    // and 2*3+1 = 7.
    EXPECT_EQ(m.line()[0], QPointF(1, 3));
    EXPECT_EQ(m.line()[1], QPointF(3, 7));
    // With X limited to 1..3 the upper bound is 3 + 0.16; an X of 100 would push it far past 4.
    EXPECT_LT(m.xRange().hi, 4);
    EXPECT_EQ(m.xTitle(), QStringLiteral("روش مرجع (X)"));
    EXPECT_EQ(m.yTitle(), QStringLiteral("روش آزمون (Y)"));
}

TEST(ValidationChartModel, NonFinitePointsAreLeftOut)
{
    const ValidationChartModel m = ValidationChartModel::scatterWithLine(
        QStringLiteral("x"), {{0, 0}, {kNaN, 3}, {4, kInf}, {10, 10}}, QStringLiteral("y"), {{0, 0}, {kInf, kInf}});
    // A point is dropped if either coordinate is NaN or infinite; the line keeps only its finite
    // end.
    EXPECT_EQ(m.data(), (std::vector<QPointF>{{0, 0}, {10, 10}}));
    EXPECT_EQ(m.line().size(), 1u);
    expectRange(m.xRange(), -0.8, 10.8, "x");
    // With no finite data and no line the model is empty.
    EXPECT_TRUE(ValidationChartModel::scatterWithLine(QStringLiteral("x"), {{kNaN, kNaN}}, QStringLiteral("y"), {})
                    .isEmpty());
}

TEST(ValidationChartModel, TickLabelsNeverRepeat)
{
    // The ranges run from tiny to millions wide, plus a very narrow one at a large magnitude, to
    // test both the step choice and the label precision.
    const std::vector<std::vector<QPointF>> sets = {
        {{5, 5}, {5, 5}},             // 3.84 .. 6.16: a 0.5 step
        {{0.1, 0.12}, {0.11, 0.13}},  // hundredths
        {{0, 0}, {10, 10}},
        {{-3, 1e6}, {2e6, 7}},
        {{123456.1, 2}, {123456.3, 2.0001}},
    };
    for (const auto &data : sets) {
        const ValidationChartModel m =
            ValidationChartModel::scatterWithLine(QStringLiteral("x"), data, QStringLiteral("y"), {});
        for (const std::vector<QString> &labels : {m.xLabels(), m.yLabels()}) {
            // Each axis gets at least three ticks, and no two ticks format to the same text, so
            // the decimals grow as steps get finer.
            EXPECT_GE(labels.size(), 3u);
            const std::set<QString> distinct(labels.begin(), labels.end());
            EXPECT_EQ(distinct.size(), labels.size()) << labels.front().toStdString() << " .. "
                                                       << labels.back().toStdString();
        }
    }
    // The 0.5 step over 3.84 .. 6.16 reads with one decimal.
    const ValidationChartModel m =
        ValidationChartModel::scatterWithLine(QStringLiteral("x"), {{5, 5}}, QStringLiteral("y"), {});
    // A single point at 5,5 gives the same widened range as two equal points.
    EXPECT_EQ(m.yLabels(), (std::vector<QString>{"4.0", "4.5", "5.0", "5.5", "6.0"}));
}

TEST(ValidationChartModel, PointUnderThePointerAndItsTooltip)
{
    const ValidationChartModel m =
        ValidationChartModel::linearity({linPoint(100, 96.25), linPoint(270, 330), linPoint(400, 401)});
    // The point's pixel lies inside the plot rect. pointAt accepts the offset of about 12.7 px but
    // rejects 14.5 px.
    const QPointF p1 = m.dataPixel(1, kSize);
    EXPECT_TRUE(m.plotRect(kSize).contains(p1));
    EXPECT_EQ(m.pointAt(p1 + QPointF(9, 9), kSize), 1);      // 12.7 px away
    EXPECT_EQ(m.pointAt(p1 + QPointF(0, 14.5), kSize), std::nullopt);
    EXPECT_EQ(m.pointAt(m.dataPixel(0, kSize), kSize), 0);
    // Tooltips print expected and observed with two decimals each, joined by a semicolon.
    EXPECT_EQ(m.tooltip(0), "100.00; 96.25");
    EXPECT_EQ(m.tooltip(1), "270.00; 330.00");
    // An empty model hits nothing.
    EXPECT_EQ(ValidationChartModel().pointAt(QPointF(10, 10), kSize), std::nullopt);
}

TEST(ValidationChartModel, PlotLeavesTheReservedBands)
{
    const ValidationChartModel scatter = ValidationChartModel::linearity({linPoint(1, 1), linPoint(2, 2)});
    const QRectF plot = scatter.plotRect(kSize);
    // Scatter charts keep 16 px for the axis title plus 40 for tick labels on the left, and 26 +
    // 16 at the bottom. ELISA keeps 36 on the left and 24 at the bottom.
    EXPECT_EQ(plot.left(), 16 + 40);                               // title, then labels
    EXPECT_EQ(plot.bottom(), ValidationChartModel::kHeight - 26 - 16);
    const ValidationChartModel elisa = ValidationChartModel::elisa(recoveries({100, 90}));
    EXPECT_EQ(elisa.plotRect(kSize).left(), 36);
    EXPECT_EQ(elisa.plotRect(kSize).bottom(), ValidationChartModel::kHeight - 24);
    // The first and last data values land inside, away from the plot's edges (8 % margin).
    const QPointF first = scatter.dataPixel(0, kSize);
    // The 8 % margin puts the first point more than 10 px right of the plot's left edge and more
    // than 5 px above its bottom.
    EXPECT_GT(first.x(), plot.left() + 10);
    EXPECT_LT(first.y(), plot.bottom() - 5);
}

TEST(ValidationChartModel, InterpolationMovesRangesAndSharedPoints)
{
    const ValidationChartModel from = ValidationChartModel::scatterWithLine(
        QStringLiteral("x"), {{0, 0}, {10, 10}}, QStringLiteral("y"), {{0, 0}, {10, 10}});
    const ValidationChartModel to = ValidationChartModel::scatterWithLine(
        QStringLiteral("x"), {{0, 0}, {20, 30}, {5, 5}}, QStringLiteral("y"), {{0, 0}, {20, 20}});
    // Ranges blend linearly. Points that share an index move partway: at t = 0.5, index 1 goes
    // from (10,10) toward (20,30), giving (15,20).
    const ValidationChartModel half = ValidationChartModel::interpolate(from, to, 0.5);
    expectRange(half.xRange(), (from.xRange().lo + to.xRange().lo) / 2, (from.xRange().hi + to.xRange().hi) / 2, "x");
    EXPECT_EQ(half.data().size(), 3u);
    EXPECT_EQ(half.data()[1], QPointF(15, 20));
    EXPECT_EQ(half.data()[2], QPointF(5, 5));  // new points stand where they end
    // The line end moves from (10,10) toward (20,20), giving (15,15).
    EXPECT_EQ(half.line()[1], QPointF(15, 15));
    // At t = 1 the result equals the target's data.
    EXPECT_EQ(ValidationChartModel::interpolate(from, to, 1.0).data(), to.data());
    // Starting from an empty model nothing is blended, and the target's range is used as it is.
    EXPECT_EQ(ValidationChartModel::interpolate(ValidationChartModel(), to, 0.3).xRange(), to.xRange());
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// Every bottom label is whole inside the chart and apart from its neighbours: the last dilution
// ("1:2048") and the first scale values at the widget's edges included, at any width.
TEST(ValidationChartModel, BottomLabelsStayWholeInsideTheChart)
{
    // Recoveries from 100 down to 89 give twelve dilutions, the last being 1:2048.
    QList<double> twelve;
    for (int i = 0; i < 12; ++i)
        twelve << 100 - i;
    const struct {
        const char *name;
        ValidationChartModel model;
    } charts[] = {
        {"elisa, 12 dilutions", ValidationChartModel::elisa(recoveries(twelve))},
        {"elisa, 3 dilutions", ValidationChartModel::elisa(recoveries({100, 95, 90}))},
        {"linearity to 12345.6",
         ValidationChartModel::linearity({linPoint(0.5, 0.6), linPoint(6000, 6010), linPoint(12345.6, 12300)})},
    };
    for (const auto &c : charts) {
        // Widths run from narrow to wide. Each label box must lie within 0..width and must not
        // overlap the box before it.
        for (const double width : {240.0, 330.0, 600.0, 1100.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            const auto labels = c.model.xLabelPlaces(QSizeF(width, ValidationChartModel::kHeight));
            ASSERT_FALSE(labels.empty());
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const QRectF box = labels[i].box;
                EXPECT_GE(box.left(), 0) << labels[i].text.toStdString();
                EXPECT_LE(box.right(), width) << labels[i].text.toStdString();
                if (i > 0) {
                    EXPECT_FALSE(box.intersects(labels[i - 1].box)) << labels[i].text.toStdString();
                }
            }
        }
    }
    // At a width where every dilution has room, the last one is shown.
    const auto wide = ValidationChartModel::elisa(recoveries(twelve)).xLabelPlaces(QSizeF(1100, ValidationChartModel::kHeight));
    // At 1100 px no label is dropped, so the twelfth dilution appears.
    EXPECT_EQ(wide.back().text, QStringLiteral("1:2048"));
}

} // namespace
} // namespace qc
