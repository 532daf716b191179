/*
 * Computes the per-parameter judgements of the CBC worksheets from lists of numbers paired by
 * position. differences() builds the a-minus-b list that the T-Brittin, duplicate and t-test
 * routines work on, and Stats::compute gives its mean and SD; criticalT() reads the step table
 * kCriticalT that tTest uses for its threshold.
 */
#include "features/hematology/hema_calc.h"

#include "core/utils/stats.h"

#include <algorithm>
#include <cmath>

namespace qc {

namespace {

std::size_t pairCount(std::span<const double> a, std::span<const double> b)
{
    return std::min(a.size(), b.size());
}

// Differences a[i] - b[i] over the pairs.
std::vector<double> differences(std::span<const double> a, std::span<const double> b)
{
    const std::size_t n = pairCount(a, b);
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = a[i] - b[i];
    return d;
}

struct CriticalTRow {
    int df;
    double t;
};

// Rows must stay in rising df order: criticalT() keeps the last row whose df does not exceed the
// one asked for.
constexpr CriticalTRow kCriticalT[] = {
    {1, 12.71}, {2, 4.3},   {3, 3.18},  {4, 2.78},  {5, 2.57},  {6, 2.45},  {7, 2.36},  {8, 2.31},  {9, 2.26},
    {10, 2.23}, {12, 2.18}, {15, 2.13}, {20, 2.09}, {25, 2.06}, {30, 2.04}, {40, 2.02}, {60, 2.0}, {120, 1.98},
};

} // namespace

TBrittinParamResult HemaCalc::tBrittinParam(std::span<const double> day1, std::span<const double> day2,
                                            double criticalT)
{
    TBrittinParamResult r;
    const std::vector<double> d = differences(day1, day2);
    r.n = static_cast<int>(d.size());
    if (r.n < 2)
        return r;

    const StatResult s = Stats::compute(std::span<const double>(d));
    r.meanD = s.mean;

    double largest = 0.0;
    for (double v : d)
        largest = std::max(largest, std::abs(v));
    // Equal differences leave an SD of round-off only (a decimal shift such as 0.1 is not exact
    // in binary). Such a sheet has no spread to judge against: it passes only when nothing moved.
    if (s.sd <= 1e-9 * largest) {
        r.sd = 0.0;
        r.tn = 0.0;
        r.pass = largest == 0.0;
        return r;
    }

    r.sd = s.sd;
    // Example: differences 1, 2, 3 give mean 2 and SD 1, so se is 1/√3 ≈ 0.577 and tn ≈ 3.46,
    // which fails the five-sample threshold 2.78.
    const double se = s.sd / std::sqrt(static_cast<double>(r.n));
    r.tn = se != 0.0 ? std::abs(s.mean) / se : 0.0;
    r.pass = r.tn <= criticalT;
    return r;
}

ReplicateParamResult HemaCalc::replicateParam(std::span<const double> values, double allowedCv)
{
    const StatResult s = Stats::compute(values);
    ReplicateParamResult r;
    r.cv = s.cv;
    r.mean = s.mean;
    r.n = s.n;
    r.sd = s.sd;
    r.pass = s.n >= 2 && s.mean > 0.0 && s.cv < allowedCv;
    return r;
}

DuplicateParamResult HemaCalc::duplicateParam(std::span<const double> run1, std::span<const double> run2)
{
    DuplicateParamResult r;
    const std::vector<double> d = differences(run1, run2);
    double squares = 0.0;
    for (double v : d)
        squares += v * v;
    r.diffs = QList<double>(d.begin(), d.end());
    // The SD of duplicates is √(Σd² / 2n). Example: differences 0, 0, 3 give 9/6 = 1.5, SD ≈ 1.22
    // and 2SD ≈ 2.45, so only the 3 is flagged and the sheet fails. With no pairs or all
    // differences 0, 2SD is 0 and nothing is flagged.
    r.sd = d.empty() ? 0.0 : std::sqrt(squares / (2.0 * static_cast<double>(d.size())));
    r.twoSd = 2.0 * r.sd;
    r.flags.reserve(r.diffs.size());
    for (double v : d) {
        const bool out = std::abs(v) > r.twoSd && r.twoSd > 0.0;
        r.flags.append(out);
        if (out)
            r.pass = false;
    }
    return r;
}

double HemaCalc::criticalT(int degreesOfFreedom)
{
    // Example: 11 degrees of freedom stop at the df 12 row and return 2.23 from df 10; 0 breaks at
    // once and keeps 12.71; 200 runs to the end and returns 1.98.
    double t = kCriticalT[0].t;
    for (const CriticalTRow &row : kCriticalT) {
        if (row.df > degreesOfFreedom)
            break;
        t = row.t;
    }
    return t;
}

TTestResult HemaCalc::tTest(std::span<const double> first, std::span<const double> second)
{
    TTestResult r;
    const std::size_t n = pairCount(first, second);
    if (n < 2)
        return r;

    double sumFirst = 0.0;
    double sumSecond = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sumFirst += first[i];
        sumSecond += second[i];
    }
    // Differences are second minus first, so a positive t means the second list is higher; both
    // means use the same n pairs and ignore the longer list's tail.
    const std::vector<double> d = differences(second, first);
    const StatResult s = Stats::compute(std::span<const double>(d));
    const double se = s.sd / std::sqrt(static_cast<double>(n));

    r.n = static_cast<int>(n);
    r.meanFirst = sumFirst / static_cast<double>(n);
    r.meanSecond = sumSecond / static_cast<double>(n);
    r.sdDiff = s.sd;
    r.t = se != 0.0 ? s.mean / se : 0.0;
    r.tCritical = criticalT(r.n - 1);
    return r;
}

} // namespace qc
