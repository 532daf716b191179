#include "features/validation/validation_calc.h"

#include "core/utils/stats.h"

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
        p.te = percentOf(std::abs(observed - p.expected), p.expected) + 2.0 * labCv;
        p.recovery = observed / p.expected * 100.0;
    }
    const bool finite = keepFinite({&p.expected, &p.observed, &p.te, &p.recovery});
    p.ok = finite && total != 0.0 && p.te <= tea;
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
    c.expected = tubes > 1 ? refFirst + double(tube - 1) / double(tubes - 1) * (refLast - refFirst) : refFirst;
    if (c.expected != 0.0) {
        c.recovery = c.mean / c.expected * 100.0;
        c.bias = percentOf(std::abs(c.mean - c.expected), c.expected);
    }
    c.zeroTube = tube == 1;
    const bool finite = keepFinite({&c.mean, &c.expected, &c.recovery, &c.bias});
    c.ok = finite && (c.zeroTube || (c.expected != 0.0 && c.bias <= allowedBias));
    return c;
}

QList<ElisaLinPoint> ValidationCalc::elisaLinearity(const QList<double> &means, const QList<double> &factors)
{
    QList<ElisaLinPoint> out;
    const qsizetype n = std::min(means.size(), factors.size());
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        ElisaLinPoint p;
        p.mean = means[i];
        p.expected = factors[i] * means[0];
        if (p.expected != 0.0)
            p.recovery = p.mean / p.expected * 100.0;
        const bool finite = keepFinite({&p.mean, &p.expected, &p.recovery});
        p.ok = finite && p.recovery >= 80.0 && p.recovery <= 120.0;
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
    const bool finite = keepFinite({&e.mean, &e.sd, &e.cv});
    // A mean of 0 gives a CV of 0 whatever the spread: that says nothing about precision.
    const bool spreadAroundZero = e.mean == 0.0 && e.sd > 0.0;
    e.ok = finite && e.n >= 2 && std::abs(e.cv) <= cva && !spreadAroundZero;
    return e;
}

} // namespace qc
