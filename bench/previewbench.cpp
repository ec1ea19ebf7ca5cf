// The preview benchmark: what the preview window costs beside the lines it shows. N live RTMP
// streams go through the listener to NDI (stand-in) as in the program; the process's CPU is
// measured in turns with the preview closed and open, and the preview's own threads apart.

#include "freeport.h"
#include "livestreams.h"
#include "ndioutput.h"
#include "ndistandin.h"
#include "previewline.h"
#include "previewwnd.h"
#include "procstats.h"
#include "server.h"
#include "testlines.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using namespace livestreams;
using namespace std::chrono_literals;

// Every line must report at least one sent picture within this time of the publishers starting. It
// also counts towards publishSeconds, so the publishers keep sending through the whole wait.
constexpr auto kStartTimeout = 30s;
// After every line has pictures, and after the window opens or closes.
constexpr auto kSettle = 2s;
// printSummary checks two figures against this: the open-minus-closed process cost and the preview
// threads plus GUI share. Each is "met" only when strictly below it.
constexpr double kGoalPercentOfCore = 10.0;
// These are thread names as /proc gives them, cut to 15 characters. sample sums the CPU of every
// thread that carries either name.
const char* const kPreviewThreads[] = {"PreviewGenerato", "PWorker"};

// Adds the preview rate, the phase length and the number of rounds to the stream options. The
// defaults match the parser's defaults of 30, 10 and 3.
struct RunOptions : StreamOptions
{
    int previewFps = 30;
    int phaseSeconds = 10;
    int rounds = 3;

    // Long enough for the start, and each round's closed and open phase with their settling.
    int publishSeconds() const
    {
        // With the defaults, kSettle is 2 s, so the total is 30 + 3·2·(10 + 2) + 10 = 112 s of
        // publishing.
        const auto settle = std::chrono::duration_cast<std::chrono::seconds>(kSettle).count();
        return int(kStartTimeout.count() + rounds * 2 * (phaseSeconds + settle) + 10);
    }
};

// Cumulative counters at one instant. measure subtracts two Samples to get a phase's figures: CPU
// in seconds, and pictures summed over all lines.
struct Sample
{
    Clock::time_point at;
    double process = 0;
    double mainThread = 0;
    double previewThreads = 0;
    double sent = 0;
};

struct Phase
{
    bool preview = false;
    double seconds = 0;
    double process = 0;        // % of one core
    double mainThread = 0;     // % of one core
    double previewThreads = 0; // % of one core
    double sentPerSecond = 0;  // all lines
    double refreshesPerSecond = 0;
    QSize window;      // while open
    QSize smallest;    // the pictures the tiles ask for, while open: the smallest by area
    QSize largest;     // and the largest (the grid shares out the odd pixels)
};

// cpuSeconds is negative for a thread that has gone, so it is clamped to 0 rather than lowering
// the sum.
double threadsCpu(const QStringList& threads)
{
    double sum = 0;
    for (const QString& thread : threads)
        sum += std::max(0.0, procstats::cpuSeconds(thread));
    return sum;
}

Sample sample(const Server& server, int lines)
{
    Sample s;
    s.at = Clock::now();
    s.process = ownCpuSeconds();
    // On Linux the main thread's task id equals the process id, so this reads the GUI thread
    // alone.
    s.mainThread = procstats::cpuSeconds(QString("self/task/%1").arg(getpid()));
    QStringList preview;
    for (const char* name : kPreviewThreads)
        preview << procstats::threadsNamed(name);
    s.previewThreads = threadsCpu(preview);
    for (int line = 0; line < lines; ++line)
        s.sent += double(ndistandin::stats(server.ndiSender(line)->sender()).value_or(ndistandin::SenderStats{}).video_frames);
    return s;
}

// Opens the window if asked and waits kSettle. It then takes two Samples phaseSeconds apart and
// turns their differences into rates. A closed phase also waits kSettle, which gives the threads
// of the window just closed time to end.
Phase measure(const Server& server, const RunOptions& o, PreviewWnd& wnd, bool preview)
{
    if (preview)
        wnd.open();
    sleepUntil(Clock::now() + kSettle);
    int refreshes = 0;
    // Only refreshes between the two samples are counted. The connection is dropped before
    // `refreshes` goes out of scope.
    const auto connection = QObject::connect(&wnd, &PreviewWnd::previewsShown, [&] { ++refreshes; });
    const Sample first = sample(server, o.lines);
    sleepUntil(first.at + std::chrono::seconds(o.phaseSeconds));
    // Before the window closes: its threads end with it.
    const Sample last = sample(server, o.lines);
    QObject::disconnect(connection);
    Phase p;
    p.preview = preview;
    if (preview) {
        p.window = wnd.size();
        const auto area = [](const QSize& s) { return s.width() * s.height(); };
        // The first tile seeds both extremes, and the loop compares sizes by area; on a tie the
        // earlier size stays. For example, 640x360 (230400) and 639x361 (230679): the second
        // becomes largest.
        p.smallest = p.largest = wnd.tiles().first()->pictureSize();
        for (const PreviewLine* tile : wnd.tiles()) {
            const QSize size = tile->pictureSize();
            p.smallest = area(size) < area(p.smallest) ? size : p.smallest;
            p.largest = area(size) > area(p.largest) ? size : p.largest;
        }
        wnd.close();
    }

    // The phase length comes from the samples' own timestamps, not from phaseSeconds, so any
    // oversleep is counted in the divisor.
    p.seconds = std::chrono::duration<double>(last.at - first.at).count();
    // CPU seconds over wall seconds, in percent of one core. For example, 0.5 s of CPU in 10 s
    // gives 5 %.
    const auto percent = [&](double from, double to) { return (to - from) / p.seconds * 100; };
    p.process = percent(first.process, last.process);
    p.mainThread = percent(first.mainThread, last.mainThread);
    p.previewThreads = percent(first.previewThreads, last.previewThreads);
    p.sentPerSecond = (last.sent - first.sent) / p.seconds;
    p.refreshesPerSecond = refreshes / p.seconds;
    return p;
}

void printPhase(const Phase& p)
{
    std::printf("%-8s %7.1f s %10.1f %10.1f %10.1f %12.1f %12.1f\n", p.preview ? "open" : "closed", p.seconds,
                p.process, p.mainThread, p.previewThreads, p.sentPerSecond, p.refreshesPerSecond);
    std::fflush(stdout);
}

// Builds the lines, the listener and a preview window fed by the listener's senders, then starts
// one publisher per line. Once every line has sent a picture, it measures `rounds` pairs of closed
// then open phases. The publishers and server are torn down whether or not the start succeeded. It
// returns nullopt if the listener failed or the lines never all started.
std::optional<std::vector<Phase>> run(const RunOptions& o, const QString& sampleFile)
{
    QStringList keys;
    for (int line = 0; line < o.lines; ++line)
        keys << lineKey(line);
    TestLines lines(keys);
    // Asks for an instance index with room for every line's managers plus the pool's growth.
    const int instance = freeInstanceIndex(Server::kManagersPerLine * o.lines + Server::kPoolGrowth);
    const quint16 port = freeLoopbackPort();
    Server server(instance, "P", "$INSTANCE-$LINE", lines.list());
    // A negative instance or a failed start ends the run before any publisher is launched.
    if (instance < 0 || !server.start(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "the listener did not start\n");
        return std::nullopt;
    }

    // The rate comes from a store of its own, not the user's.
    QTemporaryDir dir;
    QSettings store(dir.filePath("preview.ini"), QSettings::IniFormat);
    store.setValue("PREVIEW_FPS", QString("%1 fps").arg(o.previewFps));
    PreviewWnd wnd(o.lines, &store);
    wnd.setOutputs(server.ndiSenders());

    // Every publisher targets the same listener port.
    auto publishers = startPublishers(sampleFile, o.publishSeconds(), std::vector<quint16>(size_t(o.lines), port));
    const bool running = waitUntil(
        [&] {
            for (int line = 0; line < o.lines; ++line) {
                const auto stats = ndistandin::stats(server.ndiSender(line)->sender());
                if (!stats || stats->video_frames == 0)
                    return false;
            }
            return true;
        },
        Clock::now() + kStartTimeout);
    std::optional<std::vector<Phase>> phases;
    if (running) {
        std::printf("%-8s %9s %10s %10s %10s %12s %12s\n", "preview", "window", "process %", "GUI %", "preview %",
                    "sent/s", "refreshes/s");
        phases.emplace();
        // Each round runs closed first, then open. The last phase measured is therefore always an
        // open one.
        for (int round = 0; round < o.rounds; ++round) {
            for (bool preview : {false, true}) {
                phases->push_back(measure(server, o, wnd, preview));
                printPhase(phases->back());
            }
        }
    } else {
        std::fprintf(stderr, "not every line sent pictures within %lld s\n", static_cast<long long>(kStartTimeout.count()));
    }
    for (auto& publisher : publishers)
        publisher->kill();
    endPublishers(publishers);
    server.stop();
    return phases;
}

// Both phase kinds occur exactly once per round, so dividing each phase by rounds gives the mean.
// For example, open figures of 12, 14 and 13 sum to 13.
void printSummary(const RunOptions& o, const std::vector<Phase>& phases)
{
    // Means over the rounds.
    Phase closed, open;
    for (const Phase& p : phases) {
        Phase& sum = p.preview ? open : closed;
        sum.process += p.process / o.rounds;
        sum.mainThread += p.mainThread / o.rounds;
        sum.previewThreads += p.previewThreads / o.rounds;
        sum.refreshesPerSecond += p.refreshesPerSecond / o.rounds;
    }
    // This difference carries whatever the lines themselves varied between phases. The share below
    // avoids that.
    const double cost = open.process - closed.process;
    const double gui = open.mainThread - closed.mainThread;
    // The preview's own threads and what the GUI thread spends on it: its share measured
    // directly, free of the lines' ups and downs that the process figures carry.
    const double share = open.previewThreads + gui;
    // The window and tile sizes are only filled in open phases. The last phase is always open, and
    // rounds ≥ 1 guarantees it exists.
    const Phase& last = phases.back();
    std::printf("\n== %d line(s), %s at %d fps, preview at %d fps; %d rounds of %d s closed and open ==\n", o.lines,
                qPrintable(o.sizeText()), o.fps, o.previewFps, o.rounds, o.phaseSeconds);
    std::printf("process CPU, preview closed        %6.1f %% of one core\n", closed.process);
    std::printf("process CPU, preview open          %6.1f %% of one core\n", open.process);
    std::printf("preview cost (open - closed)       %6.1f %% of one core   goal < %.0f %%: %s\n", cost,
                kGoalPercentOfCore, cost < kGoalPercentOfCore ? "met" : "MISSED");
    std::printf("  preview threads (clock, refresh) %6.1f %%\n", open.previewThreads);
    std::printf("  GUI thread, open - closed        %6.1f %%\n", gui);
    std::printf("preview threads + GUI, open        %6.1f %% of one core   goal < %.0f %%: %s\n", share,
                kGoalPercentOfCore, share < kGoalPercentOfCore ? "met" : "MISSED");
    std::printf("window %dx%d, tiles' pictures %dx%d to %dx%d\n", last.window.width(), last.window.height(),
                last.smallest.width(), last.smallest.height(), last.largest.width(), last.largest.height());
    std::printf("refreshes shown per second         %6.1f\n", open.refreshesPerSecond);
    std::printf("RESULT lines=%d size=%s fps=%d preview_fps=%d closed=%.1f open=%.1f cost=%.1f "
                "preview_threads=%.1f gui=%.1f share=%.1f refreshes=%.1f window=%dx%d pictures=%dx%d-%dx%d\n",
                o.lines, qPrintable(o.sizeText()), o.fps, o.previewFps, closed.process, open.process, cost,
                open.previewThreads, gui, share, open.refreshesPerSecond, last.window.width(), last.window.height(),
                last.smallest.width(), last.smallest.height(), last.largest.width(), last.largest.height());
}

std::optional<RunOptions> parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("What the preview window costs beside live lines.");
    parser.addHelpOption();
    addStreamOptions(parser, 8);
    parser.addOptions({
        {"preview-fps", "Preview rate: 1, 5, 10, 15, 25 or 30.", "rate", "30"},
        {"phase", "Seconds measured with the preview closed, and as many open, per round.", "S", "10"},
        {"rounds", "Closed and open phases, in turns.", "N", "3"},
    });
    parser.process(app);

    RunOptions o;
    o.previewFps = parser.value("preview-fps").toInt();
    o.phaseSeconds = parser.value("phase").toInt();
    o.rounds = parser.value("rounds").toInt();
    const QList<int> rates{1, 5, 10, 15, 25, 30};
    // The preview rate must be one of the listed values, and phase and rounds must each be at
    // least 1. Otherwise the help text is printed and main exits with 2.
    if (!readStreamOptions(parser, o) || !rates.contains(o.previewFps) || o.phaseSeconds < 1 || o.rounds < 1) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return std::nullopt;
    }
    return o;
}

} // namespace

// Exits with 2 on bad options, 1 when the sample could not be prepared or the run failed, and 0
// after printing the summary.
int main(int argc, char** argv)
{
    // The window is drawn off screen unless a platform is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto options = parseOptions(app);
    if (!options)
        return 2;
    quietLogs();

    // An empty path means the sample could not be prepared.
    const QString sampleFile = prepareSample(*options);
    if (sampleFile.isEmpty())
        return 1;
    std::printf("%d line(s) ...\n", options->lines);
    std::fflush(stdout);
    const auto phases = run(*options, sampleFile);
    if (!phases) {
        std::fprintf(stderr, "no figures: the run did not go through\n");
        return 1;
    }
    printSummary(*options, *phases);
    return 0;
}
