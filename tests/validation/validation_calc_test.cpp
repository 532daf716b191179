/*
 * Checks the calculations behind the validation tools against hand-worked figures: linearity
 * points and the upper linear limit, cell-counter tubes, method-comparison regression, the paired
 * t-test, and ELISA dilution recovery and precision. Each group builds its inputs directly, calls
 * a static ValidationCalc function and compares the result fields within a tolerance. Most groups
 * use case tables, and each case's name is streamed into the failure message. Small helpers build
 * points and tubes that fill only the fields the limit function reads. A final overflow test feeds
 * values near the largest double and expects every field finite, no pass and the outOfRange flag
 * set.
 */
#include "features/validation/validation_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qc {
namespace {

// Absolute tolerance for derived percentages that are not exact in binary.
constexpr double kTol = 1e-9;

// ---- linearity points -------------------------------------------------------------------------

TEST(LinearityPoint, MixesThePoolsByVolume)
{
    // High 500, low 40, total 400, CV 2; the line "200 330".
    const LinearityPoint p = ValidationCalc::linearityPoint(500, 200, 2, 40, 330, 8, 400);
    // Expected is volume times high plus (total minus volume) times low, over total; here total
    // minus volume is also 200, and the verdict cases use volume 100 of 400 to tell the two shares
    // apart.
    const double expected = (200.0 * 500 + 200.0 * 40) / 400;  // 270
    EXPECT_DOUBLE_EQ(p.expected, expected);
    EXPECT_DOUBLE_EQ(p.observed, 330);
    // te is |330 - 270| / 270 as a percentage, 22.22, plus twice the CV of 2, giving 26.22; that
    // is above TEa 8, so the point fails.
    EXPECT_NEAR(p.te, 60.0 / 270 * 100 + 4, kTol);  // 26.2222
    EXPECT_NEAR(p.recovery, 330.0 / 270 * 100, kTol);  // 122.2222
    EXPECT_FALSE(p.ok);
}

// Boundaries of the point verdict: a te equal to TEa passes, so the comparison is less-or-equal.
TEST(LinearityPoint, Verdicts)
{
    struct Case {
        const char *what;
        double high, volume, cv, low, observed, tea, total;
        bool ok;
        double te, recovery;
    };
    const Case cases[] = {
        // Expected 100 (volume 100 of 400 at 400, the rest at 0); |106 - 100| = 6 % + 2 * 1 = 8.
        {"te equal to TEa passes", 400, 100, 1, 0, 106, 8, 400, true, 8, 106},
        {"te just above TEa fails", 400, 100, 1, 0, 106.01, 8, 400, false, 8.01, 106.01},
        // An empty total-volume field must not pass every point.
        {"total 0 fails", 500, 200, 2, 40, 330, 8, 0, false, 0, 0},
        {"zero pools give expected 0 and pass", 0, 100, 2, 0, 0, 8, 400, true, 0, 0},
        // Expected -100: the percentage divides by its size, recovery keeps its sign.
        {"negative expected", -400, 100, 1, 0, -150, 8, 400, false, 52, 150},
        {"negative expected within TEa", -400, 100, 1, 0, -103, 8, 400, true, 5, 103},
        {"a NaN TEa is never satisfied", 400, 100, 1, 0, 100, std::nan(""), 400, false, 2, 100},
    };
    for (const Case &c : cases) {
        // Arguments in order: high, volume, CV, low, observed, TEa, total.
        const LinearityPoint p = ValidationCalc::linearityPoint(c.high, c.volume, c.cv, c.low, c.observed, c.tea, c.total);
        EXPECT_EQ(p.ok, c.ok) << c.what;
        EXPECT_NEAR(p.te, c.te, kTol) << c.what;
        EXPECT_NEAR(p.recovery, c.recovery, kTol) << c.what;
    }
}

// ---- upper limit of linearity -----------------------------------------------------------------

LinearityPoint point(double expected, bool ok)
{
    // Only expected and ok are set, the two fields the upper limit reads.
    LinearityPoint p;
    p.expected = expected;
    p.ok = ok;
    return p;
}

// Only mean, expected and ok are set; tubes are judged for the limit by their mean.
CellLinPoint tube(double mean, double expected, bool ok)
{
    CellLinPoint t;
    t.mean = mean;
    t.expected = expected;
    t.ok = ok;
    return t;
}

// The limit is the largest expected value within the leading run of passing points, floored at 0:
// [100, 300, fail, 500] gives 300, and [500, 300, 100] gives 500.
TEST(UpperLinearLimit, LeadingAcceptableRunInEntryOrder)
{
    struct Case {
        const char *what;
        QList<LinearityPoint> points;
        double limit;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"stops at the first failure", {point(100, true), point(300, true), point(400, false), point(500, true)}, 300},
        {"first fails", {point(100, false), point(300, true)}, 0},
        {"descending gives the first", {point(500, true), point(300, true), point(100, true)}, 500},
        {"never below 0", {point(-20, true), point(-10, true)}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidationCalc::upperLinearLimit(c.points), c.limit) << c.what;
}

TEST(UpperLinearLimit, TubesUseTheirMean)
{
    const QList<CellLinPoint> tubes = {tube(0.1, 0, true), tube(8.2, 8, true), tube(23.87, 24, true),
                                       tube(30, 32, false)};
    // The limit is the mean 23.87 of the last passing tube, not its expected 24.
    EXPECT_DOUBLE_EQ(ValidationCalc::upperLinearLimit(tubes), 23.87);
}

// ---- cell-counter tubes -----------------------------------------------------------------------

TEST(CellLinPoint, ExpectedLiesOnTheLineByPosition)
{
    // Four tubes from 0 to 24: a whole-number division (tube - 1) / (tubes - 1) would give 0, 0, 0, 24.
    const double expected[] = {0, 8, 16, 24};
    // Expected is ref1 + (refLast - ref1) * (tube - 1) / (tubes - 1): tube 2 of 4 gives 24 * 1 / 3
    // = 8.
    for (int t = 1; t <= 4; ++t)
        EXPECT_DOUBLE_EQ(ValidationCalc::cellLinPoint({1}, t, 4, 5, 0, 24).expected, expected[t - 1]) << t;
    // A single tube expects the first reference.
    EXPECT_DOUBLE_EQ(ValidationCalc::cellLinPoint({3}, 1, 1, 5, 3.5, 24).expected, 3.5);
}

// Bias is |mean - expected| / |expected| as a percentage, and a tube passes when bias is at most
// the allowed bias.
TEST(CellLinPoint, Verdicts)
{
    struct Case {
        const char *what;
        QList<double> values;
        int tube, tubes;
        double allowed, ref1, refLast;
        bool ok, zeroTube;
        double mean, recovery, bias;
    };
    const Case cases[] = {
        {"the zero tube passes far off", {9, 11}, 1, 4, 5, 0, 24, true, true, 10, 0, 0},
        {"tube within the allowed bias", {7.6, 8.0, 8.4}, 2, 4, 5, 0, 24, true, false, 8, 100, 0},
        // Mean 10 against 8: bias 25 %, exactly the allowed bias.
        {"bias equal to the allowed bias", {10}, 2, 4, 25, 0, 24, true, false, 10, 125, 25},
        {"bias above", {10.5}, 2, 4, 25, 0, 24, false, false, 10.5, 131.25, 31.25},
        // References 24 and 0 over 3 tubes: tube 3 expects 0.
        {"a later tube expecting 0 fails", {0}, 3, 3, 5, 24, 0, false, false, 0, 0, 0},
        {"no replicate gives mean 0", {}, 2, 3, 5, 0, 24, false, false, 0, 0, 100},
        // References -10 and -30: tube 2 of 3 expects -20; mean -25 is 25 % off.
        {"negative expected divides by its size", {-25}, 2, 3, 25, -10, -30, true, false, -25, 125, 25},
    };
    for (const Case &c : cases) {
        // Arguments in order: replicates, tube number, tube count, allowed bias, first and last
        // reference.
        const CellLinPoint p = ValidationCalc::cellLinPoint(c.values, c.tube, c.tubes, c.allowed, c.ref1, c.refLast);
        EXPECT_EQ(p.ok, c.ok) << c.what;
        EXPECT_EQ(p.zeroTube, c.zeroTube) << c.what;
        EXPECT_NEAR(p.mean, c.mean, kTol) << c.what;
        EXPECT_NEAR(p.recovery, c.recovery, kTol) << c.what;
        EXPECT_NEAR(p.bias, c.bias, kTol) << c.what;
    }
}

// ---- method comparison ------------------------------------------------------------------------

// The reference figures of these pairs, worked out by hand (two-pass sums about the means).
const QList<double> kRefX = {60, 65, 80, 100, 120, 150, 200, 250};
const QList<double> kTestY = {58, 63.8, 79.5, 101.2, 118.9, 152.3, 197.5, 251};

// Relative tolerance of 1e-12 with an equal absolute floor, so a wanted value of 0 still gets a
// margin.
void expectRelNear(double got, double want, const char *what)
{
    EXPECT_NEAR(got, want, std::abs(want) * 1e-12 + 1e-12) << what;
}

TEST(Regression, MethodComparisonAgainstReferenceFigures)
{
    // The last argument acts as the allowed bias percent: level 20 predicts about 18.97, a bias of
    // 5.16 % that fails, while level 50 gives 1.69 % and passes.
    const RegressionResult r = ValidationCalc::regression(kRefX, kTestY, {20, 50, 100, 500}, 2);
    EXPECT_EQ(r.n, 8);
    expectRelNear(r.slope, 1.0063086598935655, "slope");
    expectRelNear(r.intercept, -1.1582970488630906, "intercept");
    expectRelNear(r.r, 0.9997155436072186, "r");
    expectRelNear(r.see, 1.761373069827764, "see");
    // t = 2.45 at 6 degrees of freedom.
    EXPECT_NEAR(r.slopeLow, 0.98230, 5e-6);
    EXPECT_NEAR(r.slopeHigh, 1.03032, 5e-6);
    // The slope interval 0.98230 to 1.03032 contains 1, so no proportional bias is reported.
    EXPECT_FALSE(r.proportionalBias);
    EXPECT_FALSE(r.constantBias);
    EXPECT_TRUE(r.issue.isEmpty());

    struct Level {
        double level, biasPct;
        bool ok;
    };
    const Level levels[] = {{20, 5.16, false}, {50, 1.69, true}, {100, 0.53, true}, {500, 0.40, true}};
    ASSERT_EQ(r.levels.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const DecisionLevel &d = r.levels[i];
        EXPECT_EQ(d.level, levels[i].level);
        EXPECT_NEAR(d.predicted, 1.0063086598935655 * d.level - 1.1582970488630906, 1e-9) << d.level;
        EXPECT_NEAR(d.bias, d.predicted - d.level, 1e-12) << d.level;
        // biasPct is the size of the bias: level 20 has a negative bias but an expected 5.16.
        EXPECT_NEAR(d.biasPct, levels[i].biasPct, 0.005) << d.level;
        EXPECT_EQ(d.ok, levels[i].ok) << d.level;
    }
}

TEST(Regression, SmallAndDegenerateSets)
{
    // Three pairs: 1 degree of freedom, t 12.71. Sxx 2, Sxy 1, Syy 14: slope 0.5, see sqrt(13.5).
    const RegressionResult wide = ValidationCalc::regression({1, 2, 3}, {5, 1, 6}, {}, 2);
    EXPECT_DOUBLE_EQ(wide.slope, 0.5);
    EXPECT_DOUBLE_EQ(wide.intercept, 3);
    EXPECT_NEAR(wide.see, std::sqrt(13.5), 1e-12);
    // The slope interval is slope plus or minus t times see over the square root of Sxx.
    EXPECT_NEAR(wide.slopeLow, 0.5 - 12.71 * std::sqrt(13.5) / std::sqrt(2.0), 1e-9);  // -32.5215
    EXPECT_NEAR(wide.slopeHigh, 33.5215, 5e-5);
    EXPECT_FALSE(wide.proportionalBias);
    EXPECT_FALSE(wide.constantBias);

    // On the line y = 2x + 1: both intervals collapse onto their point.
    const RegressionResult line = ValidationCalc::regression({1, 2, 3}, {3, 5, 7}, {-10, 0}, 2);
    EXPECT_DOUBLE_EQ(line.slope, 2);
    EXPECT_DOUBLE_EQ(line.intercept, 1);
    EXPECT_DOUBLE_EQ(line.r, 1);
    EXPECT_EQ(line.see, 0);
    EXPECT_EQ(line.slopeLow, 2);
    EXPECT_EQ(line.slopeHigh, 2);
    // With see 0 the slope interval is exactly 2, which excludes 1, and the intercept 1 is not 0,
    // so both biases are flagged.
    EXPECT_TRUE(line.proportionalBias);
    EXPECT_TRUE(line.constantBias);
    ASSERT_EQ(line.levels.size(), 2);
    // Level -10: predicted -19, bias -9, 90 % of |-10|.
    EXPECT_DOUBLE_EQ(line.levels[0].predicted, -19);
    EXPECT_DOUBLE_EQ(line.levels[0].bias, -9);
    EXPECT_DOUBLE_EQ(line.levels[0].biasPct, 90);
    EXPECT_FALSE(line.levels[0].ok);
    // Level 0: bias% 0, acceptable.
    EXPECT_EQ(line.levels[1].biasPct, 0);
    // The bias at level 0 is 1 (predicted 1), yet with no level to divide by, the percentage is 0
    // and the level passes.
    EXPECT_TRUE(line.levels[1].ok);

    // Fewer than 3 pairs: the empty result, levels not evaluated.
    const RegressionResult two = ValidationCalc::regression({1, 2}, {3, 5}, {10}, 2);
    EXPECT_EQ(two.n, 0);
    EXPECT_EQ(two.slope, 0);
    EXPECT_TRUE(two.levels.isEmpty());
    EXPECT_TRUE(two.issue.isEmpty());
    // Three x against two y leaves two pairs, below the minimum of three, so the result is empty.
    EXPECT_EQ(ValidationCalc::regression({1, 2, 3}, {3, 5}, {10}, 2).n, 0);

    // Unequal lists: only the first n of the longer one count.
    const RegressionResult cut = ValidationCalc::regression({1, 2, 3, 1000}, {5, 1, 6}, {}, 2);
    EXPECT_EQ(cut.n, 3);
    // The fourth x, 1000, is ignored, so the figures match the three-pair set above.
    EXPECT_DOUBLE_EQ(cut.slope, wide.slope);
    EXPECT_DOUBLE_EQ(cut.see, wide.see);
}

TEST(Regression, IdenticalXGivesNoLine)
{
    // 0.1 three times has a mean a little off 0.1: Sxx must still be 0, not a tiny number that
    // makes a huge slope.
    for (const QList<double> &xs : {QList<double>{5, 5, 5}, QList<double>{0.1, 0.1, 0.1}}) {
        const RegressionResult r = ValidationCalc::regression(xs, {1, 2, 4}, {20, 50}, 2);
        EXPECT_EQ(r.n, 3);
        EXPECT_EQ(r.slope, 0);
        // With no line, the intercept is the mean of y: (1 + 2 + 4) / 3.
        EXPECT_DOUBLE_EQ(r.intercept, 7.0 / 3);
        EXPECT_EQ(r.r, 0);
        EXPECT_EQ(r.slopeLow, 0);
        EXPECT_EQ(r.slopeHigh, 0);
        EXPECT_FALSE(r.proportionalBias);
        EXPECT_FALSE(r.constantBias);
        EXPECT_TRUE(r.levels.isEmpty());
        EXPECT_EQ(r.issue, QStringLiteral("همه‌ی مقادیر X یکسان‌اند؛ خط رگرسیون را نمی‌توان محاسبه کرد."));
    }
}

// Syy of 0 must give r 0 rather than the result of dividing zero by zero, and it raises no issue
// since the line itself is defined.
TEST(Regression, EqualYGivesAFlatLineWithoutCorrelation)
{
    for (double y : {5.0, 0.1}) {
        const RegressionResult r = ValidationCalc::regression({1, 2, 3}, {y, y, y}, {}, 2);
        EXPECT_EQ(r.slope, 0) << y;
        EXPECT_EQ(r.r, 0) << y;
        EXPECT_EQ(r.see, 0) << y;
        EXPECT_DOUBLE_EQ(r.intercept, y) << y;
        EXPECT_TRUE(r.issue.isEmpty());
    }
}

// ---- paired t-test ----------------------------------------------------------------------------

TEST(BiochemTTest, Verdicts)
{
    struct Case {
        const char *what;
        QList<double> ref, test;
        int n;
        double bias, biasPct, sdDiff, t, tCritical;
        bool ok, steady;
    };
    // Two pairs give 1 degree of freedom and a critical t of 12.71, three give 4.3, five give
    // 2.78; biasPct is the bias over the reference mean.
    const Case cases[] = {
        // d = 3, 0, 3, -1, 5: mean 2, SD sqrt(24 / 4), t = 2 / (SD / sqrt 5).
        {"within", {125, 130, 140, 150, 160}, {128, 130, 143, 149, 165}, 5, 2, 2.0 / 141 * 100, std::sqrt(6.0),
         2 / (std::sqrt(6.0) / std::sqrt(5.0)), 2.78, true, false},
        // d = -1, -2, -2: mean -5/3, SD sqrt(1/3), |t| 5 against 4.3.
        {"significant", {10, 20, 30}, {9, 18, 28}, 3, -5.0 / 3, 5.0 / 3 / 20 * 100, std::sqrt(1.0 / 3), 5, 4.3, false,
         false},
        {"one pair", {10}, {12}, 0, 0, 0, 0, 0, 0, false, false},
        {"no pairs", {}, {}, 0, 0, 0, 0, 0, 0, false, false},
        // The same shift of 3 in every pair: no spread, a real difference.
        {"steady difference", {100, 110, 120}, {103, 113, 123}, 3, 3, 3.0 / 110 * 100, 0, 0, 4.3, false, true},
        // Differences equal but for round-off (0.30000000000000004, 0.3, 0.29999999999999993).
        {"steady but for round-off", {0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}, 3, 0.3, 150, 0, 0, 4.3, false, true},
        {"no difference at all", {1, 2, 3}, {1, 2, 3}, 3, 0, 0, 0, 0, 4.3, true, false},
        // Reference mean 0: bias shows, the percentage is 0.
        {"reference mean 0", {-1, 1}, {4, 6}, 2, 5, 0, 0, 0, 12.71, false, true},
    };
    for (const Case &c : cases) {
        const BiochemTTest b = ValidationCalc::biochemTTest(c.ref, c.test);
        EXPECT_EQ(b.n, c.n) << c.what;
        EXPECT_NEAR(b.bias, c.bias, 1e-9) << c.what;
        EXPECT_NEAR(b.biasPct, c.biasPct, 1e-9) << c.what;
        EXPECT_NEAR(b.sdDiff, c.sdDiff, 1e-9) << c.what;
        EXPECT_NEAR(b.t, c.t, 1e-9) << c.what;
        // The critical t is compared exactly, as the table value for n - 1 degrees of freedom.
        EXPECT_DOUBLE_EQ(b.tCritical, c.tCritical) << c.what;
        EXPECT_EQ(b.ok, c.ok) << c.what;
        EXPECT_EQ(b.steadyDifference, c.steady) << c.what;
    }
    const BiochemTTest within = ValidationCalc::biochemTTest({125, 130, 140, 150, 160}, {128, 130, 143, 149, 165});
    EXPECT_DOUBLE_EQ(within.refMean, 141);
    EXPECT_DOUBLE_EQ(within.testMean, 143);
    // t = 2 / (sqrt 6 / sqrt 5) = 1.8257, below 2.78, so the "within" case passes.
    EXPECT_NEAR(within.t, 1.8257, 5e-5);
}

// ---- ELISA ------------------------------------------------------------------------------------

QList<double> halvingFactors(int n)
{
    // Factors 1, 1/2, 1/4, … for n dilutions, each half of the one before.
    QList<double> f;
    for (int i = 0; i < n; ++i)
        f.append(1.0 / std::pow(2.0, i));
    return f;
}

// Expected is the first mean scaled by each dilution's factor, recovery is mean over expected as a
// percentage, and a point passes from 80 to 120 inclusive: 0.39 against 0.5 gives 78 and fails.
TEST(ElisaLinearity, RecoveryAgainstTheFirstDilution)
{
    struct Case {
        const char *what;
        QList<double> means;
        QList<double> recovery;
        QList<bool> ok;
    };
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"exact halving", {2.0, 1.0, 0.5}, {100, 100, 100}, {true, true, true}},
        {"80 and 120 are inside", {1, 0.4, 0.3}, {100, 80, 120}, {true, true, true}},
        {"outside", {1, 0.39, 0.31}, {100, 78, 124}, {true, false, false}},
        {"a first mean of 0 fails them all", {0, 0.5, 0.25}, {0, 0, 0}, {false, false, false}},
        {"a negative first mean", {-2, -1, 0.5}, {100, 100, -100}, {true, true, false}},
    };
    for (const Case &c : cases) {
        const QList<ElisaLinPoint> points = ValidationCalc::elisaLinearity(c.means, halvingFactors(int(c.means.size())));
        ASSERT_EQ(points.size(), c.recovery.size()) << c.what;
        for (qsizetype i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].recovery, c.recovery[i], kTol) << c.what << " " << i;
            EXPECT_EQ(points[i].ok, c.ok[i]) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(points[i].expected, c.means[0] / std::pow(2.0, double(i))) << c.what << " " << i;
        }
    }
}

TEST(ElisaLinearity, ShorterListDecides)
{
    // The shorter of means and factors sets how many points are built.
    EXPECT_EQ(ValidationCalc::elisaLinearity({1, 0.5, 0.25}, {1, 0.5}).size(), 2);
    EXPECT_EQ(ValidationCalc::elisaLinearity({1}, {1, 0.5}).size(), 1);
}

TEST(ElisaPrecision, Verdicts)
{
    struct Case {
        const char *what;
        QList<double> values;
        double cva;
        bool ok;
    };
    // 3, 5: mean 4, SD sqrt(2), CV 35.36 %.
    const double cvOfPair = std::sqrt(2.0) / 4 * 100;
    const Case cases[] = {
        {"one value", {1.0}, 2, false},
        {"empty", {}, 2, false},
        {"CV equal to CVa", {3, 5}, cvOfPair, true},
        {"CV above CVa", {3, 5}, 35.35, false},
        {"a negative mean is judged by |CV|", {-0.01, 0.005, -0.02}, 2, false},
        {"a negative mean with a small spread", {-1.0, -1.02}, 2, true},
        {"a mean of 0 with a spread", {-1, 1}, 2, false},
        {"no spread", {3, 3, 3}, 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidationCalc::elisaPrecision(c.values, c.cva).ok, c.ok) << c.what;

    const ElisaPrecision e = ValidationCalc::elisaPrecision({3, 5}, 2);
    EXPECT_EQ(e.n, 2);
    EXPECT_DOUBLE_EQ(e.mean, 4);
    EXPECT_DOUBLE_EQ(e.sd, std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(e.cv, cvOfPair);
}

// ---- overflow ---------------------------------------------------------------------------------

bool allFinite(std::initializer_list<double> values)
{
    // True only when no value is infinite or NaN; an empty list counts as finite.
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST(ValidationOverflow, FieldsStayFiniteAndNothingPasses)
{
    const double big = 1e308;
    // A high pool of 1e308 makes the mixed expected value overflow, and the point must fail with
    // its fields kept finite.
    const LinearityPoint lin = ValidationCalc::linearityPoint(big, 200, 2, 40, 330, 1e300, 400);
    EXPECT_TRUE(allFinite({lin.expected, lin.observed, lin.te, lin.recovery}));
    EXPECT_FALSE(lin.ok);
    EXPECT_TRUE(lin.outOfRange);
    // Ordinary input never sets the flag.
    EXPECT_FALSE(ValidationCalc::linearityPoint(500, 200, 2, 40, 330, 8, 400).outOfRange);

    // An expected value so small that the percentage overflows.
    const LinearityPoint tiny = ValidationCalc::linearityPoint(1e-320, 400, 0, 0, 5, 1e300, 400);
    EXPECT_TRUE(allFinite({tiny.te, tiny.recovery}));
    EXPECT_FALSE(tiny.ok);
    EXPECT_TRUE(tiny.outOfRange);

    for (int t : {1, 2}) {
        // Both tubes hold values of 1e308, whose sum for the mean overflows.
        const CellLinPoint c = ValidationCalc::cellLinPoint({big, big}, t, 2, 1e300, 0, big);
        EXPECT_TRUE(allFinite({c.mean, c.expected, c.recovery, c.bias})) << t;
        EXPECT_FALSE(c.ok) << t;
        EXPECT_TRUE(c.outOfRange) << t;
    }

    for (const ElisaLinPoint &p : ValidationCalc::elisaLinearity({big, 1}, {4, 1})) {
        EXPECT_TRUE(allFinite({p.mean, p.expected, p.recovery}));
        EXPECT_FALSE(p.ok);
    }
    const QList<ElisaLinPoint> dilutions = ValidationCalc::elisaLinearity({big, 1}, {4, 1});
    // outOfRange over a list is set when one of its points overflowed: 1e308 at factor 4 against 1
    // at factor 1.
    EXPECT_TRUE(ValidationCalc::outOfRange(dilutions));
    EXPECT_FALSE(ValidationCalc::outOfRange(ValidationCalc::elisaLinearity({2, 1}, {1, 0.5})));

    // Values of ±1e308 overflow the sums for mean and spread.
    const ElisaPrecision e = ValidationCalc::elisaPrecision({big, -big, big}, 1e300);
    EXPECT_TRUE(allFinite({e.mean, e.sd, e.cv}));
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.outOfRange);

    // X of 1e200 (and already 1e154) square beyond the largest double.
    for (double x : {1e200, 1e154}) {
        // The deviations of 1e154, 2e154 and 3e154 about their mean square to 1e308 each, and Sxx
        // adds up to 2e308, beyond the largest double.
        const RegressionResult r = ValidationCalc::regression({x, 2 * x, 3 * x}, {1, 2, 3}, {100}, 1e300);
        EXPECT_EQ(r.n, 3) << x;
        for (double v : {r.slope, r.intercept, r.r, r.see, r.slopeLow, r.slopeHigh})
            EXPECT_EQ(v, 0) << x;
        EXPECT_FALSE(r.proportionalBias || r.constantBias) << x;
        EXPECT_TRUE(r.levels.isEmpty()) << x;
        EXPECT_TRUE(r.outOfRange) << x;
        EXPECT_EQ(r.issue, QStringLiteral("مقادیر واردشده برای محاسبه بیش از حد بزرگ‌اند.")) << x;
    }
    // A decision level that overflows on its own fails alone.
    const RegressionResult level = ValidationCalc::regression({1, 2, 3}, {2, 4, 6.5}, {1.7e308, 2}, 1e300);
    ASSERT_EQ(level.levels.size(), 2);
    EXPECT_TRUE(allFinite({level.levels[0].predicted, level.levels[0].bias, level.levels[0].biasPct}));
    EXPECT_FALSE(level.levels[0].ok);
    EXPECT_TRUE(level.levels[1].ok);
    EXPECT_TRUE(level.levels[0].outOfRange);
    EXPECT_FALSE(level.levels[1].outOfRange);
    EXPECT_TRUE(level.outOfRange);

    // Differences whose spread overflows: the t-test reports t 0 for an infinite SD.
    const BiochemTTest t = ValidationCalc::biochemTTest({0, 0, 0}, {1e200, -1e200, 3e200});
    EXPECT_TRUE(allFinite({t.refMean, t.testMean, t.bias, t.biasPct, t.sdDiff, t.t, t.tCritical}));
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(t.outOfRange);
    EXPECT_FALSE(ValidationCalc::biochemTTest({1, 2, 3}, {1.1, 2.2, 2.9}).outOfRange);
    // The differences 2e308 and -2e308 overflow on their own, before any sum.
    const BiochemTTest d = ValidationCalc::biochemTTest({-1e308, 1e308}, {1e308, -1e308});
    EXPECT_TRUE(allFinite({d.refMean, d.testMean, d.bias, d.biasPct, d.sdDiff, d.t, d.tCritical}));
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.outOfRange);
}

} // namespace
} // namespace qc
