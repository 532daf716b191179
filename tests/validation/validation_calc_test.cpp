#include "features/validation/validation_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qc {
namespace {

constexpr double kTol = 1e-9;

// ---- linearity points -------------------------------------------------------------------------

TEST(LinearityPoint, MixesThePoolsByVolume)
{
    // High 500, low 40, total 400, CV 2; the line "200 330".
    const LinearityPoint p = ValidationCalc::linearityPoint(500, 200, 2, 40, 330, 8, 400);
    const double expected = (200.0 * 500 + 200.0 * 40) / 400;  // 270
    EXPECT_DOUBLE_EQ(p.expected, expected);
    EXPECT_DOUBLE_EQ(p.observed, 330);
    EXPECT_NEAR(p.te, 60.0 / 270 * 100 + 4, kTol);  // 26.2222
    EXPECT_NEAR(p.recovery, 330.0 / 270 * 100, kTol);  // 122.2222
    EXPECT_FALSE(p.ok);
}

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
        const LinearityPoint p = ValidationCalc::linearityPoint(c.high, c.volume, c.cv, c.low, c.observed, c.tea, c.total);
        EXPECT_EQ(p.ok, c.ok) << c.what;
        EXPECT_NEAR(p.te, c.te, kTol) << c.what;
        EXPECT_NEAR(p.recovery, c.recovery, kTol) << c.what;
    }
}

// ---- upper limit of linearity -----------------------------------------------------------------

LinearityPoint point(double expected, bool ok)
{
    LinearityPoint p;
    p.expected = expected;
    p.ok = ok;
    return p;
}

CellLinPoint tube(double mean, double expected, bool ok)
{
    CellLinPoint t;
    t.mean = mean;
    t.expected = expected;
    t.ok = ok;
    return t;
}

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
    EXPECT_DOUBLE_EQ(ValidationCalc::upperLinearLimit(tubes), 23.87);
}

// ---- cell-counter tubes -----------------------------------------------------------------------

TEST(CellLinPoint, ExpectedLiesOnTheLineByPosition)
{
    // Four tubes from 0 to 24: a whole-number division (tube - 1) / (tubes - 1) would give 0, 0, 0, 24.
    const double expected[] = {0, 8, 16, 24};
    for (int t = 1; t <= 4; ++t)
        EXPECT_DOUBLE_EQ(ValidationCalc::cellLinPoint({1}, t, 4, 5, 0, 24).expected, expected[t - 1]) << t;
    // A single tube expects the first reference.
    EXPECT_DOUBLE_EQ(ValidationCalc::cellLinPoint({3}, 1, 1, 5, 3.5, 24).expected, 3.5);
}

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
        const CellLinPoint p = ValidationCalc::cellLinPoint(c.values, c.tube, c.tubes, c.allowed, c.ref1, c.refLast);
        EXPECT_EQ(p.ok, c.ok) << c.what;
        EXPECT_EQ(p.zeroTube, c.zeroTube) << c.what;
        EXPECT_NEAR(p.mean, c.mean, kTol) << c.what;
        EXPECT_NEAR(p.recovery, c.recovery, kTol) << c.what;
        EXPECT_NEAR(p.bias, c.bias, kTol) << c.what;
    }
}

// ---- ELISA ------------------------------------------------------------------------------------

QList<double> halvingFactors(int n)
{
    QList<double> f;
    for (int i = 0; i < n; ++i)
        f.append(1.0 / std::pow(2.0, i));
    return f;
}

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
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST(ValidationOverflow, FieldsStayFiniteAndNothingPasses)
{
    const double big = 1e308;
    const LinearityPoint lin = ValidationCalc::linearityPoint(big, 200, 2, 40, 330, 1e300, 400);
    EXPECT_TRUE(allFinite({lin.expected, lin.observed, lin.te, lin.recovery}));
    EXPECT_FALSE(lin.ok);

    // An expected value so small that the percentage overflows.
    const LinearityPoint tiny = ValidationCalc::linearityPoint(1e-320, 400, 0, 0, 5, 1e300, 400);
    EXPECT_TRUE(allFinite({tiny.te, tiny.recovery}));
    EXPECT_FALSE(tiny.ok);

    for (int t : {1, 2}) {
        const CellLinPoint c = ValidationCalc::cellLinPoint({big, big}, t, 2, 1e300, 0, big);
        EXPECT_TRUE(allFinite({c.mean, c.expected, c.recovery, c.bias})) << t;
        EXPECT_FALSE(c.ok) << t;
    }

    for (const ElisaLinPoint &p : ValidationCalc::elisaLinearity({big, 1}, {4, 1})) {
        EXPECT_TRUE(allFinite({p.mean, p.expected, p.recovery}));
        EXPECT_FALSE(p.ok);
    }

    const ElisaPrecision e = ValidationCalc::elisaPrecision({big, -big, big}, 1e300);
    EXPECT_TRUE(allFinite({e.mean, e.sd, e.cv}));
    EXPECT_FALSE(e.ok);
}

} // namespace
} // namespace qc
