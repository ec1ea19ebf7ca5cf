#pragma once
// What the A/V sync benchmark reads from one line's recorded pacing over its steady part.

#include "avsyncrecorder.h"

#include <vector>

struct AvSyncFigures
{
    using Clock = AvSyncRecorder::Clock;

    double windowSeconds = 0;
    size_t steps = 0;
    // Last audio handed on minus last picture handed on, sampled after every step.
    double maxAbsDiffMs = 0;
    double p99AbsDiffMs = 0;
    double meanDiffMs = 0;      // > 0: the audio is ahead
    // The same without the steps from a reset or underrun until both media flow again.
    double maxAbsDiffOutsideEventsMs = 0;
    double p99AbsDiffOutsideEventsMs = 0;
    PacerCounts counts;             // within the steady part
    double shownPerSecond = 0;      // pictures sent or repeated
    double intervalDeviationP99Ms = 0;  // |interval between pictures shown - frame period|
    // Media ms per ms of our clock: read by the publisher's clock, sent by ours.
    double inputRate = 0;
    double outputRate = 0;
    struct Range
    {
        double first = 0, last = 0, lowest = 0, highest = 0;
    };
    Range videoPoolMs;  // after the steps that handed media on

    static AvSyncFigures measure(const std::vector<AvSyncRecorder::Step>& steps,
                                 const std::vector<AvSyncRecorder::Read>& reads, Clock::time_point from,
                                 Clock::time_point to, double framePeriodMs);
};
