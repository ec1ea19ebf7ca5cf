#include "bufferevents.h"

#include "benchfigures.h"

#include <cmath>

namespace {

using Step = AvSyncRecorder::Step;
using Clock = AvSyncRecorder::Clock;
using benchfigures::milliseconds;

constexpr auto kSettleAfter = std::chrono::seconds(1);
constexpr int64_t kNone = -1;

// Index of the nearest step from `from` on (direction +1) or back (-1) that handed on the
// medium `mediaOf` gives; kNone when there is none.
template <typename MediaOf>
int64_t nearest(const std::vector<Step>& steps, int64_t from, int direction, MediaOf mediaOf)
{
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
    e.levelBeforeMs = e.pictureGapMs = e.shortestAfterMs = e.diffAfterMs = NAN;
    if (pictureBefore == kNone || pictureAfter == kNone)
        return;
    const Step& before = steps[size_t(pictureBefore)];
    const Step& after = steps[size_t(pictureAfter)];
    e.levelBeforeMs = before.videoLevelMs;
    e.diffAfterMs = diffUpTo(steps, pictureAfter);
    e.pictureGapMs = milliseconds(after.at - before.at);
    e.skippedPictures = int(std::lround(double(after.videoMs - before.videoMs) / framePeriodMs)) - 1;
    e.shortestAfterMs = shortestInterval(steps, size_t(pictureAfter));
}

} // namespace

std::vector<BufferEvent> BufferEvent::find(const std::vector<Step>& steps, Clock::time_point from,
                                           Clock::time_point to, double framePeriodMs)
{
    std::vector<BufferEvent> events;
    int64_t open = kNone;  // first step of the event not yet ended by media handed on
    int64_t resets = 0;
    int64_t underruns = 0;
    const auto close = [&](size_t end) {
        if (open == kNone)
            return;
        const Clock::time_point at = steps[size_t(open)].at;
        if (at >= from && at <= to)
            describe(events.back(), steps, open, int64_t(end), framePeriodMs);
        else
            events.pop_back();
        open = kNone;
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const bool reset = step.resets > resets;
        const bool backedOff = step.underruns > underruns;
        resets = step.resets;
        underruns = step.underruns;
        if (step.handedOn()) {
            close(i);
            continue;
        }
        if (reset || (backedOff && open == kNone)) {
            close(i);
            events.push_back({});
            events.back().kind = reset ? Kind::Reset : Kind::Underrun;
            events.back().at = step.at;
            open = int64_t(i);
        }
        if (backedOff)
            ++events.back().backOffSteps;
    }
    close(steps.size());
    return events;
}
