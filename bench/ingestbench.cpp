// The ingest benchmark: N live RTMP streams through the engine to NDI (stand-in), then the
// same streams ingested by the ffmpeg program, with CPU, rates, memory and latency of each.

#include "benchfigures.h"
#include "enginelines.h"
#include "ffmpegingest.h"
#include "framerate.h"
#include "freeport.h"
#include "livestreams.h"
#include "ndipicturechecksum.h"
#include "ndistandin.h"
#include "pacercounts.h"
#include "pacinggoals.h"
#include "procstats.h"
#include "steadywindow.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSize>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace livestreams;
using namespace benchfigures;
using namespace std::chrono_literals;

// Start delay of each engine line in ms; the latencies reported have it taken off.
constexpr int kStartDelayMs = 100;
constexpr auto kStartTimeout = 30s;
// Engine CPU per decoded picture may be at most 15% above ffmpeg's.
constexpr double kGoalCpuRatio = 1.15;
// Goal for the worst line's p99 of |interval between sends - frame period|.
constexpr double kGoalIntervalDeviationMs = 5.0;
// The no-drop goal applies only up to this many lines and up to this size in each dimension;
// beyond it the drops row shows no verdict.
constexpr int kGoalDropFreeLines = 8;
constexpr QSize kGoalDropFreeSize{1280, 720};

// The stream options plus how long the publishers stream in each phase.
struct RunOptions : StreamOptions
{
    int seconds = 30;
    // The ffmpeg phase may be shorter: long engine runs check endurance, its CPU settles soon.
    int ffmpegSeconds = 30;
};

// Figures of one phase. Fields that start as NaN are filled only by the engine phase; the ffmpeg
// phase fills window, CPU, decoded, decoded rate and RSS and leaves the rest as they start.
struct PhaseFigures
{
    double windowSeconds = 0;
    double cpuSeconds = 0;       // all lines, over the steady part
    double decoded = 0;          // pictures, all lines, over the steady part
    double decodedPerSecond = 0; // all lines
    double sentPerSecond = NAN;  // all lines
    double standInCpuSeconds = NAN; // the stand-in's picture checksums, within cpuSeconds
    double drops = NAN;          // since each connection began
    double videoBufferMs = NAN;  // mean over the lines, at the end of the steady part
    double peakRssMiBPerLine = 0;
    double latencyMedianMs = NAN;
    double latencyP99Ms = NAN;
    double intervalDeviationP99Ms = NAN; // the worst line's
    double framePeriodMs = NAN;  // at the exact rate in use
    PacerCounts pacing;          // all lines, over the steady part
    double levelDeviationMaxMs = NAN;  // |buffer level - set point|, the worst line's

    // E.g. 12 CPU s over 24000 pictures gives 0.5; NaN when nothing was decoded, so the ratios
    // turn NaN rather than dividing by zero.
    double cpuPerThousand() const { return decoded > 0 ? cpuSeconds / decoded * 1000 : NAN; }
};

// CPU ms the stand-in spends on one picture's checksum: it is not part of the engine's work.
double standInMsPerPicture(const QSize& size)
{
    // Averaged over 20 checksums of one uniform YV12 picture of the given size, timed by this
    // thread's CPU clock.
    constexpr int kRounds = 20;
    // Width x height x 3/2 bytes: e.g. 1280x720 gives 1382400.
    std::vector<uint8_t> picture(size_t(size.width()) * size_t(size.height()) * 3 / 2, 0x80);
    NDIlib_video_frame_v2_t frame{};
    frame.xres = size.width();
    frame.yres = size.height();
    frame.FourCC = NDIlib_FourCC_video_type_YV12;
    frame.p_data = picture.data();
    frame.line_stride_in_bytes = size.width();
    timespec begin{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &begin);
    // Stored where the compiler must keep it, so the checksums are not optimised away.
    [[maybe_unused]] volatile uint64_t checksum = 0;
    for (int i = 0; i < kRounds; ++i)
        checksum = ndistandin::pictureChecksum(frame);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // Seconds and nanoseconds joined into ms, then divided by the rounds.
    return (double(end.tv_sec - begin.tv_sec) * 1e3 + double(end.tv_nsec - begin.tv_nsec) / 1e6) / kRounds;
}

// Running totals read at both ends of the steady part; the figures are their differences.
struct EngineCounts
{
    double cpuSeconds = 0;
    double decoded = 0;
    double sent = 0;
    PacerCounts pacing;
};

std::optional<PhaseFigures> runEngine(const RunOptions& o, const QString& sample)
{
    EngineLines lines(o.lines, kStartDelayMs, "Bench");

    const auto sentOf = [&](int line) {
        return ndistandin::stats(lines.output(line).sender()).value_or(ndistandin::SenderStats{});
    };
    const auto counts = [&] {
        EngineCounts c;
        c.cpuSeconds = ownCpuSeconds();
        for (int line = 0; line < o.lines; ++line) {
            c.decoded += double(lines.manager(line).decodedFrames());
            c.sent += double(sentOf(line).video_frames);
            c.pacing += PacerCounts::of(lines.manager(line).pacer());
        }
        return c;
    };
    // A line at the publisher's own clock starts at its set point: the steady part is settled.
    // Sampled each time the wait turns the event loop.
    double levelDeviationMaxMs = NAN;
    // Always false, so waitUntil keeps sampling until window->end rather than stopping early.
    const auto sampleLevels = [&] {
        for (int line = 0; line < o.lines; ++line) {
            const Pacer& pacer = lines.manager(line).pacer();
            // fmax ignores the NaN it starts with, so the first sample sets the maximum; with no
            // sample it stays NaN.
            levelDeviationMaxMs = std::fmax(levelDeviationMaxMs, std::abs(pacer.bufferLevel() - pacer.setPoint()));
        }
        return false;
    };

    // Taken before the publishers start, so the steady window is placed from their start.
    const Clock::time_point publishersStarted = Clock::now();
    auto publishers = startPublishers(sample, o.seconds, lines.publicPorts());
    // Steady only once every line has sent a picture; with no window the phase gives no figures,
    // but the publishers are still ended.
    const auto window = SteadyWindow::await(publishersStarted, o.seconds, [&] {
        for (int line = 0; line < o.lines; ++line) {
            if (sentOf(line).video_frames == 0)
                return false;
        }
        return true;
    });
    std::optional<PhaseFigures> figures;
    if (window) {
        // Counts are read at the window's start and again at its end, so everything outside it is
        // left out.
        sleepUntil(window->start);
        const EngineCounts first = counts();
        waitUntil(sampleLevels, window->end);
        const EngineCounts last = counts();
        // The real end, which may fall after window->end, sets the window's length and the span
        // for latencies and intervals.
        const Clock::time_point measuredEnd = Clock::now();

        PhaseFigures f;
        f.framePeriodMs = FrameRate::frameMs(lines.manager(0).frameRateInUse());
        f.pacing = last.pacing - first.pacing;
        f.levelDeviationMaxMs = levelDeviationMaxMs;
        f.windowSeconds = seconds(measuredEnd - window->start);
        f.cpuSeconds = last.cpuSeconds - first.cpuSeconds;
        f.decoded = last.decoded - first.decoded;
        f.decodedPerSecond = f.decoded / f.windowSeconds;
        f.sentPerSecond = (last.sent - first.sent) / f.windowSeconds;
        // Estimated rather than measured: pictures sent in the window times the cost of one
        // checksum at this size.
        f.standInCpuSeconds = (last.sent - first.sent) * standInMsPerPicture(o.size) / 1000;
        f.drops = 0;
        f.videoBufferMs = 0;
        for (int line = 0; line < o.lines; ++line) {
            f.drops += double(lines.manager(line).videoPool().drops());
            // Each line's level is divided by the line count before summing, so the sum is the
            // mean.
            f.videoBufferMs += lines.manager(line).videoPool().total() / o.lines;
        }
        // Peak RSS of the whole process, spread evenly over the lines.
        f.peakRssMiBPerLine = procstats::peakRssMiB("self") / o.lines;

        std::vector<double> added;
        f.intervalDeviationP99Ms = 0;
        for (int line = 0; line < o.lines; ++line) {
            for (double ms : lines.probe(line).latencies(window->start, measuredEnd))
                added.push_back(ms - kStartDelayMs);
            const auto& times = sentOf(line).video_send_times;
            std::vector<double> deviations;
            for (size_t i = 1; i < times.size(); ++i) {
                // An interval counts only if both its sends fall within the window; e.g. sends
                // 33.0 ms apart at a 33.333 ms period deviate by 0.333 ms.
                if (times[i - 1] >= window->start && times[i] <= measuredEnd)
                    deviations.push_back(std::abs(seconds(times[i] - times[i - 1]) * 1000 - f.framePeriodMs));
            }
            // The worst line's p99 is kept, not a p99 over all lines together.
            f.intervalDeviationP99Ms = std::max(f.intervalDeviationP99Ms, percentile(deviations, 0.99));
        }
        f.latencyMedianMs = percentile(added, 0.5);
        f.latencyP99Ms = percentile(added, 0.99);
        figures = f;
    }

    endPublishers(publishers);
    return figures;
}

std::optional<PhaseFigures> runFfmpegIngest(const RunOptions& o, const QString& sample)
{
    std::vector<std::unique_ptr<FfmpegIngest>> ingests;
    std::vector<quint16> ports;
    for (int line = 0; line < o.lines; ++line) {
        // Each ingest gets its own free loopback port, taken just before it starts listening
        // there.
        ports.push_back(freeLoopbackPort());
        ingests.push_back(std::make_unique<FfmpegIngest>());
        ingests.back()->start(ports.back());
    }
    const auto allListening = [&] {
        return std::all_of(ingests.begin(), ingests.end(), [](const auto& i) { return i->isListening(); });
    };
    // On a timeout nothing was published; the ingests' destructors kill them as the vector goes.
    if (!waitUntil(allListening, Clock::now() + kStartTimeout)) {
        std::fprintf(stderr, "the ffmpeg ingests did not listen\n");
        return std::nullopt;
    }

    const Clock::time_point publishersStarted = Clock::now();
    auto publishers = startPublishers(sample, o.seconds, ports);
    // Steady once every ingest has reported at least one frame.
    const auto window = SteadyWindow::await(publishersStarted, o.seconds, [&] {
        return std::all_of(ingests.begin(), ingests.end(), [](const auto& i) { return i->frames() > 0; });
    });
    std::optional<PhaseFigures> figures;
    if (window) {
        // The figures come from the ingests' own reports, so the bench only waits for the window
        // to pass.
        sleepUntil(window->end);
        PhaseFigures f;
        for (const auto& ingest : ingests) {
            f.peakRssMiBPerLine += ingest->peakRssMiB() / o.lines;
            // First and last report inside the window, each with the CPU and frame count taken
            // when it was read.
            const auto progress = ingest->window(window->start, window->end);
            if (!progress) {
                std::fprintf(stderr, "an ffmpeg ingest reported no progress within the steady part\n");
                f.decoded = 0;
                // One ingest without two reports in the window voids the phase: decoded is zeroed
                // and the loop stops, so no figures are returned.
                break;
            }
            const auto& [first, last] = *progress;
            // Each ingest's span runs between its own reports, inside the window but not on its
            // edges; the phase keeps the longest.
            const double windowSeconds = seconds(last.at - first.at);
            f.windowSeconds = std::max(f.windowSeconds, windowSeconds);
            f.cpuSeconds += last.cpuSeconds - first.cpuSeconds;
            f.decoded += double(last.frames - first.frames);
            // Rates are summed per ingest, each over its own span, unlike the engine's single
            // shared window.
            f.decodedPerSecond += double(last.frames - first.frames) / windowSeconds;
        }
        if (f.decoded > 0)
            figures = f;
    }

    endPublishers(publishers);
    // Waits, at most kEndTimeout, for every ingest to exit once its publisher has left; any still
    // running is killed by its destructor.
    waitUntil([&] { return std::none_of(ingests.begin(), ingests.end(), [](const auto& i) { return i->isRunning(); }); },
              Clock::now() + kEndTimeout);
    return figures;
}

QString verdict(bool applies, bool met)
{
    // Empty when the goal does not apply, so the result column stays blank.
    return !applies ? QString() : met ? QString("met") : QString("MISSED");
}

void printRow(const char* name, const QString& engine, const QString& ffmpeg, const QString& goal = {},
              const QString& result = {})
{
    std::printf("%-38s %10s %10s   %-24s %s\n", name, qPrintable(engine), qPrintable(ffmpeg), qPrintable(goal),
                qPrintable(result));
}

void printResults(const RunOptions& o, const PhaseFigures& e, const PhaseFigures& f)
{
    // Both sides are per 1000 decoded pictures, so the ratio does not depend on how many each
    // phase decoded; e.g. 0.44 against 0.40 gives 1.1, met.
    const double ratio = e.cpuPerThousand() / f.cpuPerThousand();
    const double engineOwnCpu = e.cpuSeconds - e.standInCpuSeconds;
    const double ratioWithoutStandIn = engineOwnCpu / e.decoded * 1000 / f.cpuPerThousand();
    // The line count and both dimensions must all be within their limits for the drop goal to
    // apply.
    const bool dropGoalApplies = o.lines <= kGoalDropFreeLines && o.size.width() <= kGoalDropFreeSize.width()
                                 && o.size.height() <= kGoalDropFreeSize.height();
    // Two frame periods at the rate in use: at an exact 30 fps about 66.7 ms.
    const double latencyGoal = 2 * e.framePeriodMs;
    // The publishers' clock is ours: no drift to follow.
    const int64_t allowedCorrections = pacinggoals::allowedCorrections(0.0, o.fps, e.windowSeconds) * o.lines;

    std::printf("\n== %d line(s), %s at %d fps, %d s of publishing; steady part %.1f s (engine), %.1f s (ffmpeg) ==\n",
                o.lines, qPrintable(o.sizeText()), o.fps, o.seconds, e.windowSeconds, f.windowSeconds);
    printRow("figure", "engine", "ffmpeg", "goal");
    printRow("CPU s per 1000 decoded pictures", number(e.cpuPerThousand(), 3), number(f.cpuPerThousand(), 3));
    printRow("  of which NDI stand-in checksums", number(e.standInCpuSeconds / e.decoded * 1000, 3), "-");
    printRow("CPU ratio engine/ffmpeg", number(ratio, 3), "", QString("<= %1").arg(kGoalCpuRatio),
             verdict(true, ratio <= kGoalCpuRatio));
    printRow("  without the stand-in checksums", number(ratioWithoutStandIn, 3), "");
    printRow("decoded pictures/s per line", number(e.decodedPerSecond / o.lines, 2),
             number(f.decodedPerSecond / o.lines, 2));
    printRow("decoded pictures/s total", number(e.decodedPerSecond, 1), number(f.decodedPerSecond, 1));
    printRow("sent pictures/s per line", number(e.sentPerSecond / o.lines, 2), "-");
    printRow("sent pictures/s total", number(e.sentPerSecond, 1), "-");
    printRow("drops (video pool)", number(e.drops, 0), "-",
             QString("0 up to %1 x %2x%3").arg(kGoalDropFreeLines).arg(kGoalDropFreeSize.width()).arg(kGoalDropFreeSize.height()),
             verdict(dropGoalApplies, e.drops == 0));
    printRow("peak RSS per line (MiB)", number(e.peakRssMiBPerLine, 1), number(f.peakRssMiBPerLine, 1));
    printRow("added latency median (ms)", number(e.latencyMedianMs, 1), "-",
             QString("<= %1 (2 frames)").arg(latencyGoal, 0, 'f', 1), verdict(true, e.latencyMedianMs <= latencyGoal));
    printRow("added latency p99 (ms)", number(e.latencyP99Ms, 1), "-");
    printRow("video buffer level (ms)", number(e.videoBufferMs, 0), "-");
    // Resets, underruns, corrections and late drops are differences over the steady part, from the
    // pacer counts.
    printRow("buffer resets", QString::number(e.pacing.resets), "-", "0", verdict(true, e.pacing.resets == 0));
    printRow("underruns", QString::number(e.pacing.underruns), "-", "0", verdict(true, e.pacing.underruns == 0));
    printRow("picture corrections (drops + repeats)", QString::number(e.pacing.corrections()), "-",
             QString("<= %1 (2 a line)").arg(allowedCorrections),
             verdict(true, e.pacing.corrections() <= allowedCorrections));
    printRow("late drops", QString::number(e.pacing.lateDrops), "-");
    // If no level was sampled the value is still NaN, which compares false and shows MISSED.
    printRow("|level - set point| max (ms)", number(e.levelDeviationMaxMs, 1), "-",
             QString("<= %1").arg(pacinggoals::kLevelToleranceMs),
             verdict(true, e.levelDeviationMaxMs <= pacinggoals::kLevelToleranceMs));
    printRow("interval deviation p99 (ms)", number(e.intervalDeviationP99Ms, 2), "-",
             QString("<= %1").arg(kGoalIntervalDeviationMs),
             verdict(true, e.intervalDeviationP99Ms <= kGoalIntervalDeviationMs));

    // One line for the matrix script to collect.
    std::printf("RESULT size=%s lines=%d fps=%d cpu_engine=%s cpu_ffmpeg=%s ratio=%s ratio_no_standin=%s "
                "decoded_engine=%s decoded_ffmpeg=%s sent=%s drops=%s rss_engine=%s rss_ffmpeg=%s "
                "latency_median=%s latency_p99=%s buffer=%s interval_p99=%s resets=%lld underruns=%lld "
                "corrections=%lld late_drops=%lld level_dev_max=%s\n",
                qPrintable(o.sizeText()), o.lines, o.fps, qPrintable(number(e.cpuPerThousand(), 3)),
                qPrintable(number(f.cpuPerThousand(), 3)), qPrintable(number(ratio, 3)),
                qPrintable(number(ratioWithoutStandIn, 3)), qPrintable(number(e.decodedPerSecond / o.lines, 2)),
                qPrintable(number(f.decodedPerSecond / o.lines, 2)), qPrintable(number(e.sentPerSecond / o.lines, 2)),
                qPrintable(number(e.drops, 0)), qPrintable(number(e.peakRssMiBPerLine, 1)),
                qPrintable(number(f.peakRssMiBPerLine, 1)), qPrintable(number(e.latencyMedianMs, 1)),
                qPrintable(number(e.latencyP99Ms, 1)), qPrintable(number(e.videoBufferMs, 0)),
                qPrintable(number(e.intervalDeviationP99Ms, 2)), static_cast<long long>(e.pacing.resets),
                static_cast<long long>(e.pacing.underruns), static_cast<long long>(e.pacing.corrections()),
                static_cast<long long>(e.pacing.lateDrops), qPrintable(number(e.levelDeviationMaxMs, 1)));
}

std::optional<RunOptions> parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Live RTMP ingest through the engine to NDI, against the ffmpeg program.");
    parser.addHelpOption();
    addStreamOptions(parser, 1);
    parser.addOption({"seconds", "How long each publisher streams.", "S", "30"});
    // No default, so isSet tells whether it was given and --seconds stands in otherwise.
    parser.addOption({"ffmpeg-seconds", "How long each publisher streams to the ffmpeg program (default: --seconds).", "S"});
    parser.process(app);

    RunOptions o;
    // toInt gives 0 for text that is not a number, which the check below rejects.
    o.seconds = parser.value("seconds").toInt();
    o.ffmpegSeconds = parser.isSet("ffmpeg-seconds") ? parser.value("ffmpeg-seconds").toInt() : o.seconds;
    // On any bad option the help goes to stderr and main exits with 2.
    if (!readStreamOptions(parser, o) || o.seconds < 1 || o.ffmpegSeconds < 1) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return std::nullopt;
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto options = parseOptions(app);
    if (!options)
        return 2;
    quietLogs();

    // An empty path means no sample could be prepared.
    const QString sample = prepareSample(*options);
    if (sample.isEmpty())
        return 1;
    std::printf("engine: %d line(s) ...\n", options->lines);
    std::fflush(stdout);
    // The engine phase ends, lines and publishers gone, before the ffmpeg phase starts, so the two
    // do not overlap.
    const auto engine = runEngine(*options, sample);
    std::printf("ffmpeg: %d line(s) ...\n", options->lines);
    std::fflush(stdout);
    // Only the publishing length differs between the phases; printResults still gets the engine's
    // options.
    RunOptions ffmpegOptions = *options;
    ffmpegOptions.seconds = options->ffmpegSeconds;
    const auto ffmpeg = runFfmpegIngest(ffmpegOptions, sample);
    // Both phases run even when the first gave nothing; only then is the missing one reported.
    if (!engine || !ffmpeg) {
        std::fprintf(stderr, "no figures: a phase did not run through\n");
        return 1;
    }
    printResults(*options, *engine, *ffmpeg);
    return 0;
}
