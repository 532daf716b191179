/*
 * Implements the validation calculations as static functions over already parsed numbers, each
 * returning a fresh record. Three helpers in an anonymous namespace carry the shared rules:
 * keepFinite zeroes non-finite fields and reports the overflow, percentOf guards division by a
 * zero whole, and leadingRunMaximum finds the upper linear limit. Each public function computes
 * its numbers, passes them through keepFinite and only then decides ok, so an overflowed record is
 * never acceptable. regression and biochemTTest rely on the hematology critical-t table and
 * t-test.
 */
#include "features/validation/validation_calc.h"

#include "core/utils/stats.h"
#include "features/hematology/hema_calc.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace qc {

namespace {

// Sets every field that is not finite to 0 and says whether all of them were finite.
bool keepFinite(std::initializer_list<double *> fields)
{
    bool finite = true;
    for (double *field : fields) {
        if (!std::isfinite(*field)) {
            *field = 0.0;
            finite = false;
        }
    }
    return finite;
}

// part in percent of |whole|; 0 when whole is 0.
double percentOf(double part, double whole)
{
    return whole != 0.0 ? part / std::abs(whole) * 100.0 : 0.0;
}

// Walks the entries in list order and stops at the first one that is not ok, so later entries
// never count even when acceptable. With ok values 50 and 100, then a failure, then an ok 200, the
// limit is 100. Starting from 0 means a run of only negative values also gives 0.
template <typename Entry, typename Value>
double leadingRunMaximum(const QList<Entry> &entries, Value value)
{
    double limit = 0.0;
    for (const Entry &e : entries) {
        if (!e.ok)
            break;
        limit = std::max(limit, value(e));
    }
    return limit;
}

} // namespace

QString ValidationCalc::identicalXIssue()
{
    return QStringLiteral("همه‌ی مقادیر X یکسان‌اند؛ خط رگرسیون را نمی‌توان محاسبه کرد.");
}

QString ValidationCalc::overflowIssue()
{
    return QStringLiteral("مقادیر واردشده برای محاسبه بیش از حد بزرگ‌اند.");
}

LinearityPoint ValidationCalc::linearityPoint(double high, double volume, double labCv, double low,
                                              double observed, double tea, double total)
{
    LinearityPoint p;
    p.observed = observed;
    if (total != 0.0)
        p.expected = (volume * high + (total - volume) * low) / total;
    if (p.expected != 0.0) {
        // Observed 147 against an expected 150 with a laboratory CV of 1 gives 2 % plus 2, a total
        // error of 4, and a recovery of 98.
        p.te = percentOf(std::abs(observed - p.expected), p.expected) + 2.0 * labCv;
        p.recovery = observed / p.expected * 100.0;
    }
    // Non-finite fields are zeroed before ok is decided, so the comparison with tea never sees
    // NaN.
    p.outOfRange = !keepFinite({&p.expected, &p.observed, &p.te, &p.recovery});
    p.ok = !p.outOfRange && total != 0.0 && p.te <= tea;
    return p;
}

double ValidationCalc::upperLinearLimit(const QList<LinearityPoint> &points)
{
    return leadingRunMaximum(points, [](const LinearityPoint &p) { return p.expected; });
}

double ValidationCalc::upperLinearLimit(const QList<CellLinPoint> &tubes)
{
    return leadingRunMaximum(tubes, [](const CellLinPoint &t) { return t.mean; });
}

CellLinPoint ValidationCalc::cellLinPoint(const QList<double> &values, int tube, int tubes, double allowedBias,
                                          double refFirst, double refLast)
{
    CellLinPoint c;
    if (!values.isEmpty()) {
        double sum = 0.0;
        for (double v : values)
            sum += v;
        c.mean = sum / double(values.size());
    }
    // Tubes are spaced evenly by position: tube 3 of 5 from 0 to 100 expects 50. A single tube
    // expects refFirst and avoids dividing by zero.
    c.expected = tubes > 1 ? refFirst + double(tube - 1) / double(tubes - 1) * (refLast - refFirst) : refFirst;
    if (c.expected != 0.0) {
        c.recovery = c.mean / c.expected * 100.0;
        c.bias = percentOf(std::abs(c.mean - c.expected), c.expected);
    }
    c.zeroTube = tube == 1;
    c.outOfRange = !keepFinite({&c.mean, &c.expected, &c.recovery, &c.bias});
    // Tube 1 passes even with an expected 0, where bias and recovery stay 0; an overflow still
    // fails it.
    c.ok = !c.outOfRange && (c.zeroTube || (c.expected != 0.0 && c.bias <= allowedBias));
    return c;
}

RegressionResult ValidationCalc::regression(const QList<double> &xs, const QList<double> &ys,
                                            const QList<double> &decisionLevels, double allowedError)
{
    RegressionResult res;
    const qsizetype n = std::min(xs.size(), ys.size());
    // Below 3 pairs the default record comes back, with n 0 and no issue, since n - 2 degrees of
    // freedom would leave no standard error.
    if (n < 3)
        return res;
    res.n = int(n);

    double sumX = 0.0;
    double sumY = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        sumX += xs[i];
        sumY += ys[i];
    }
    const double meanX = sumX / double(n);
    const double meanY = sumY / double(n);
    // Equal values are taken as equal, whatever the rounding of their mean: identical X values
    // would otherwise leave a tiny Sxx and a meaningless slope, equal Y values a stray r.
    const auto allEqual = [n](const QList<double> &v) {
        // Compares each of the first n entries with the first one; n is at least 3 here, so front
        // exists.
        return std::all_of(v.begin(), v.begin() + n, [&](double x) { return x == v.front(); });
    };
    const bool sameX = allEqual(xs);
    const bool sameY = allEqual(ys);
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double dx = sameX ? 0.0 : xs[i] - meanX;
        const double dy = sameY ? 0.0 : ys[i] - meanY;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    const bool lineExists = sxx != 0.0;
    const double slope = lineExists ? sxy / sxx : 0.0;
    const double intercept = meanY - slope * meanX;
    const double r = lineExists && syy != 0.0 ? sxy / std::sqrt(sxx * syy) : 0.0;
    // The absolute value stops a residual sum that round-off pushes slightly below 0 from giving a
    // NaN root; n - 2 is at least 1.
    const double see = std::sqrt(std::abs(syy - slope * sxy) / double(n - 2));
    const double seSlope = lineExists ? see / std::sqrt(sxx) : 0.0;
    const double seIntercept = lineExists ? std::sqrt(1.0 / double(n) + meanX * meanX / sxx) * see : 0.0;
    const double t = HemaCalc::criticalT(int(n) - 2);
    const double interceptLow = intercept - t * seIntercept;
    const double interceptHigh = intercept + t * seIntercept;

    res.slope = slope;
    res.intercept = intercept;
    res.r = r;
    res.see = see;
    res.slopeLow = slope - t * seSlope;
    res.slopeHigh = slope + t * seSlope;
    const bool fieldsFinite = keepFinite({&res.slope, &res.intercept, &res.r, &res.see, &res.slopeLow, &res.slopeHigh});
    const bool sumsFinite = std::isfinite(meanX) && std::isfinite(meanY) && std::isfinite(sxx) && std::isfinite(syy)
                            && std::isfinite(sxy) && std::isfinite(interceptLow) && std::isfinite(interceptHigh);
    // A fresh record replaces res so no partly computed number survives; only n, the issue text
    // and the flag are kept.
    if (!fieldsFinite || !sumsFinite) {
        // Part of the line could not be computed: none of it is shown, nothing is judged.
        RegressionResult overflow;
        overflow.n = res.n;
        overflow.issue = overflowIssue();
        overflow.outOfRange = true;
        return overflow;
    }
    // Identical X values end here with slope 0, intercept meanY and r 0, before any bias flag or
    // decision level is set.
    if (!lineExists) {
        res.issue = identicalXIssue();
        return res;
    }
    // Proportional bias when the slope interval excludes 1, constant bias when the intercept
    // interval excludes 0.
    res.proportionalBias = !(res.slopeLow <= 1.0 && res.slopeHigh >= 1.0);
    res.constantBias = !(interceptLow <= 0.0 && interceptHigh >= 0.0);
    res.levels.reserve(decisionLevels.size());
    for (double x : decisionLevels) {
        DecisionLevel level;
        level.level = x;
        // With slope 1.05 and intercept -2, a level of 100 predicts 103: bias 3 and biasPct 3,
        // acceptable when allowedError is at least 3.
        level.predicted = slope * x + intercept;
        level.bias = level.predicted - x;
        level.biasPct = percentOf(std::abs(level.bias), x);
        level.outOfRange = !keepFinite({&level.level, &level.predicted, &level.bias, &level.biasPct});
        level.ok = !level.outOfRange && level.biasPct <= allowedError;
        // An overflowing level marks the whole result out of range while the line and the other
        // levels are kept.
        res.outOfRange = res.outOfRange || level.outOfRange;
        res.levels.append(level);
    }
    return res;
}

BiochemTTest ValidationCalc::biochemTTest(const QList<double> &reference, const QList<double> &test)
{
    const TTestResult tt = HemaCalc::tTest(reference, test);
    BiochemTTest b;
    b.n = tt.n;
    b.refMean = tt.meanFirst;
    b.testMean = tt.meanSecond;
    b.bias = b.testMean - b.refMean;
    b.biasPct = percentOf(std::abs(b.bias), b.refMean);
    b.sdDiff = tt.sdDiff;
    // The sign is dropped so that ok compares the size of t with tCritical.
    b.t = std::abs(tt.t);
    b.tCritical = tt.tCritical;

    // Differences that are all the same but for round-off, and not all 0: no spread, so any
    // difference is significant (the t-test itself reports t 0 for an SD of exactly 0).
    double largest = 0.0;
    bool differencesFinite = true;
    for (qsizetype i = 0; i < b.n; ++i) {
        const double d = test[i] - reference[i];
        differencesFinite = differencesFinite && std::isfinite(d);
        largest = std::max(largest, std::abs(d));
    }
    // Differences of 2.0 each with an sdDiff of 1e-15 count as steady, since 1e-15 is below 1e-9
    // times 2; differences that are all 0 never do, because largest must exceed 0.
    b.steadyDifference = b.n >= 2 && differencesFinite && largest > 0.0 && b.sdDiff <= 1e-9 * largest;
    if (b.steadyDifference)
        b.t = 0.0;

    const bool fieldsFinite = keepFinite({&b.refMean, &b.testMean, &b.bias, &b.biasPct, &b.sdDiff, &b.t, &b.tCritical});
    // A non-finite difference counts as an overflow even when the means stayed finite.
    b.outOfRange = !fieldsFinite || !differencesFinite;
    b.ok = !b.outOfRange && b.n >= 2 && !b.steadyDifference && b.t <= b.tCritical;
    return b;
}

QList<ElisaLinPoint> ValidationCalc::elisaLinearity(const QList<double> &means, const QList<double> &factors)
{
    QList<ElisaLinPoint> out;
    const qsizetype n = std::min(means.size(), factors.size());
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        ElisaLinPoint p;
        p.mean = means[i];
        // Dilution 0 is its own base, so with factor 1 it recovers 100. A mean of 80 at dilution 0
        // and a factor of 0.5 expect 40, so a mean of 38 recovers 95.
        p.expected = factors[i] * means[0];
        if (p.expected != 0.0)
            p.recovery = p.mean / p.expected * 100.0;
        p.outOfRange = !keepFinite({&p.mean, &p.expected, &p.recovery});
        // Recovery stays 0 when expected is 0, which falls below 80 and fails.
        p.ok = !p.outOfRange && p.recovery >= 80.0 && p.recovery <= 120.0;
        out.append(p);
    }
    return out;
}

ElisaPrecision ValidationCalc::elisaPrecision(const QList<double> &values, double cva)
{
    const StatResult s = Stats::compute(values);
    ElisaPrecision e;
    e.n = s.n;
    e.mean = s.mean;
    e.sd = s.sd;
    e.cv = s.cv;
    e.outOfRange = !keepFinite({&e.mean, &e.sd, &e.cv});
    // A mean of 0 gives a CV of 0 whatever the spread: that says nothing about precision.
    const bool spreadAroundZero = e.mean == 0.0 && e.sd > 0.0;
    // The CV carries the mean's sign, so its absolute value is compared with cva; fewer than 2
    // values always fail.
    e.ok = !e.outOfRange && e.n >= 2 && std::abs(e.cv) <= cva && !spreadAroundZero;
    return e;
}

} // namespace qc
