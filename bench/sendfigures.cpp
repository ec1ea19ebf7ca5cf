/*
 * Measures one sending phase over its steady part. SteadyWindow first waits until every line has a
 * receiver and has sent a picture. Counts are then taken at the window's start and end, and
 * `between` subtracts them. Each Counts holds this process's and the receivers' CPU so far, the
 * total drops, each line's pictures, and the fewest receivers any line had at that moment. A line
 * without a receiver at either end voids the result.
 */
#include "sendfigures.h"

#include "benchfigures.h"
#include "ndiwatchers.h"
#include "steadywindow.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace {

using livestreams::Clock;

// One phase's counters at one moment.
struct Counts
{
    Clock::time_point at;
    double cpuSeconds = 0;
    double receiversCpuSeconds = 0;
    std::vector<double> sent; // per line
    double drops = NAN;
    // Starting at INT_MAX lets the first line's count win the min.
    int fewestReceivers = INT_MAX;

    static Counts now(int lines, const NdiWatchers& watchers, const SendFigures::Readings& read)
    {
        Counts c;
        c.at = Clock::now();
        c.cpuSeconds = livestreams::ownCpuSeconds();
        c.receiversCpuSeconds = watchers.cpuSeconds();
        c.drops = read.drops();
        for (int line = 0; line < lines; ++line) {
            c.sent.push_back(read.sent(line));
            c.fewestReceivers = std::min(c.fewestReceivers, read.receivers(line));
        }
        return c;
    }
};

SendFigures between(const Counts& first, const Counts& last)
{
    SendFigures f;
    f.lines = int(first.sent.size());
    f.windowSeconds = benchfigures::seconds(last.at - first.at);
    f.cpuSeconds = last.cpuSeconds - first.cpuSeconds;
    // A negative receivers' CPU means it was not available; receiversCpuSeconds then stays NaN.
    if (first.receiversCpuSeconds >= 0 && last.receiversCpuSeconds >= 0)
        f.receiversCpuSeconds = last.receiversCpuSeconds - first.receiversCpuSeconds;
    // When no pool exists, both readings are NaN, and so is the difference.
    f.drops = last.drops - first.drops;
    for (size_t line = 0; line < first.sent.size(); ++line) {
        const double sent = last.sent[line] - first.sent[line];
        f.sent += sent;
        // fmin ignores the initial NaN, so the first line always replaces it. For example, lines
        // sending 290 and 300 pictures over 10 s give 29.
        f.slowestRate = std::fmin(f.slowestRate, sent / f.windowSeconds);
    }
    return f;
}

} // namespace

std::optional<SendFigures> SendFigures::measure(int lines, Clock::time_point started, int seconds,
                                                const NdiWatchers& watchers, const Readings& read)
{
    const auto window = SteadyWindow::await(started, seconds, [&] {
        for (int line = 0; line < lines; ++line) {
            if (read.receivers(line) < 1 || read.sent(line) < 1)
                return false;
        }
        return true;
    });
    if (!window) {
        std::fprintf(stderr, "%s", qPrintable(watchers.endedReports()));
        return std::nullopt;
    }
    livestreams::sleepUntil(window->start);
    const Counts first = Counts::now(lines, watchers, read);
    livestreams::sleepUntil(window->end);
    const Counts last = Counts::now(lines, watchers, read);
    if (first.fewestReceivers < 1 || last.fewestReceivers < 1) {
        std::fprintf(stderr, "a receiver was not connected for the whole steady part\n%s",
                     qPrintable(watchers.endedReports()));
        return std::nullopt;
    }
    return between(first, last);
}
