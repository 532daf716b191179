// How a figure of descriptive statistics is written on a screen or in a report.
#pragma once

#include "core/utils/stats.h"

#include <QString>

namespace qc {

// The figure with a fixed number of decimals, or "-" when no value was counted: the zeros of an
// empty list are no mean, SD, CV, minimum or maximum, and a 0 would read as a measurement.
QString statText(const StatResult &stats, double value, int decimals);
// The same followed by the Persian percent sign; "-" alone when no value was counted.
QString statPercentText(const StatResult &stats, double value, int decimals);

} // namespace qc
