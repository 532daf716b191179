// The fixed data and the arithmetic of the CBC worksheets: the eight parameters with their
// default allowed CV%, the two T-Brittin configurations, the per-parameter judgements, the
// critical-t table and the paired t-test. Stateless; every routine returns a fresh value.
#pragma once

#include <QLatin1String>
#include <QList>

#include <array>
#include <span>

namespace qc {

struct CbcParam {
    QLatin1String name;  // the key in every stored object and in the CV-limit setting
    double defaultCv;    // allowed CV% of the replicate sheet when the user saved none
};

// In this order on every tab, in every stored object and in every list made from a summary.
inline constexpr std::array<CbcParam, 8> cbcParams{{
    {QLatin1String("WBC"), 3.0},
    {QLatin1String("RBC"), 1.5},
    {QLatin1String("Hb"), 1.5},
    {QLatin1String("Hct"), 1.5},
    {QLatin1String("MCV"), 1.5},
    {QLatin1String("MCH"), 1.5},
    {QLatin1String("MCHC"), 1.5},
    {QLatin1String("Plt"), 4.0},
}};

// One T-Brittin sheet: samples per day and the acceptance threshold for tn. The threshold is
// fixed by the sheet, whatever number of pairs is typed.
struct TBrittinConfig {
    int samples;
    double criticalT;

    static constexpr TBrittinConfig fiveSamples() { return {5, 2.78}; }
    static constexpr TBrittinConfig tenSamples() { return {10, 2.26}; }
};

struct TBrittinParamResult {
    double meanD = 0.0;  // signed mean of day 1 minus day 2
    int n = 0;           // pairs used
    bool pass = true;
    double sd = 0.0;     // sample SD of the differences
    double tn = 0.0;

    // The same non-zero shift in every pair: no spread, so tn is unbounded. The record holds
    // sd 0 and tn 0 (a stored summary needs finite numbers) and fails; a screen shows tn "∞".
    bool tnUnbounded() const { return !pass && tn == 0.0; }
};

struct ReplicateParamResult {
    double cv = 0.0;  // percent
    double mean = 0.0;
    int n = 0;
    bool pass = false;
    double sd = 0.0;
};

struct DuplicateParamResult {
    QList<double> diffs;  // first run minus second run, in pair order
    QList<bool> flags;    // one per difference: out of limit
    bool pass = true;
    double sd = 0.0;
    double twoSd = 0.0;
};

struct TTestResult {
    int n = 0;
    double meanFirst = 0.0;
    double meanSecond = 0.0;
    double sdDiff = 0.0;
    double t = 0.0;  // signed: positive when the second list is higher on average
    double tCritical = 0.0;
};

// Two lists are paired by position; the shorter length is the number of pairs and the rest of
// the longer list is ignored.
class HemaCalc {
public:
    static TBrittinParamResult tBrittinParam(std::span<const double> day1, std::span<const double> day2,
                                             double criticalT);
    // Passes when there are at least two values, the mean is above 0 and the CV is strictly
    // below the allowed CV%. (A mean of 0 or below gives a CV of 0 or below, which says
    // nothing about the spread.)
    static ReplicateParamResult replicateParam(std::span<const double> values, double allowedCv);
    static DuplicateParamResult duplicateParam(std::span<const double> run1, std::span<const double> run2);

    // Two-sided critical t at the 0.05 level. Degrees of freedom below 1 give the value of 1;
    // an untabulated number gives the value of the largest tabulated one below it.
    static double criticalT(int degreesOfFreedom);

    // Paired t-test of second minus first; below two pairs every field is 0.
    static TTestResult tTest(std::span<const double> first, std::span<const double> second);

    static TBrittinParamResult tBrittinParam(const QList<double> &day1, const QList<double> &day2,
                                             double criticalT)
    {
        return tBrittinParam(span(day1), span(day2), criticalT);
    }
    static ReplicateParamResult replicateParam(const QList<double> &values, double allowedCv)
    {
        return replicateParam(span(values), allowedCv);
    }
    static DuplicateParamResult duplicateParam(const QList<double> &run1, const QList<double> &run2)
    {
        return duplicateParam(span(run1), span(run2));
    }
    static TTestResult tTest(const QList<double> &first, const QList<double> &second)
    {
        return tTest(span(first), span(second));
    }

private:
    static std::span<const double> span(const QList<double> &v)
    {
        return {v.constData(), static_cast<std::size_t>(v.size())};
    }
};

} // namespace qc
