// How a figure of descriptive statistics is written on a screen or in a report.
#pragma once

#include "core/utils/stats.h"

#include <QString>

namespace qc {

// The figure with a fixed number of decimals (small values with two significant digits), or "-"
// when no value was counted: the zeros of an empty list are no mean, minimum or maximum, and a 0
// would read as a measurement.
QString statText(const StatResult &stats, double value, int decimals);

// An SD or CV takes two values: with fewer its 0 is no spread, and it is "-" (never a green 0).
bool spreadKnown(const StatResult &stats);
QString spreadText(const StatResult &stats, double value, int decimals);
QString spreadPercentText(const StatResult &stats, double value, int decimals);

} // namespace qc
