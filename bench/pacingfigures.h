#pragma once
// What the A/V sync benchmark reads from the pacer's own figures: how its play ratio moved,
// where it held the buffer level and how soon it got there, and the time from each picture's
// read to its NDI submission beyond the start delay.

#include "avsyncrecorder.h"

#include <cmath>
#include <vector>

struct PacingFigures
{
    using Clock = AvSyncRecorder::Clock;

    // The level counts as settled this long after playout began.
    static constexpr double kSettledAfterSeconds = 30.0;

    struct Ratio
    {
        double first = NAN, last = NAN, lowest = NAN, highest = NAN;
        double largestChangePerSecond = NAN;
    };
    Ratio ratio;  // over the steady part

    double setPointMs = NAN;
    // Over the steady part from kSettledAfterSeconds of playout on; NaN when none of it is.
    double settledMeanLevelMs = NAN;
    double settledMaxDeviationMs = NAN;  // |level - set point|
    // From the start of playout until the level stayed within the tolerance to the end of the
    // steady part; NaN when it did not.
    double settlingSeconds = NAN;
    double addedLatencyMedianMs = NAN;  // read to submission minus the start delay
    double addedLatencyP99Ms = NAN;

    static PacingFigures measure(const std::vector<AvSyncRecorder::Step>& steps, const std::vector<double>& latenciesMs,
                                 Clock::time_point from, Clock::time_point to, int startDelayMs);
};
