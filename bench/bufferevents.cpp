/*
 * Finds buffer events in recorded pacing steps. Each step's cumulative PacerCounts are diffed
 * against the previous step's, and any step in [from, to] whose resets or underruns rose becomes
 * one event. nearest() then searches outward from that step for steps that handed audio, video or
 * either on. describe() uses those steps to fill in the gap, skip, pause and A/V offset fields.
 */
#include "bufferevents.h"

#include "benchfigures.h"

#include <algorithm>
#include <cmath>

namespace {

using Step = AvSyncRecorder::Step;
using Clock = AvSyncRecorder::Clock;
using benchfigures::milliseconds;

// Only this window after the first picture past an event counts toward shortestAfterMs.
constexpr auto kSettleAfter = std::chrono::seconds(1);
// Same sentinel a Step uses for "nothing handed on".
constexpr int64_t kNone = -1;

// Index of the nearest step from `from` on (direction +1) or back (-1) that handed on the
// medium `mediaOf` gives; kNone when there is none.
template <typename MediaOf>
int64_t nearest(const std::vector<Step>& steps, int64_t from, int direction, MediaOf mediaOf)
{
    // The loop stops at either end of the vector. A start of -1, which is first - 1 when the event
    // is step 0, returns kNone at once.
    for (int64_t i = from; i >= 0 && i < int64_t(steps.size()); i += direction) {
        if (mediaOf(steps[size_t(i)]) >= 0)
            return i;
    }
    return kNone;
}

int64_t videoOf(const Step& s)
{
    return s.videoMs;
}

int64_t audioOf(const Step& s)
{
    return s.audioMs;
}

// Either medium, for nearest().
int64_t eitherOf(const Step& s)
{
    // Non-negative whenever either medium was handed on, since "none" is -1.
    return std::max(s.audioMs, s.videoMs);
}

// Last audio minus last picture handed on up to and including step `upTo`.
double diffUpTo(const std::vector<Step>& steps, int64_t upTo)
{
    const int64_t audio = nearest(steps, upTo, -1, audioOf);
    const int64_t video = nearest(steps, upTo, -1, videoOf);
    if (audio == kNone || video == kNone)
        return NAN;
    return double(steps[size_t(audio)].audioMs - steps[size_t(video)].videoMs);
}

// Shortest interval between the pictures handed on in the second after step `first`.
double shortestInterval(const std::vector<Step>& steps, size_t first)
{
    double shortest = NAN;
    // The first interval is measured from the picture step itself.
    size_t previous = first;
    for (size_t i = first + 1; i < steps.size() && steps[i].at - steps[first].at <= kSettleAfter; ++i) {
        if (steps[i].videoMs < 0)
            continue;
        const double interval = milliseconds(steps[i].at - steps[previous].at);
        shortest = std::isnan(shortest) ? interval : std::min(shortest, interval);
        previous = i;
    }
    return shortest;
}

// The output on either side of the event that starts at step `first` and ends before `end`.
void describe(BufferEvent& e, const std::vector<Step>& steps, int64_t first, int64_t end, double framePeriodMs)
{
    const int64_t pictureBefore = nearest(steps, first - 1, -1, videoOf);
    const int64_t pictureAfter = nearest(steps, end, +1, videoOf);
    const int64_t audioBefore = nearest(steps, first - 1, -1, audioOf);
    const int64_t audioAfter = nearest(steps, end, +1, audioOf);
    e.diffBeforeMs = diffUpTo(steps, first - 1);
    e.audioPauseMs = audioBefore != kNone && audioAfter != kNone
                         ? milliseconds(steps[size_t(audioAfter)].at - steps[size_t(audioBefore)].at)
                         : NAN;
    // NaN until shown otherwise. With no picture on one side, the fields stay NaN and
    // skippedPictures stays 0.
    e.levelBeforeMs = e.pictureGapMs = e.shortestAfterMs = e.diffAfterMs = NAN;
    if (pictureBefore == kNone || pictureAfter == kNone)
        return;
    const Step& before = steps[size_t(pictureBefore)];
    const Step& after = steps[size_t(pictureAfter)];
    e.levelBeforeMs = before.videoPoolMs;
    e.diffAfterMs = diffUpTo(steps, pictureAfter);
    e.pictureGapMs = milliseconds(after.at - before.at);
    // The media jump in frame periods, less one. For example, 1000 to 1120 ms at 40 ms gives 3 - 1
    // = 2.
    e.skippedPictures = int(std::lround(double(after.videoMs - before.videoMs) / framePeriodMs)) - 1;
    e.shortestAfterMs = shortestInterval(steps, size_t(pictureAfter));
}

} // namespace

std::vector<BufferEvent> BufferEvent::find(const std::vector<Step>& steps, Clock::time_point from,
                                           Clock::time_point to, double framePeriodMs)
{
    std::vector<BufferEvent> events;
    for (size_t i = 0; i < steps.size(); ++i) {
        // Counts are cumulative, so the difference with the previous step (zero for step 0) gives
        // what this step added.
        const PacerCounts since = steps[i].counts - (i > 0 ? steps[i - 1].counts : PacerCounts{});
        if ((since.resets == 0 && since.underruns == 0) || steps[i].at < from || steps[i].at > to)
            continue;
        BufferEvent e;
        // A step that raised both counts is reported once, as a reset.
        e.kind = since.resets > 0 ? Kind::Reset : Kind::Underrun;
        e.at = steps[i].at;
        // The search starts at the event step itself, so if that step handed media on, refillMs is
        // 0.
        const int64_t next = nearest(steps, int64_t(i), +1, eitherOf);
        e.refillMs = next == kNone ? NAN : milliseconds(steps[size_t(next)].at - e.at);
        // With nothing handed on afterwards, the "after" search starts past the end and finds
        // nothing.
        describe(e, steps, int64_t(i), next == kNone ? int64_t(steps.size()) : next, framePeriodMs);
        events.push_back(e);
    }
    return events;
}
