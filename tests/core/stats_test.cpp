/*
 * Pins down Stats::compute and Stats::sigmaMetric. compute returns a StatResult holding n, mean,
 * sample SD with divisor n - 1, CV as a percentage of the mean, min and max. An empty list gives
 * all zeros, and a single value gives an SD and CV of zero rather than a division by n - 1 = 0. A
 * std::vector and a QList with the same values must give the same result.
 */
#include "core/utils/stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc {
namespace {

TEST(Stats, EmptyListIsAllZero)
{
    const StatResult r = Stats::compute(QList<double>{});
    EXPECT_EQ(r.n, 0);
    EXPECT_EQ(r.mean, 0.0);
    EXPECT_EQ(r.sd, 0.0);
    EXPECT_EQ(r.cv, 0.0);
    EXPECT_EQ(r.min, 0.0);
    EXPECT_EQ(r.max, 0.0);
}

TEST(Stats, SingleValueHasNoSpread)
{
    const StatResult r = Stats::compute(QList<double>{-7.25});
    EXPECT_EQ(r.n, 1);
    EXPECT_EQ(r.mean, -7.25);
    EXPECT_EQ(r.sd, 0.0);
    EXPECT_EQ(r.cv, 0.0);
    EXPECT_EQ(r.min, -7.25);
    EXPECT_EQ(r.max, -7.25);
}

TEST(Stats, SampleStatisticsTable)
{
    struct Case {
        QList<double> values;
        double mean, sd, cv, min, max;
    };
    // For {2, 4}, the SD is sqrt(2 / 1) = 1.414 and the CV is 1.414 / 3 * 100 = 47.14.
    const Case cases[] = {
        {{2, 4}, 3, 1.4142135623730951, 47.14045207910317, 2, 4},
        // A negative mean keeps its sign in the CV.
        {{-2, -4}, -3, 1.4142135623730951, -47.14045207910317, -4, -2},
        // Mean exactly 0: CV 0 although the SD is not.
        {{-1, 1}, 0, 1.4142135623730951, 0, -1, 1},
        {{0, 0}, 0, 0, 0, 0, 0},
        {{5, 5, 5, 5}, 5, 0, 0, 5, 5},
        // Divisor n - 1: squares 4+1+0+1+4 = 10 over 4.
        {{3, 1, 5, 4, 2}, 3, 1.5811388300841898, 52.70462766947299, 1, 5},
    };
    for (const Case &c : cases) {
        const StatResult r = Stats::compute(c.values);
        EXPECT_EQ(r.n, c.values.size());
        // The DOUBLE_EQ checks allow a few ULPs for the computed mean, SD and CV; min and max are
        // compared exactly because each must equal one of the inputs.
        EXPECT_DOUBLE_EQ(r.mean, c.mean);
        EXPECT_DOUBLE_EQ(r.sd, c.sd);
        EXPECT_DOUBLE_EQ(r.cv, c.cv);
        EXPECT_EQ(r.min, c.min);
        EXPECT_EQ(r.max, c.max);
    }
}

TEST(Stats, SpanAndListAgree)
{
    const std::vector<double> v{1.5, 2.5, 9.0};
    const StatResult a = Stats::compute(v);
    const StatResult b = Stats::compute(QList<double>{1.5, 2.5, 9.0});
    EXPECT_EQ(a.mean, b.mean);
    EXPECT_EQ(a.sd, b.sd);
    EXPECT_EQ(a.max, 9.0);
}

TEST(Stats, SigmaMetric)
{
    // A zero CV gives 0 instead of dividing by zero. Otherwise the cases fit (TEa - |bias|) / CV,
    // e.g. (5 - |-1|) / 2 = 2, so the sign of the bias does not matter.
    EXPECT_EQ(Stats::sigmaMetric(10, 1, 0), 0.0);
    EXPECT_DOUBLE_EQ(Stats::sigmaMetric(5, -1, 2), 2.0);
    EXPECT_DOUBLE_EQ(Stats::sigmaMetric(5, 1, 2), 2.0);
    // No guard beyond CV 0: a bias larger than TEa gives a negative sigma.
    EXPECT_DOUBLE_EQ(Stats::sigmaMetric(2, 6, 2), -2.0);
}

} // namespace
} // namespace qc
