#include "avsyncreport.h"

#include "benchfigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace benchfigures;

using Clock = AvSyncRecorder::Clock;

namespace {

constexpr size_t kEventsListed = 40;

QString verdict(bool met)
{
    return met ? QString("met") : QString("MISSED");
}

void printRow(const char* name, const QString& value, const QString& goal = {}, const QString& result = {})
{
    std::printf("%-42s %12s   %-26s %s\n", name, qPrintable(value), qPrintable(goal), qPrintable(result));
}

const char* kindName(BufferEvent::Kind kind)
{
    return kind == BufferEvent::Kind::Reset ? "reset" : "underrun";
}

void printEvents(const std::vector<BufferEvent>& events, Clock::time_point from)
{
    if (events.empty())
        return;
    std::printf("\n%8s %-9s %9s %9s %9s %8s %10s %9s %14s\n", "at s", "event", "back-offs", "level ms",
                "gap ms", "skipped", "next ms", "audio ms", "a-v ms");
    std::printf("%8s %-9s %9s %9s %9s %8s %10s %9s %14s\n", "", "", "", "before", "pictures", "pictures",
                "shortest", "pause", "before/after");
    for (size_t i = 0; i < std::min(events.size(), kEventsListed); ++i) {
        const BufferEvent& e = events[i];
        std::printf("%8.1f %-9s %9d %9s %9s %8d %10s %9s %14s\n", seconds(e.at - from), kindName(e.kind),
                    e.backOffSteps, qPrintable(number(e.levelBeforeMs, 0)), qPrintable(number(e.pictureGapMs, 1)),
                    e.skippedPictures, qPrintable(number(e.shortestAfterMs, 1)), qPrintable(number(e.audioPauseMs, 1)),
                    qPrintable(number(e.diffBeforeMs, 0) + "/" + number(e.diffAfterMs, 0)));
    }
    if (events.size() > kEventsListed)
        std::printf("... and %zu more\n", events.size() - kEventsListed);
}

struct EventSummary
{
    size_t resets = 0;
    size_t underruns = 0;
    double meanGapMs = NAN;
    double maxGapMs = NAN;
    int skippedPictures = 0;
    double maxAudioPauseMs = NAN;
};

EventSummary summarise(const std::vector<BufferEvent>& events)
{
    EventSummary s;
    double gapSum = 0;
    for (const BufferEvent& e : events) {
        (e.kind == BufferEvent::Kind::Reset ? s.resets : s.underruns) += 1;
        gapSum += e.pictureGapMs;
        s.maxGapMs = std::isnan(s.maxGapMs) ? e.pictureGapMs : std::max(s.maxGapMs, e.pictureGapMs);
        s.maxAudioPauseMs = std::isnan(s.maxAudioPauseMs) ? e.audioPauseMs : std::max(s.maxAudioPauseMs, e.audioPauseMs);
        s.skippedPictures += std::max(0, e.skippedPictures);
    }
    if (!events.empty())
        s.meanGapMs = gapSum / double(events.size());
    return s;
}

} // namespace

void printAvSyncReport(const AvSyncOptions& o, const AvSyncFigures& f, const std::vector<BufferEvent>& events,
                  Clock::time_point from)
{
    const double syncGoal = 2 * o.framePeriodMs();
    const EventSummary s = summarise(events);
    std::printf("\n== 1 line, %s at %d fps, %d s of publishing at read rate %g; start delay %d ms, max delay %d ms; "
                "steady part %.1f s, %zu pacing steps ==\n",
                qPrintable(o.sizeText()), o.fps, o.seconds, o.readRate, o.startDelay, o.maxDelay, f.windowSeconds,
                f.steps);
    printRow("figure", "value", "goal");
    const QString syncGoalText = QString("<= %1 (2 frames)").arg(syncGoal, 0, 'f', 1);
    printRow("|audio - video| max (ms)", number(f.maxAbsDiffMs, 1), syncGoalText, verdict(f.maxAbsDiffMs <= syncGoal));
    printRow("|audio - video| p99 (ms)", number(f.p99AbsDiffMs, 1), syncGoalText, verdict(f.p99AbsDiffMs <= syncGoal));
    printRow("  outside events: max (ms)", number(f.maxAbsDiffOutsideEventsMs, 1), syncGoalText,
             verdict(f.maxAbsDiffOutsideEventsMs <= syncGoal));
    printRow("  outside events: p99 (ms)", number(f.p99AbsDiffOutsideEventsMs, 1), syncGoalText,
             verdict(f.p99AbsDiffOutsideEventsMs <= syncGoal));
    printRow("audio - video mean (ms, > 0: audio ahead)", number(f.meanDiffMs, 1));
    printRow("buffer resets", QString::number(f.resets), o.readRate == 1.0 ? "0 at read rate 1" : "",
             o.readRate == 1.0 ? verdict(f.resets == 0) : QString());
    printRow("underruns (events / back-off steps)",
             QString("%1 / %2").arg(s.underruns).arg(f.underrunSteps));
    printRow("pictures gap at events mean/max (ms)", number(s.meanGapMs, 1) + "/" + number(s.maxGapMs, 1));
    printRow("pictures skipped at events", QString::number(s.skippedPictures));
    printRow("longest audio pause at events (ms)", number(s.maxAudioPauseMs, 1));
    printRow("sent pictures/s", number(f.sentPerSecond, 3));
    printRow("interval deviation p99 (ms)", number(f.intervalDeviationP99Ms, 2));
    printRow("media rate read (publisher clock/ours)", number(f.inputRate, 5));
    printRow("media rate sent", number(f.outputRate, 5));
    printRow("video buffer first/last (ms)", number(f.videoLevelMs.first, 0) + "/" + number(f.videoLevelMs.last, 0));
    printRow("video buffer min/max (ms)", number(f.videoLevelMs.lowest, 0) + "/" + number(f.videoLevelMs.highest, 0));
    printEvents(events, from);

    printResultLine({{"size", o.sizeText()},
                     {"fps", QString::number(o.fps)},
                     {"seconds", QString::number(o.seconds)},
                     {"readrate", QString::number(o.readRate)},
                     {"start_delay", QString::number(o.startDelay)},
                     {"max_delay", QString::number(o.maxDelay)},
                     {"window", number(f.windowSeconds, 1)},
                     {"steps", QString::number(f.steps)},
                     {"av_max", number(f.maxAbsDiffMs, 1)},
                     {"av_p99", number(f.p99AbsDiffMs, 1)},
                     {"av_mean", number(f.meanDiffMs, 1)},
                     {"av_max_outside_events", number(f.maxAbsDiffOutsideEventsMs, 1)},
                     {"av_p99_outside_events", number(f.p99AbsDiffOutsideEventsMs, 1)},
                     {"resets", QString::number(f.resets)},
                     {"underruns", QString::number(s.underruns)},
                     {"backoff_steps", QString::number(f.underrunSteps)},
                     {"gap_mean", number(s.meanGapMs, 1)},
                     {"gap_max", number(s.maxGapMs, 1)},
                     {"skipped", QString::number(s.skippedPictures)},
                     {"audio_pause_max", number(s.maxAudioPauseMs, 1)},
                     {"sent", number(f.sentPerSecond, 3)},
                     {"interval_p99", number(f.intervalDeviationP99Ms, 2)},
                     {"rate_in", number(f.inputRate, 5)},
                     {"rate_out", number(f.outputRate, 5)},
                     {"buffer_first", number(f.videoLevelMs.first, 0)},
                     {"buffer_last", number(f.videoLevelMs.last, 0)},
                     {"buffer_min", number(f.videoLevelMs.lowest, 0)},
                     {"buffer_max", number(f.videoLevelMs.highest, 0)}});
}
