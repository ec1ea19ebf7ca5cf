#pragma once
// The steady part of a benchmark run, where its figures are taken: from kWarmup after the
// streams start, and not before every line has been running for kSettle, to kEndMargin before
// they stop.

#include "livestreams.h"

#include <functional>
#include <optional>

struct SteadyWindow
{
    livestreams::Clock::time_point start;
    livestreams::Clock::time_point end;

    // Waits (turning the event loop) until `allRunning`, for streams started at `started` that
    // run `seconds`. None, said on stderr, when a line did not run within kStartTimeout or
    // what is left is shorter than kShortestWindow.
    static std::optional<SteadyWindow> await(livestreams::Clock::time_point started, int seconds,
                                             const std::function<bool()>& allRunning);
};
