/*
 * Computes count, mean, sample SD, CV, minimum and maximum in separate passes, taking the squared
 * deviations from the finished mean.
 */
#include "core/utils/stats.h"

#include <algorithm>
#include <cmath>

namespace qc {

StatResult Stats::compute(std::span<const double> values)
{
    StatResult r;
    if (values.empty())
        return r;

    r.n = static_cast<int>(values.size());
    double sum = 0.0;
    for (double v : values)
        sum += v;
    r.mean = sum / r.n;

    if (r.n >= 2) {
        double squares = 0.0;
        for (double v : values) {
            const double d = v - r.mean;
            squares += d * d;
        }
        // Divisor n - 1: for {2, 4}, the mean is 3, the squares sum to 2, and the SD is sqrt(2) ≈
        // 1.414.
        r.sd = std::sqrt(squares / (r.n - 1));
    }
    r.cv = r.mean != 0.0 ? r.sd / r.mean * 100.0 : 0.0;

    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    r.min = *lo;
    r.max = *hi;
    return r;
}

StatResult Stats::compute(const QList<double> &values)
{
    return compute(std::span<const double>(values.constData(), static_cast<std::size_t>(values.size())));
}

double Stats::sigmaMetric(double tea, double bias, double cv)
{
    // A zero CV gives 0 instead of a division by zero.
    if (cv == 0.0)
        return 0.0;
    return (tea - std::abs(bias)) / cv;
}

} // namespace qc
