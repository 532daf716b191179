// The program's one clock: milliseconds since the Unix epoch. Tests may fix it.
#pragma once

#include <QtGlobal>

#include <optional>

namespace qc::clock {

qint64 nowMs();
// Fixes "now" for tests; std::nullopt returns to the system clock.
void setNowForTesting(std::optional<qint64> ms);

} // namespace qc::clock
