#include "ndiframeclock.h"

#include <algorithm>

namespace ndistandin {

std::optional<FrameClock::Clock::duration> FrameClock::period(int rateN, int rateD)
{
    if (rateN <= 0 || rateD <= 0)
        return std::nullopt;
    const std::chrono::nanoseconds period(int64_t(rateD) * 1000000000 / rateN);
    return std::chrono::duration_cast<Clock::duration>(period);
}

FrameClock::Clock::time_point FrameClock::reserve(Clock::duration period)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_lock);
    // Keeping to the previous slot rather than the previous return holds the cadence when the
    // sleep itself overruns a little.
    const Clock::time_point slot = m_previous ? std::max(now, *m_previous + period) : now;
    m_previous = slot;
    return slot;
}

} // namespace ndistandin
