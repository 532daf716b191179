/*
 * Table-driven checks of the hematology statistics: the CBC parameter list and the two T-Brittin
 * configurations, the paired day-to-day tn test, replicate CV, duplicate 2SD flags, the critical-t
 * lookup and the paired t-test. Each test builds named cases and runs the HemaCalc function once
 * per case under SCOPED_TRACE, so a failure names its case. Reals are compared through expectNear.
 * The expected numbers are worked by hand, several traced in the case comments. They fix how
 * unequal lists are paired, what happens at a threshold and what empty or one-element input gives.
 */
#include "features/hematology/hema_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qc {
namespace {

using Values = std::vector<double>;

// Reals to 1e-12 relative (absolute near zero).
void expectNear(double actual, double expected, const char *what)
{
    // The tolerance grows with the expected value but never falls below 1e-12 absolute. For an
    // expected 7.48 it is about 7.5e-12; for an expected 0 it stays 1e-12, so round-off left in a
    // zero SD still matches.
    const double tolerance = 1e-12 * std::max(1.0, std::abs(expected));
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

TEST(CbcParams, NamesAndDefaultsInOrder)
{
    // This order of parameters is the order the payload and summary tests rely on. Default CVs and
    // critical t values are compared exactly, as plain constants.
    const char *names[] = {"WBC", "RBC", "Hb", "Hct", "MCV", "MCH", "MCHC", "Plt"};
    const double cvs[] = {3.0, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 4.0};
    // ASSERT rather than EXPECT, so the loop never indexes past the eight expected names and CVs.
    ASSERT_EQ(cbcParams.size(), 8u);
    for (std::size_t i = 0; i < cbcParams.size(); ++i) {
        EXPECT_EQ(QString(cbcParams[i].name), QString::fromLatin1(names[i]));
        EXPECT_EQ(cbcParams[i].defaultCv, cvs[i]);
    }
    EXPECT_EQ(TBrittinConfig::fiveSamples().samples, 5);
    EXPECT_EQ(TBrittinConfig::fiveSamples().criticalT, 2.78);
    EXPECT_EQ(TBrittinConfig::tenSamples().samples, 10);
    EXPECT_EQ(TBrittinConfig::tenSamples().criticalT, 2.26);
}

TEST(HemaCalc, TBrittinTable)
{
    // One row holds the two day lists, the critical t given to tBrittinParam and every field of
    // the expected result.
    struct Case {
        const char *name;
        Values day1, day2;
        double critical;
        int n;
        double meanD, sd, tn;
        bool pass;
    };
    // WBC sheet traced: d = 0.2, -0.1, 0.1, -0.1, 0.3, mean 0.08, squared deviations sum 0.128, SD
    // √(0.128 / 4) ≈ 0.1789, se = SD / √5 = 0.08, tn = 1.0, which is within 2.78 and passes. Fewer
    // than two pairs give all zeros and a pass. Zero spread fails when the mean difference is not
    // 0, keeping its sign (-0.5), and passes when it is 0.
    const Case cases[] = {
        {"WBC sheet", {7.2, 7.5, 6.9, 7.1, 7.4}, {7.0, 7.6, 6.8, 7.2, 7.1}, 2.78, 5, 0.08, 0.17888543819998348,
         1.0, true},
        {"RBC sheet", {4.50, 4.62, 4.48, 4.55, 4.60}, {4.41, 4.50, 4.43, 4.47, 4.52}, 2.78, 5, 0.084,
         0.02509980079602205, 7.483314773547963, false},
        // Five day-1 values against three day-2 values: the last two have no partner.
        {"unequal lengths", {1, 2, 3, 1000, -1000}, {0, 2, 1}, 2.78, 3, 1.0, 1.0, 1.7320508075688772, true},
        // d = 1, 3: mean 2, SD √2, se 1, tn exactly 2; equal to the threshold passes.
        {"tn at threshold", {3, 5}, {2, 2}, 2.0, 2, 2.0, std::sqrt(2.0), 2.0, true},
        {"tn above threshold", {3, 5}, {2, 2}, 1.99, 2, 2.0, std::sqrt(2.0), 2.0, false},
        {"no pairs", {}, {1, 2}, 2.78, 0, 0, 0, 0, true},
        {"one pair", {9}, {1}, 2.78, 1, 0, 0, 0, true},
        // The same shift in every sample is a systematic difference: no spread, so it fails,
        // whole-number or decimal (whose SD is round-off, not 0).
        {"whole shift", {7, 8, 9, 10, 11}, {6, 7, 8, 9, 10}, 2.78, 5, 1.0, 0, 0, false},
        {"decimal shift", {7.1, 7.3, 7.2, 7.0, 7.4}, {7.0, 7.2, 7.1, 6.9, 7.3}, 2.78, 5, 0.1, 0, 0, false},
        {"negative shift", {1, 2}, {1.5, 2.5}, 2.78, 2, -0.5, 0, 0, false},
        {"no differences", {4.5, 4.6, 4.7}, {4.5, 4.6, 4.7}, 2.78, 3, 0, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TBrittinParamResult r = HemaCalc::tBrittinParam(c.day1, c.day2, c.critical);
        EXPECT_EQ(r.n, c.n);
        expectNear(r.meanD, c.meanD, "meanD");
        expectNear(r.sd, c.sd, "sd");
        expectNear(r.tn, c.tn, "tn");
        EXPECT_EQ(r.pass, c.pass);
        // tnUnbounded must hold exactly for a failing case whose tn is reported as 0, that is a
        // shift with no spread; a failure with a real tn is not unbounded.
        EXPECT_EQ(r.tnUnbounded(), !c.pass && c.tn == 0.0);
    }
}

TEST(HemaCalc, ReplicateTable)
{
    struct Case {
        const char *name;
        Values values;
        double limit;
        int n;
        double mean, sd, cv;
        bool pass;
    };
    // {2, 4}: SD √2, CV √2 / 3 × 100.
    const double cv24 = std::sqrt(2.0) / 3.0 * 100.0;
    // Pass needs at least two values, a positive mean and a CV strictly below the limit. A CV
    // equal to the limit fails. The negative mean fails even though its CV of -16.7 is below 3.
    // Constant values give CV 0 and pass.
    const Case cases[] = {
        {"below limit", {2, 4}, 50, 2, 3, std::sqrt(2.0), cv24, true},
        {"equal to limit", {2, 4}, cv24, 2, 3, std::sqrt(2.0), cv24, false},
        {"above limit", {2, 4}, 40, 2, 3, std::sqrt(2.0), cv24, false},
        {"one value", {7.5}, 3, 1, 7.5, 0, 0, false},
        {"no values", {}, 3, 0, 0, 0, 0, false},
        // A mean of 0 or below gives a CV of 0 or below: it says nothing of the spread.
        {"mean zero", {-1, 1}, 3, 2, 0, std::sqrt(2.0), 0, false},
        {"negative mean", {-5, -6, -7}, 3, 3, -6, 1, -100.0 / 6.0, false},
        {"constant values", {5, 5, 5}, 3, 3, 5, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReplicateParamResult r = HemaCalc::replicateParam(c.values, c.limit);
        EXPECT_EQ(r.n, c.n);
        expectNear(r.mean, c.mean, "mean");
        expectNear(r.sd, c.sd, "sd");
        expectNear(r.cv, c.cv, "cv");
        EXPECT_EQ(r.pass, c.pass);
    }
}

TEST(HemaCalc, DuplicateTable)
{
    struct Case {
        const char *name;
        Values run1, run2;
        Values diffs;
        QList<bool> flags;
        double sd;
        bool pass;
    };
    // Differences are run 1 minus run 2, and SD = √(Σd² / (2n)). For example, d = -2, 1 gives 5 /
    // 4. A pair is flagged only when its difference is strictly above 2SD, and any flag fails the
    // sheet.
    const Case cases[] = {
        // d = 1, 1, 10: S = 102, SD = √(102 / 6) = √17, 2SD ≈ 8.246.
        {"one far pair", {11, 21, 40}, {10, 20, 30}, {1, 1, 10}, {false, false, true}, std::sqrt(17.0), false},
        // d = 2, 1, 1: S = 6, SD = 1, 2SD exactly 2: a difference equal to 2SD is not out.
        {"difference equal to 2SD", {2, 1, 1}, {0, 0, 0}, {2, 1, 1}, {false, false, false}, 1.0, true},
        {"just above 2SD", {2.001, 1, 1}, {0, 0, 0}, {2.001, 1, 1}, {true, false, false},
         std::sqrt((2.001 * 2.001 + 2) / 6), false},
        // Signed differences, run 1 minus run 2; the longer list's rest is ignored.
        {"signed and unequal", {1, 5, 9}, {3, 4}, {-2, 1}, {false, false}, std::sqrt(5.0 / 4), true},
        {"no pairs", {}, {}, {}, {}, 0, true},
        {"all zero", {3, 4}, {3, 4}, {0, 0}, {false, false}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DuplicateParamResult r = HemaCalc::duplicateParam(c.run1, c.run2);
        ASSERT_EQ(r.diffs.size(), qsizetype(c.diffs.size()));
        for (qsizetype i = 0; i < r.diffs.size(); ++i)
            expectNear(r.diffs[i], c.diffs[std::size_t(i)], "diff");
        EXPECT_EQ(r.flags, c.flags);
        expectNear(r.sd, c.sd, "sd");
        // twoSd is compared exactly, not within a tolerance, so it must be computed as 2 × sd with
        // no other rounding.
        EXPECT_EQ(r.twoSd, 2 * r.sd);
        EXPECT_EQ(r.pass, c.pass);
    }
}

TEST(HemaCalc, CriticalTTakesTheLargestTabulatedRowBelow)
{
    // Degrees of freedom of 1 or below, negatives included, take the first row (12.71). Between
    // rows the lower tabulated row is used (11 gives 2.23, 14 gives 2.18), and anything past 120
    // stays at 1.98.
    const std::pair<int, double> cases[] = {
        {-3, 12.71}, {0, 12.71}, {1, 12.71}, {2, 4.3},   {10, 2.23},  {11, 2.23},  {12, 2.18},
        {14, 2.18},  {19, 2.13}, {59, 2.02}, {60, 2.0},  {61, 2.0},   {119, 2.0},  {120, 1.98},
        {121, 1.98}, {1000, 1.98},
    };
    for (const auto &[df, t] : cases)
        EXPECT_EQ(HemaCalc::criticalT(df), t) << "df " << df;
}

TEST(HemaCalc, PairedTTestTable)
{
    struct Case {
        const char *name;
        Values first, second;
        int n;
        double meanFirst, meanSecond, sdDiff, t, tCritical;
    };
    // Differences are second minus first, so "positive" traces d = 0.1, 0.3, -0.1, 0.4 to a
    // positive t. tCritical comes from n − 1: n 4 gives 3.18, n 5 gives 2.78, n 3 gives 4.3. A
    // single pair returns every field as 0, n included.
    const Case cases[] = {
        {"positive", {1, 2, 3, 4}, {1.1, 2.3, 2.9, 4.4}, 4, 2.5, 2.675, 0.22173557826083462, 1.5784566588059403,
         3.18},
        {"negative", {2, 4, 6, 8, 10}, {1.5, 4.5, 5, 8.5, 9}, 5, 6.0, 5.7, 0.758287544405155, -0.8846517369293829,
         2.78},
        // Means over the first n values of each list only.
        {"unequal lengths", {1, 2, 3, 4, 5, 6}, {1.5, 2.1, 3.3}, 3, 2.0, 2.3, 0.2, 2.598076211353316, 4.3},
        {"one pair", {1}, {5, 6}, 0, 0, 0, 0, 0, 0},
        // A constant shift leaves se exactly 0: t is 0 by the rule, the caller judges it.
        {"constant shift", {1, 2, 3}, {2, 3, 4}, 3, 2, 3, 0, 0, 4.3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TTestResult r = HemaCalc::tTest(c.first, c.second);
        EXPECT_EQ(r.n, c.n);
        expectNear(r.meanFirst, c.meanFirst, "meanFirst");
        expectNear(r.meanSecond, c.meanSecond, "meanSecond");
        expectNear(r.sdDiff, c.sdDiff, "sdDiff");
        expectNear(r.t, c.t, "t");
        // tCritical is compared exactly because it is a table value, not a computed one.
        EXPECT_EQ(r.tCritical, c.tCritical);
    }
}

} // namespace
} // namespace qc
