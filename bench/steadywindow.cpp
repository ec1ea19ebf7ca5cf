/*
 * Computes the steady window. It waits up to kStartTimeout for every line, starts at the later of
 * kWarmup after start or kSettle from now, and ends kEndMargin before the stop.
 */
#include "steadywindow.h"

#include <algorithm>
#include <cstdio>

namespace {
using namespace std::chrono_literals;
constexpr auto kWarmup = 3s;
constexpr auto kSettle = 1s;
constexpr auto kEndMargin = 1s;
constexpr auto kShortestWindow = 5s;
constexpr auto kStartTimeout = 30s;
} // namespace

std::optional<SteadyWindow> SteadyWindow::await(livestreams::Clock::time_point started, int seconds,
                                                const std::function<bool()>& allRunning)
{
    if (!livestreams::waitUntil(allRunning, started + kStartTimeout)) {
        std::fprintf(stderr, "not every line ran within %lld s\n", static_cast<long long>(kStartTimeout.count()));
        return std::nullopt;
    }
    SteadyWindow window;
    // For example, seconds = 20 with everything running at 5 s: the window starts at max(3, 6) = 6
    // s, ends at 19 s, and lasts 13 s.
    window.start = std::max(started + kWarmup, livestreams::Clock::now() + kSettle);
    window.end = started + std::chrono::seconds(seconds) - kEndMargin;
    if (window.end - window.start < kShortestWindow) {
        std::fprintf(stderr, "the steady part is shorter than %lld s: run longer\n",
                     static_cast<long long>(kShortestWindow.count()));
        return std::nullopt;
    }
    return window;
}
