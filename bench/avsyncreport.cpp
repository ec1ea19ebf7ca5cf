/*
 * Prints the A/V sync benchmark's report from the options and a finished AvSyncResults. Goals are
 * derived from the read rate, frame rate and window length. Each figure then goes through printRow
 * with its value, its goal and a met/MISSED verdict. After the rows come a table of at most
 * kEventsListed buffer events and one RESULT line for scripts. The buffer-event summary is
 * computed once and shared by the event rows and the RESULT line.
 */
#include "avsyncreport.h"

#include "benchfigures.h"
#include "driftcontrol.h"
#include "framerate.h"
#include "pacinggoals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace benchfigures;

using Clock = AvSyncRecorder::Clock;

namespace {

// Rows past this count are only counted in a trailing "... and N more" line.
constexpr size_t kEventsListed = 40;
// A run that never settles has NaN settling time, which fails this goal because NaN <= 30 is
// false.
constexpr double kGoalSettlingSeconds = 30.0;

QString verdict(bool met)
{
    return met ? QString("met") : QString("MISSED");
}

// Fixed widths: name left in 42 columns, value right in 16, goal left in 30, then the verdict. An
// empty goal or result leaves its column blank.
void printRow(const char* name, const QString& value, const QString& goal = {}, const QString& result = {})
{
    std::printf("%-42s %16s   %-30s %s\n", name, qPrintable(value), qPrintable(goal), qPrintable(result));
}

const char* kindName(BufferEvent::Kind kind)
{
    // Any kind other than Reset prints as "underrun".
    return kind == BufferEvent::Kind::Reset ? "reset" : "underrun";
}

void printEvents(const std::vector<BufferEvent>& events, Clock::time_point from)
{
    if (events.empty())
        return;
    // The second header line continues each column's title, so a column reads "level ms before" or
    // "a-v ms before/after".
    std::printf("\n%8s %-9s %9s %9s %9s %8s %10s %9s %14s\n", "at s", "event", "refill ms", "level ms",
                "gap ms", "skipped", "next ms", "audio ms", "a-v ms");
    std::printf("%8s %-9s %9s %9s %9s %8s %10s %9s %14s\n", "", "", "", "before", "pictures", "pictures",
                "shortest", "pause", "before/after");
    for (size_t i = 0; i < std::min(events.size(), kEventsListed); ++i) {
        const BufferEvent& e = events[i];
        // Times are seconds since the steady part's start, and NaN fields print as "-" through
        // number().
        std::printf("%8.1f %-9s %9s %9s %9s %8d %10s %9s %14s\n", seconds(e.at - from), kindName(e.kind),
                    qPrintable(number(e.refillMs, 0)), qPrintable(number(e.levelBeforeMs, 0)),
                    qPrintable(number(e.pictureGapMs, 1)), e.skippedPictures, qPrintable(number(e.shortestAfterMs, 1)),
                    qPrintable(number(e.audioPauseMs, 1)),
                    qPrintable(number(e.diffBeforeMs, 0) + "/" + number(e.diffAfterMs, 0)));
    }
    if (events.size() > kEventsListed)
        std::printf("... and %zu more\n", events.size() - kEventsListed);
}

struct EventSummary
{
    // NaN defaults make an empty event list print "-", except the skipped count, which stays 0.
    double meanGapMs = NAN;
    double maxGapMs = NAN;
    int skippedPictures = 0;
    double maxAudioPauseMs = NAN;
};

// std::fmax keeps the other value where one is NaN.
EventSummary summarise(const std::vector<BufferEvent>& events)
{
    EventSummary s;
    double gapSum = 0;
    for (const BufferEvent& e : events) {
        // A single NaN gap makes the sum, and so the mean, NaN. The max still comes from the other
        // events, for example gaps 40 and NaN give max 40 and mean NaN.
        gapSum += e.pictureGapMs;
        s.maxGapMs = std::fmax(s.maxGapMs, e.pictureGapMs);
        s.maxAudioPauseMs = std::fmax(s.maxAudioPauseMs, e.audioPauseMs);
        // Negative skip counts add nothing. For example, -1 arises when the next picture is under
        // half a frame period ahead.
        s.skippedPictures += std::max(0, e.skippedPictures);
    }
    if (!events.empty())
        s.meanGapMs = gapSum / double(events.size());
    return s;
}

QString pair(double a, double b, int decimals)
{
    // Formats both values as "a/b" with the same number of decimals.
    return number(a, decimals) + "/" + number(b, decimals);
}

struct Goals
{
    double syncMs;        // |audio - video|, and the added latency's median
    bool eventFree;       // no reset or underrun: the engine follows this drift
    int64_t corrections;  // pictures dropped or repeated at most

    // syncMs is twice FrameRate::frameMs(rate). eventFree asks whether the drift |readRate - 1| is
    // under DriftControl::kMaxOffset. The correction allowance comes from the drift, the rate as a
    // double and the window length.
    Goals(const AvSyncOptions& o, AVRational rate, double windowSeconds)
        : syncMs(2 * FrameRate::frameMs(rate)),
          eventFree(std::abs(o.readRate - 1) < DriftControl::kMaxOffset),
          corrections(pacinggoals::allowedCorrections(o.readRate - 1, av_q2d(rate), windowSeconds))
    {
    }
    QString syncText() const { return QString("<= %1 (2 frames)").arg(syncMs, 0, 'f', 1); }
};

// A NaN figure fails its verdict, since every comparison with NaN is false.
void printSyncRows(const AvSyncFigures& f, const Goals& g)
{
    printRow("|audio - video| max (ms)", number(f.maxAbsDiffMs, 1), g.syncText(), verdict(f.maxAbsDiffMs <= g.syncMs));
    printRow("|audio - video| p99 (ms)", number(f.p99AbsDiffMs, 1), g.syncText(), verdict(f.p99AbsDiffMs <= g.syncMs));
    printRow("  outside events: max (ms)", number(f.maxAbsDiffOutsideEventsMs, 1), g.syncText(),
             verdict(f.maxAbsDiffOutsideEventsMs <= g.syncMs));
    printRow("  outside events: p99 (ms)", number(f.p99AbsDiffOutsideEventsMs, 1), g.syncText(),
             verdict(f.p99AbsDiffOutsideEventsMs <= g.syncMs));
    printRow("audio - video mean (ms, > 0: audio ahead)", number(f.meanDiffMs, 1));
}

void printEventRows(const AvSyncFigures& f, const EventSummary& s, const Goals& g)
{
    // With drift outside the engine's range, the reset and underrun rows carry no goal and no
    // verdict.
    const QString eventGoal = g.eventFree ? "0 (drift within 1 %)" : "";
    const auto eventVerdict = [&](int64_t count) { return g.eventFree ? verdict(count == 0) : QString(); };
    printRow("buffer resets", QString::number(f.counts.resets), eventGoal, eventVerdict(f.counts.resets));
    printRow("underruns", QString::number(f.counts.underruns), eventGoal, eventVerdict(f.counts.underruns));
    printRow("pictures gap at events mean/max (ms)", pair(s.meanGapMs, s.maxGapMs, 1));
    printRow("pictures skipped at events", QString::number(s.skippedPictures));
    printRow("longest audio pause at events (ms)", number(s.maxAudioPauseMs, 1));
}

void printPacingRows(const AvSyncOptions& o, const AvSyncFigures& f, const PacingFigures& p, const Goals& g)
{
    const PacerCounts& c = f.counts;
    // The value reads "total (drops + repeats)" and is checked against the allowance in Goals.
    printRow("picture corrections (drops + repeats)",
             QString("%1 (%2 + %3)").arg(c.corrections()).arg(c.pictureDrops).arg(c.pictureRepeats),
             QString("<= %1 (drift x fps x s + 2)").arg(g.corrections), verdict(c.corrections() <= g.corrections));
    printRow("late drops", QString::number(c.lateDrops));
    // Play ratios get a hint of the expected value but no verdict.
    printRow("play ratio first/last", pair(p.ratio.first, p.ratio.last, 5), QString("~ %1 (read rate)").arg(o.readRate));
    printRow("play ratio min/max", pair(p.ratio.lowest, p.ratio.highest, 5));
    printRow("play ratio largest change per s", number(p.ratio.largestChangePerSecond, 5),
             QString("engine's limit %1").arg(DriftControl::kMaxChangePerSecond));
    const QString levelGoal = QString("set point %1").arg(p.setPointMs);
    printRow("buffer level mean, settled (ms)", number(p.settledMeanLevelMs, 1), levelGoal);
    printRow("|level - set point| max, settled (ms)", number(p.settledMaxDeviationMs, 1),
             QString("<= %1").arg(pacinggoals::kLevelToleranceMs),
             verdict(p.settledMaxDeviationMs <= pacinggoals::kLevelToleranceMs));
    // NaN settling time prints "never" here but "-" in the RESULT line.
    printRow("settling time (s)", std::isnan(p.settlingSeconds) ? QString("never") : number(p.settlingSeconds, 1),
             QString("<= %1").arg(kGoalSettlingSeconds), verdict(p.settlingSeconds <= kGoalSettlingSeconds));
    // The median added latency is held to the same two-frame bound as the A/V offset.
    printRow("read to NDI - start delay median (ms)", number(p.addedLatencyMedianMs, 1), g.syncText(),
             verdict(p.addedLatencyMedianMs <= g.syncMs));
    printRow("read to NDI - start delay p99 (ms)", number(p.addedLatencyP99Ms, 1));
}

// Flow rows are informational and carry no goal.
void printFlowRows(const AvSyncFigures& f)
{
    printRow("pictures shown/s (sent or repeated)", number(f.shownPerSecond, 3));
    printRow("interval deviation p99 (ms)", number(f.intervalDeviationP99Ms, 2));
    printRow("media rate read (publisher clock/ours)", number(f.inputRate, 5));
    printRow("media rate sent", number(f.outputRate, 5));
    printRow("video pool first/last (ms)", pair(f.videoPoolMs.first, f.videoPoolMs.last, 0));
    printRow("video pool min/max (ms)", pair(f.videoPoolMs.lowest, f.videoPoolMs.highest, 0));
}

void printResult(const AvSyncOptions& o, const AvSyncResults& r, const EventSummary& s)
{
    const AvSyncFigures& f = r.av;
    const PacingFigures& p = r.pacing;
    // Keys are emitted in this fixed order, and NaN values print as "-".
    printResultLine({{"size", o.sizeText()},
                     {"fps", FrameRate::text(r.rate)},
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
                     {"resets", QString::number(f.counts.resets)},
                     {"underruns", QString::number(f.counts.underruns)},
                     {"gap_mean", number(s.meanGapMs, 1)},
                     {"gap_max", number(s.maxGapMs, 1)},
                     {"skipped", QString::number(s.skippedPictures)},
                     {"audio_pause_max", number(s.maxAudioPauseMs, 1)},
                     {"picture_drops", QString::number(f.counts.pictureDrops)},
                     {"picture_repeats", QString::number(f.counts.pictureRepeats)},
                     {"late_drops", QString::number(f.counts.lateDrops)},
                     {"ratio_first", number(p.ratio.first, 5)},
                     {"ratio_last", number(p.ratio.last, 5)},
                     {"ratio_min", number(p.ratio.lowest, 5)},
                     {"ratio_max", number(p.ratio.highest, 5)},
                     {"ratio_change_max", number(p.ratio.largestChangePerSecond, 5)},
                     {"set_point", number(p.setPointMs, 0)},
                     {"level_mean", number(p.settledMeanLevelMs, 1)},
                     {"level_dev_max", number(p.settledMaxDeviationMs, 1)},
                     {"settling", number(p.settlingSeconds, 1)},
                     {"latency_median", number(p.addedLatencyMedianMs, 1)},
                     {"latency_p99", number(p.addedLatencyP99Ms, 1)},
                     {"shown", number(f.shownPerSecond, 3)},
                     {"interval_p99", number(f.intervalDeviationP99Ms, 2)},
                     {"rate_in", number(f.inputRate, 5)},
                     {"rate_out", number(f.outputRate, 5)},
                     {"pool_first", number(f.videoPoolMs.first, 0)},
                     {"pool_last", number(f.videoPoolMs.last, 0)},
                     {"pool_min", number(f.videoPoolMs.lowest, 0)},
                     {"pool_max", number(f.videoPoolMs.highest, 0)}});
}

} // namespace

// Output order: header, sync rows, event rows, pacing rows, flow rows, event table, then the
// RESULT line last.
void printAvSyncReport(const AvSyncOptions& o, const AvSyncResults& r)
{
    // The window length feeds the correction allowance, so longer steady parts allow more drops
    // and repeats.
    const Goals goals(o, r.rate, r.av.windowSeconds);
    const EventSummary s = summarise(r.events);
    std::printf("\n== 1 line, %s at %s fps, %d s of publishing at read rate %g; start delay %d ms, max delay %d ms; "
                "steady part %.1f s, %zu pacing steps ==\n",
                qPrintable(o.sizeText()), qPrintable(FrameRate::text(r.rate)), o.seconds, o.readRate, o.startDelay,
                o.maxDelay, r.av.windowSeconds, r.av.steps);
    printRow("figure", "value", "goal");
    printSyncRows(r.av, goals);
    printEventRows(r.av, s, goals);
    printPacingRows(o, r.av, r.pacing, goals);
    printFlowRows(r.av);
    printEvents(r.events, r.from);
    printResult(o, r, s);
}
