#pragma once
// What the lines of one sending phase did over its steady part: our CPU, the pictures each line
// sent, the engine's drops and the receivers' CPU.

#include "livestreams.h"

#include <cmath>
#include <functional>
#include <optional>

class NdiWatchers;

struct SendFigures
{
    // What a phase is asked about each of its lines.
    struct Readings
    {
        std::function<int(int line)> receivers;
        std::function<double(int line)> sent; // pictures so far
        std::function<double()> drops;        // all lines; NaN where there is no pool
    };

    int lines = 0;
    double windowSeconds = 0;
    double cpuSeconds = 0;
    double receiversCpuSeconds = NAN;
    double sent = 0;          // pictures, all lines
    double slowestRate = NAN; // pictures/s of the line that sent fewest
    double drops = NAN;

    double cpuPerThousand() const { return sent > 0 ? cpuSeconds / sent * 1000 : NAN; }
    double corePercent() const { return cpuSeconds / windowSeconds * 100; }
    double corePercentPerLine() const { return corePercent() / lines; }
    double receiversPercent() const { return receiversCpuSeconds / windowSeconds * 100; }
    double receiversPercentPerLine() const { return receiversPercent() / lines; }
    double sentPerSecondPerLine() const { return sent / windowSeconds / lines; }
    bool held(double lowestRate) const { return drops == 0 && slowestRate >= lowestRate; }

    // Waits for every line to send to a connected receiver, then counts over the steady part
    // of a phase started at `started` that lasts `seconds`. None, said on stderr, when a line
    // never got there or a receiver was gone at either end.
    static std::optional<SendFigures> measure(int lines, livestreams::Clock::time_point started, int seconds,
                                              const NdiWatchers& watchers, const Readings& read);
};
