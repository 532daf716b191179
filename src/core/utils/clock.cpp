/*
 * Returns the system time in milliseconds unless a test has fixed it; the fixed value and its flag
 * are kept in atomics.
 */
#include "core/utils/clock.h"

#include <QDateTime>

#include <atomic>

namespace qc::clock {
namespace {
std::atomic<bool> g_fixed{false};
std::atomic<qint64> g_fixedMs{0};
} // namespace

qint64 nowMs()
{
    if (g_fixed.load())
        return g_fixedMs.load();
    return QDateTime::currentMSecsSinceEpoch();
}

void setNowForTesting(std::optional<qint64> ms)
{
    if (ms) {
        g_fixedMs.store(*ms);
        g_fixed.store(true);
    } else {
        g_fixed.store(false);
    }
}

} // namespace qc::clock
