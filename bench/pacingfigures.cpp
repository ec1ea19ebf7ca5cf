/*
 * Turns a line's pacing steps and picture latencies into PacingFigures. Steps up to `to` form the
 * played part, and those from `from` on form the steady window. The window gives the play ratio's
 * range and its fastest change, and the played part gives the settling time. Window steps past the
 * settling allowance give the mean level and the largest deviation from the set point, and the
 * latencies give the median and 99th percentile less the start delay.
 */
#include "pacingfigures.h"

#include "benchfigures.h"
#include "pacinggoals.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace benchfigures;
using Step = AvSyncRecorder::Step;
using Clock = AvSyncRecorder::Clock;

namespace {

using Steps = std::vector<Step>;

// An empty window returns the Ratio's defaults untouched.
PacingFigures::Ratio ratioOf(const Steps& window)
{
    PacingFigures::Ratio r;
    if (window.empty())
        return r;
    r.first = window.front().playRatio;
    r.last = window.back().playRatio;
    const auto [low, high] = std::minmax_element(window.begin(), window.end(), [](const Step& a, const Step& b) {
        return a.playRatio < b.playRatio;
    });
    r.lowest = low->playRatio;
    r.highest = high->playRatio;
    // Each step against the first a second or more after it.
    size_t later = 0;
    // `later` only moves forward, so one pass pairs each step with the first step at least 1 s
    // after it. For steps at 0, 0.4 and 1.2 s, the step at 0 pairs with 1.2. Once no step is that
    // far ahead, no later i can find one, so the loop stops.
    for (size_t i = 0; i < window.size(); ++i) {
        later = std::max(later, i);
        while (later < window.size() && window[later].at - window[i].at < std::chrono::seconds(1))
            ++later;
        if (later == window.size())
            break;
        const double change = std::abs(window[later].playRatio - window[i].playRatio)
                              / seconds(window[later].at - window[i].at);
        r.largestChangePerSecond = std::fmax(r.largestChangePerSecond, change);  // the first replaces NaN
    }
    return r;
}

// From the first step on, until the level stayed within the tolerance; NaN when the last is not.
double settlingTime(const Steps& played)
{
    if (played.empty())
        return NAN;
    // Searching from the end finds the last step outside the tolerance. Settling ends at the step
    // after it: with that step 3.1 s in and the next at 3.2 s, the result is 3.2.
    const auto outside = std::find_if(played.rbegin(), played.rend(), [](const Step& s) {
        return !pacinggoals::levelWithin(s.levelMs, s.setPointMs);
    });
    if (outside == played.rend())
        return 0.0;
    if (outside == played.rbegin())
        return NAN;
    return seconds(std::prev(outside)->at - played.front().at);
}

} // namespace

PacingFigures PacingFigures::measure(const Steps& steps, const std::vector<double>& latenciesMs, Clock::time_point from,
                                     Clock::time_point to, int startDelayMs)
{
    PacingFigures f;
    Steps played;  // from the start of playout to the end of the steady part
    Steps window;
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(played), [&](const Step& s) { return s.at <= to; });
    std::copy_if(played.begin(), played.end(), std::back_inserter(window), [&](const Step& s) { return s.at >= from; });
    f.ratio = ratioOf(window);
    f.settlingSeconds = settlingTime(played);

    if (!played.empty()) {
        // Only window steps at least kSettledAfterSeconds past the first played step count toward
        // the settled level and deviation.
        const auto settled = played.front().at
                             + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSettledAfterSeconds));
        double sum = 0;
        size_t count = 0;
        for (const Step& s : window) {
            // The set point reported is the last window step's, including steps that are still
            // before the settling allowance.
            f.setPointMs = s.setPointMs;
            if (s.at < settled)
                continue;
            sum += s.levelMs;
            ++count;
            f.settledMaxDeviationMs = std::fmax(f.settledMaxDeviationMs, std::abs(s.levelMs - s.setPointMs));
        }
        if (count > 0)
            f.settledMeanLevelMs = sum / double(count);
    }

    // Subtracting the start delay leaves the latency added beyond it.
    f.addedLatencyMedianMs = percentile(latenciesMs, 0.5) - startDelayMs;
    f.addedLatencyP99Ms = percentile(latenciesMs, 0.99) - startDelayMs;
    return f;
}
