// The A/V sync benchmark: one live RTMP stream through the engine to NDI (stand-in) for a long
// time, following every pacing step: how far the audio handed on strays from the pictures, how
// often the buffer is emptied or runs dry, and how the pacer follows the publisher's clock (its
// play ratio, buffer level and picture corrections), with that clock as ours or running a
// little fast or slow.

#include "avsyncfigures.h"
#include "avsyncoptions.h"
#include "avsyncrecorder.h"
#include "avsyncreport.h"
#include "benchfigures.h"
#include "bufferevents.h"
#include "framerate.h"
#include "freeport.h"
#include "livestreams.h"
#include "ndistandin.h"
#include "pacingfigures.h"
#include "procstats.h"
#include "relayfixture.h"
#include "streammanager.h"
#include "testbinder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

using namespace livestreams;
using namespace benchfigures;
using namespace std::chrono_literals;
using Step = AvSyncRecorder::Step;

// The window opens no earlier than this after the publishers start.
constexpr auto kWarmup = 3s;
// The window also opens at least this long after the first picture is sent.
constexpr auto kSettle = 1s;
// Before the publisher's end: it may start late and its clock may run slow.
constexpr auto kEndMargin = 2s;
// A window shorter than this is refused, with a hint to publish for longer.
constexpr auto kShortestWindow = 5s;
constexpr auto kStartTimeout = 30s;

// Prints the latest recorded step, or nothing before the first step; the counts are the running
// totals the step carries, not counts within the window.
void printProgress(const AvSyncRecorder& recorder, Clock::time_point from)
{
    const auto step = recorder.latestStep();
    if (!step)
        return;
    const PacerCounts& c = step->counts;
    std::printf("  %7.0f s  pool video %4.0f audio %4.0f ms  level %5.1f/%3.0f ms  ratio %.5f  resets %lld  "
                "underruns %lld  corrections %lld+%lld  late %lld  load %s\n",
                seconds(Clock::now() - from), step->videoPoolMs, step->audioPoolMs, step->levelMs, step->setPointMs,
                step->playRatio, static_cast<long long>(c.resets), static_cast<long long>(c.underruns),
                static_cast<long long>(c.pictureDrops), static_cast<long long>(c.pictureRepeats),
                static_cast<long long>(c.lateDrops), qPrintable(procstats::loadAverage()));
    // Flushed so each progress line shows at once even when stdout is a pipe.
    std::fflush(stdout);
}

// Writes every recorded step, warm-up included, as one CSV row; times are relative to from, so a
// step 2.5 s before the window reads -2.5000.
void writeSteps(const QString& path, const std::vector<Step>& steps, Clock::time_point from)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    QTextStream out(&file);
    out << "seconds,audio_ms,video_ms,video_pool_ms,audio_pool_ms,ratio,level_ms,set_point_ms,resets,underruns,"
           "picture_drops,picture_repeats,late_drops\n";
    for (const Step& s : steps) {
        const PacerCounts& c = s.counts;
        out << number(seconds(s.at - from), 4) << ',' << s.audioMs << ',' << s.videoMs << ','
            << number(s.videoPoolMs, 1) << ',' << number(s.audioPoolMs, 1) << ',' << number(s.playRatio, 6) << ','
            << number(s.levelMs, 1) << ',' << number(s.setPointMs, 0) << ',' << c.resets << ',' << c.underruns << ','
            << c.pictureDrops << ',' << c.pictureRepeats << ',' << c.lateDrops << '\n';
    }
}

// What one run returns for measuring: all steps and reads, the latencies inside the window, the
// frame rate in use, and the window bounds.
struct Recording
{
    std::vector<Step> steps;
    std::vector<AvSyncRecorder::Read> reads;
    std::vector<double> latenciesMs;  // read to NDI, within the steady part
    AVRational rate{0, 1};
    Clock::time_point from;
    Clock::time_point to;
};

// Runs the engine on a free loopback port behind a relay fixture and publishes the sample to the
// relay's public port. It then records pacing until the window ends. It returns nothing if no
// picture is sent within kStartTimeout or the window is too short.
std::optional<Recording> record(const AvSyncOptions& o, const QString& sample)
{
    StreamSettings settings;
    settings.startDelay = o.startDelay;
    settings.maxDelay = o.maxDelay;
    TestBinder binder({lineKey(0)}, settings);
    binder.createOutputs("AvSync");
    auto manager = std::make_unique<StreamManager>(&binder);
    AvSyncRecorder recorder(manager->pacer(), manager->videoPool(), manager->audioPool());
    // The same recorder follows the pacer, both pools and the latency probe, so steps, reads and
    // latencies share one clock.
    manager->setLatencyProbe(&recorder);
    auto relay = std::make_unique<RelayFixture>(*manager);
    const quint16 port = freeLoopbackPort();
    manager->startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);

    const Clock::time_point publishersStarted = Clock::now();
    auto publishers = startPublishers(sample, o.seconds, {relay->publicPort()}, o.readRate);
    std::optional<Recording> result;
    // A picture counts as sent once the line's NDI sender reports one or more video frames.
    const auto picturesSent = [&] {
        const auto stats = ndistandin::stats(binder.output(0).sender());
        return stats && stats->video_frames > 0;
    };
    if (!waitUntil(picturesSent, publishersStarted + kStartTimeout)) {
        std::fprintf(stderr, "no picture was sent within %lld s\n", static_cast<long long>(kStartTimeout.count()));
    } else {
        Recording r;
        r.rate = manager->frameRateInUse();
        // Example: if the first picture goes out 1 s after start, from is max(start+3 s, start+2
        // s) = start+3 s; if it goes out 5 s in, from is start+6 s.
        r.from = std::max(publishersStarted + kWarmup, Clock::now() + kSettle);
        // Publishing takes the media seconds divided by the read rate: 1800 s at 1.01 takes about
        // 1782 s of our clock.
        const auto publishing = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds / o.readRate));
        r.to = publishersStarted + publishing - kEndMargin;
        if (r.to - r.from < kShortestWindow) {
            std::fprintf(stderr, "the steady part is shorter than %lld s: publish longer\n",
                         static_cast<long long>(kShortestWindow.count()));
        } else {
            // The first progress line is printed at from itself, then one every progressSeconds.
            for (auto next = r.from; next < r.to; next += std::chrono::seconds(o.progressSeconds)) {
                sleepUntil(next);
                printProgress(recorder, r.from);
            }
            // The last progress tick can fall before to, so this always waits for the window's
            // end.
            sleepUntil(r.to);
            r.steps = recorder.steps();
            r.reads = recorder.reads();
            r.latenciesMs = recorder.latencies(r.from, r.to);
            result = std::move(r);
        }
    }
    // The publishers are ended on every path. The relay is reset before the manager because it was
    // built over the manager by reference.
    endPublishers(publishers);
    relay.reset();
    manager.reset();
    return result;
}

// Reads the options; on bad sample options or a failed valid check it prints the help text and
// returns nothing.
std::optional<AvSyncOptions> parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("A/V sync and buffer events of one live RTMP stream through the engine to NDI.");
    parser.addHelpOption();
    addSampleOptions(parser);
    parser.addOptions({
        {"seconds", "How long the publisher streams (media seconds).", "S", "1800"},
        {"readrate", "The publisher's clock against ours (ffmpeg -readrate).", "R", "1"},
        {"start-delay", "The line's start delay.", "ms", "100"},
        {"max-delay", "The line's maximum delay.", "ms", "1000"},
        {"progress", "Seconds between progress lines.", "S", "60"},
        {"steps", "Also write every pacing step to this CSV file.", "file"},
    });
    parser.process(app);

    AvSyncOptions o;
    // Text that is not a number gives 0 here, which valid then rejects for seconds and progress.
    o.seconds = parser.value("seconds").toInt();
    o.readRate = parser.value("readrate").toDouble();
    o.startDelay = parser.value("start-delay").toInt();
    o.maxDelay = parser.value("max-delay").toInt();
    o.progressSeconds = parser.value("progress").toInt();
    o.stepsFile = parser.value("steps");
    if (readSampleOptions(parser, o) && o.valid())
        return o;
    std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
    return std::nullopt;
}

// Returns 1 if the sample cannot be prepared or nothing was recorded; otherwise it prints the
// report and returns 0.
int run(const AvSyncOptions& o)
{
    quietLogs();
    const QString sample = prepareSample(o);
    if (sample.isEmpty())
        return 1;
    std::printf("publishing %d s at read rate %g; load average %s\n", o.seconds, o.readRate, qPrintable(procstats::loadAverage()));
    std::fflush(stdout);
    const auto recording = record(o, sample);
    if (!recording)
        return 1;
    if (!o.stepsFile.isEmpty())
        writeSteps(o.stepsFile, recording->steps, recording->from);
    AvSyncResults results;
    results.rate = recording->rate;
    results.from = recording->from;
    // One frame period serves both the sync figures and the buffer events, so both judge picture
    // timing by the same rate.
    const double framePeriodMs = FrameRate::frameMs(recording->rate);
    results.av = AvSyncFigures::measure(recording->steps, recording->reads, recording->from, recording->to, framePeriodMs);
    results.pacing = PacingFigures::measure(recording->steps, recording->latenciesMs, recording->from, recording->to,
                                            o.startDelay);
    results.events = BufferEvent::find(recording->steps, recording->from, recording->to, framePeriodMs);
    printAvSyncReport(o, results);
    std::printf("load average at the end %s\n", qPrintable(procstats::loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<AvSyncOptions> options = parseOptions(app);
    // Exit code 2 means unusable options, 1 a failed run, 0 a printed report.
    return options ? run(*options) : 2;
}
