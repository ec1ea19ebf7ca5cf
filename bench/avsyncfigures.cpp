/*
 * Reduces a recorded run to figures over the window from..to. It replays every step in order,
 * carrying the last audio and video times handed on and noting whether a reset or underrun left a
 * medium waiting. At each step inside the window it samples the difference between the two times,
 * and it collects the steps that sent, showed or handed on media. Counts come from cumulative step
 * totals taken across the window. Rates compare media progress with our clock from the first to
 * the last timed item.
 */
#include "avsyncfigures.h"

#include "benchfigures.h"

#include <algorithm>
#include <cmath>

using namespace benchfigures;
using Step = AvSyncRecorder::Step;
using Read = AvSyncRecorder::Read;

namespace {

// Media advanced per ms of our clock from the first to the last of the timed media given.
template <typename Item, typename MediaOf>
double mediaRate(const std::vector<Item>& items, MediaOf mediaOf)
{
    // Fewer than two items, or all items at one instant, give NaN rather than a rate.
    if (items.size() < 2)
        return NAN;
    const double wallMs = milliseconds(items.back().at - items.front().at);
    // Example: media going from 10000 to 16000 ms over 6000 ms of our clock gives 1.0; a publisher
    // at read rate 1.01 gives about 1.01.
    return wallMs > 0 ? double(mediaOf(items.back()) - mediaOf(items.front())) / wallMs : NAN;
}

} // namespace

AvSyncFigures AvSyncFigures::measure(const std::vector<Step>& steps, const std::vector<Read>& reads,
                                     Clock::time_point from, Clock::time_point to, double framePeriodMs)
{
    AvSyncFigures f;
    f.windowSeconds = seconds(to - from);
    const auto inWindow = [&](Clock::time_point at) { return at >= from && at <= to; };

    int64_t lastAudio = -1;
    int64_t lastVideo = -1;
    // From a reset or an underrun until both media are handed on again, the last of one
    // medium may be from before the event: that is a pause, not an offset.
    bool awaitingAudio = false;
    bool awaitingVideo = false;
    const Step* previous = nullptr;
    const Step* before = nullptr;  // the last step ahead of the window, for the counts
    std::vector<double> absDiffs;
    std::vector<double> steadyAbsDiffs;
    double diffSum = 0;
    std::vector<Step> sent;
    std::vector<Step> shown;  // sent or repeated
    std::vector<Step> handedOn;
    for (const Step& step : steps) {
        // Counts are cumulative, so the difference from the previous step is what happened in this
        // step; the first step counts as having none.
        const PacerCounts since = previous ? step.counts - previous->counts : PacerCounts{};
        if (since.resets > 0 || since.underruns > 0)
            awaitingAudio = awaitingVideo = true;
        previous = &step;
        // A negative time means that medium was not handed on in this step.
        if (step.audioMs >= 0) {
            lastAudio = step.audioMs;
            awaitingAudio = false;
        }
        if (step.videoMs >= 0) {
            lastVideo = step.videoMs;
            awaitingVideo = false;
        }
        if (step.at < from)
            before = &step;
        // Steps before the window still update the last times, so the first sample inside the
        // window has its history.
        if (!inWindow(step.at))
            continue;
        ++f.steps;
        if (lastAudio >= 0 && lastVideo >= 0) {
            // Example: last audio 5040 ms and last video 5000 ms give +40, meaning the audio is
            // ahead.
            const double diff = double(lastAudio - lastVideo);
            absDiffs.push_back(std::abs(diff));
            diffSum += diff;
            if (!awaitingAudio && !awaitingVideo)
                steadyAbsDiffs.push_back(std::abs(diff));
        }
        if (step.videoMs >= 0)
            sent.push_back(step);
        if (step.videoMs >= 0 || since.pictureRepeats > 0)
            shown.push_back(step);
        if (step.handedOn())
            handedOn.push_back(step);
    }
    if (!absDiffs.empty()) {
        f.maxAbsDiffMs = *std::max_element(absDiffs.begin(), absDiffs.end());
        f.p99AbsDiffMs = percentile(absDiffs, 0.99);
        f.meanDiffMs = diffSum / double(absDiffs.size());
    }
    if (!steadyAbsDiffs.empty()) {
        f.maxAbsDiffOutsideEventsMs = *std::max_element(steadyAbsDiffs.begin(), steadyAbsDiffs.end());
        f.p99AbsDiffOutsideEventsMs = percentile(steadyAbsDiffs, 0.99);
    }

    // Counts run from the last step before the window to the last step at or before to; with no
    // step before the window, everything from the start counts.
    const auto last = std::find_if(steps.rbegin(), steps.rend(), [&](const Step& s) { return s.at <= to; });
    if (last != steps.rend())
        f.counts = last->counts - (before ? before->counts : PacerCounts{});

    // Example: 1500 pictures shown in a 50 s window give 30 per second.
    f.shownPerSecond = double(shown.size()) / f.windowSeconds;
    std::vector<double> deviations;
    for (size_t i = 1; i < shown.size(); ++i)
        deviations.push_back(std::abs(milliseconds(shown[i].at - shown[i - 1].at) - framePeriodMs));
    f.intervalDeviationP99Ms = percentile(deviations, 0.99);
    f.outputRate = mediaRate(sent, [](const Step& s) { return s.videoMs; });

    std::vector<Read> windowReads;
    // The input rate uses only the reads inside the window, so the warm-up does not skew it.
    std::copy_if(reads.begin(), reads.end(), std::back_inserter(windowReads), [&](const Read& r) { return inWindow(r.at); });
    f.inputRate = mediaRate(windowReads, [](const Read& r) { return r.mediaMs; });

    // The pool range is taken only over steps that handed media on; with none, every field of the
    // range stays 0.
    if (!handedOn.empty()) {
        f.videoPoolMs.first = handedOn.front().videoPoolMs;
        f.videoPoolMs.last = handedOn.back().videoPoolMs;
        const auto [low, high] = std::minmax_element(handedOn.begin(), handedOn.end(), [](const Step& a, const Step& b) {
            return a.videoPoolMs < b.videoPoolMs;
        });
        f.videoPoolMs.lowest = low->videoPoolMs;
        f.videoPoolMs.highest = high->videoPoolMs;
    }
    return f;
}
