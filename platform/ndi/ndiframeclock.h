#pragma once
// Paces a sender's clocked video: each frame is taken one frame period after the previous one,
// and a caller that comes late starts a new cadence from then instead of catching up.

#include <chrono>
#include <mutex>
#include <optional>

namespace ndistandin {

class FrameClock
{
public:
    using Clock = std::chrono::steady_clock;

    // One frame period at rateN/rateD frames a second; none when the rate is not usable.
    static std::optional<Clock::duration> period(int rateN, int rateD);

    // The time a frame of this period may be taken, reserved so the next one waits after it.
    Clock::time_point reserve(Clock::duration period);

private:
    std::mutex m_lock;
    std::optional<Clock::time_point> m_previous;
};

} // namespace ndistandin
