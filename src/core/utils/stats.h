// Descriptive statistics of a list of numbers and the sigma metric.
#pragma once

#include <QList>

#include <span>

namespace qc {

struct StatResult {
    int n = 0;
    double mean = 0.0;
    double sd = 0.0;  // sample standard deviation (divisor n - 1), 0 below two values
    double cv = 0.0;  // percent; 0 when the mean is exactly 0, negative for a negative mean
    double min = 0.0;
    double max = 0.0;
};

class Stats {
public:
    // An empty list gives n 0 and zeros everywhere.
    static StatResult compute(std::span<const double> values);
    static StatResult compute(const QList<double> &values);

    // (TEa - |bias|) / CV, all in percent; 0 when the CV is exactly 0. No other guard.
    static double sigmaMetric(double tea, double bias, double cv);
};

} // namespace qc
