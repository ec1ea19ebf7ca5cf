// The NDI sending benchmark, on the real runtime: N live RTMP streams through the engine to NDI,
// each source watched by a real receiver, against the floor (the same sample decoded and handed
// to the same runtime with nothing between); or how many lines the engine holds without drops.
// Run it inside tests/support/loopbackonly.sh: the real runtime announces itself everywhere.

#include "benchfigures.h"
#include "enginelines.h"
#include "floorsender.h"
#include "livestreams.h"
#include "ndichoice.h"
#include "ndiwatchers.h"
#include "procstats.h"
#include "sendfigures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkInterface>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace livestreams;
using namespace benchfigures;

constexpr int kStartDelayMs = 100;
// Receivers outlast their phase; they are ended when it is over.
constexpr int kReceiverExtraSeconds = 30;
// A line holds when it sends at least its rate less this.
constexpr double kRateTolerance = 0.5;
// Largest value --max-lines accepts; parseOptions rejects anything above it.
constexpr int kHighestMaxLines = 12;

// Stream options plus the phase length and the capacity bound. A maxLines of zero makes run
// compare engine and floor instead of searching.
struct RunOptions : StreamOptions
{
    int seconds = 20;
    int maxLines = 0; // the capacity search, when set

    // At the default 30 fps, a line holds when it sends at least 29.5 pictures a second.
    double lowestHeldRate() const { return fps - kRateTolerance; }
};

// Engine phase: the receivers for every source start before the publishers, and the clock starts
// just before the publishers. SendFigures::measure then reads receiver counts, probe pairings and
// video-pool drops through the callbacks. The receivers are ended when watchers goes out of scope
// on return.
std::optional<SendFigures> runEngine(const RunOptions& o, int lines, const QString& sample)
{
    EngineLines engine(lines, kStartDelayMs, "Bench");
    QStringList sources;
    for (int line = 0; line < lines; ++line)
        sources << engine.sourceName(line);
    // Receivers get 30 s beyond the phase so that none ends on its own while readings are still
    // being taken.
    const NdiWatchers watchers(sources, o.seconds + kReceiverExtraSeconds);

    // Taken before the publishers start, so readings measured from it include their start-up.
    const Clock::time_point started = Clock::now();
    auto publishers = startPublishers(sample, o.seconds, engine.publicPorts());
    const SendFigures::Readings read{
        [&](int line) { return engine.output(line).receiverCount(); },
        // Every picture submitted: each comes from a packet read, and the probe pairs them.
        [&](int line) { return double(engine.probe(line).latencies(started, Clock::now()).size()); },
        [&] {
            // Drops are summed over every line's video pool. The floor has no pool and reports NaN
            // instead.
            double drops = 0;
            for (int line = 0; line < lines; ++line)
                drops += double(engine.manager(line).videoPool().drops());
            return drops;
        }};
    const auto figures = SendFigures::measure(lines, started, o.seconds, watchers, read);
    // Runs only after the measurement. It waits up to kEndTimeout for the publishers' media to
    // end, then kills any that remain.
    endPublishers(publishers);
    return figures;
}

// Floor phase: one FloorSender per line, named Bench Floor 1 to N and each handed the same sample
// at o.fps. If any sender failed, no figures are returned, even though measure produced some.
std::optional<SendFigures> runFloor(const RunOptions& o, const QString& sample)
{
    std::vector<std::unique_ptr<FloorSender>> senders;
    QStringList sources;
    for (int line = 0; line < o.lines; ++line) {
        sources << QString("Bench Floor %1").arg(line + 1);
        senders.push_back(std::make_unique<FloorSender>(sample, sources.back().toStdString(), o.fps));
    }
    // Here the clock starts before the receivers launch, because the senders already exist.
    const Clock::time_point started = Clock::now();
    const NdiWatchers watchers(sources, o.seconds + kReceiverExtraSeconds);
    const SendFigures::Readings read{
        [&](int line) { return senders[size_t(line)]->receiverCount(); },
        [&](int line) { return double(senders[size_t(line)]->sentPictures()); },
        [] { return NAN; }};
    const auto figures = SendFigures::measure(o.lines, started, o.seconds, watchers, read);
    if (std::any_of(senders.begin(), senders.end(), [](const auto& s) { return s->failed(); }))
        return std::nullopt;
    return figures;
}

// Fixed column widths keep rows aligned under the header row that printComparison prints first.
void printRow(const char* name, const QString& engine, const QString& floor, const QString& ratio = {})
{
    std::printf("%-46s %10s %10s %12s\n", name, qPrintable(engine), qPrintable(floor), qPrintable(ratio));
}

void printComparison(const RunOptions& o, const SendFigures& e, const SendFigures& f, const QString& loadBefore)
{
    // Above 1 means the engine spends more CPU per 1000 sent pictures than the floor: 0.600
    // against 0.400 prints 1.500.
    const double ratio = e.cpuPerThousand() / f.cpuPerThousand();
    std::printf("\n== %d line(s), %s at %d fps, %d s a phase; steady part %.1f s (engine), %.1f s (floor) ==\n",
                o.lines, qPrintable(o.sizeText()), o.fps, o.seconds, e.windowSeconds, f.windowSeconds);
    // The load average is read again after both phases, so a busy machine shows up next to the
    // figures.
    std::printf("load average before %s, after %s\n", qPrintable(loadBefore), qPrintable(procstats::loadAverage()));
    printRow("figure", "engine", "floor", "engine/floor");
    printRow("CPU s per 1000 sent pictures", number(e.cpuPerThousand(), 3), number(f.cpuPerThousand(), 3), number(ratio, 3));
    printRow("CPU % of one core per line", number(e.corePercentPerLine(), 1), number(f.corePercentPerLine(), 1));
    printRow("sent pictures/s per line", number(e.sentPerSecondPerLine(), 2), number(f.sentPerSecondPerLine(), 2));
    printRow("sent pictures/s, slowest line", number(e.slowestRate, 2), number(f.slowestRate, 2));
    printRow("drops (video pool, steady part)", number(e.drops, 0), "-");
    printRow("receivers' CPU % of one core per line", number(e.receiversPercentPerLine(), 1),
             number(f.receiversPercentPerLine(), 1));
    // The same figures as one keyed result line. For load, only the first space-separated field of
    // the load average is kept.
    printResultLine({{"size", o.sizeText()},
                     {"lines", QString::number(o.lines)},
                     {"fps", QString::number(o.fps)},
                     {"cpu_engine", number(e.cpuPerThousand(), 3)},
                     {"cpu_floor", number(f.cpuPerThousand(), 3)},
                     {"ratio", number(ratio, 3)},
                     {"core_engine", number(e.corePercentPerLine(), 1)},
                     {"core_floor", number(f.corePercentPerLine(), 1)},
                     {"sent_engine", number(e.sentPerSecondPerLine(), 2)},
                     {"sent_floor", number(f.sentPerSecondPerLine(), 2)},
                     {"slowest_engine", number(e.slowestRate, 2)},
                     {"slowest_floor", number(f.slowestRate, 2)},
                     {"drops", number(e.drops, 0)},
                     {"receivers_engine", number(e.receiversPercentPerLine(), 1)},
                     {"receivers_floor", number(f.receiversPercentPerLine(), 1)},
                     {"load", procstats::loadAverage().section(' ', 0, 0)}});
}

// Runs the engine phase and then the floor phase on the same sample, one after the other, and
// returns 1 if either produced no figures.
int compare(const RunOptions& o, const QString& sample)
{
    const QString loadBefore = procstats::loadAverage();
    std::printf("engine: %d line(s) ...\n", o.lines);
    std::fflush(stdout);
    const auto engine = runEngine(o, o.lines, sample);
    std::printf("floor: %d line(s) ...\n", o.lines);
    std::fflush(stdout);
    const auto floor = runFloor(o, sample);
    if (!engine || !floor) {
        std::fprintf(stderr, "no figures: a phase did not run through\n");
        return 1;
    }
    printComparison(o, *engine, *floor, loadBefore);
    return 0;
}

// Adds lines until one step drops pictures or a line sends below its rate.
int searchCapacity(const RunOptions& o, const QString& sample)
{
    std::printf("== capacity at %s, %d fps: 1 to %d lines, %d s each; a step holds with no drops and every line "
                "sending at least %.1f pictures/s ==\n",
                qPrintable(o.sizeText()), o.fps, o.maxLines, o.seconds, o.lowestHeldRate());
    std::printf("%5s %11s %11s %10s %10s %6s %14s %16s  %s\n", "lines", "CPU %/line", "CPU % all", "sent/s",
                "slowest", "drops", "receivers %", "load", "");
    std::fflush(stdout);
    // fit is the last line count that held, and tried is the last one started. A failed or unheld
    // step therefore leaves tried one above fit, and a fully held search leaves both at maxLines.
    int fit = 0;
    int tried = 0;
    for (int lines = 1; lines <= o.maxLines; ++lines) {
        tried = lines;
        const auto f = runEngine(o, lines, sample);
        // A step that did not run through ends the search and is not counted as held.
        if (!f) {
            std::printf("%5d  did not run through\n", lines);
            break;
        }
        // An unheld step is still printed with its figures before the loop stops on it.
        const bool held = f->held(o.lowestHeldRate());
        std::printf("%5d %11s %11s %10s %10s %6s %14s %16s  %s\n", lines, qPrintable(number(f->corePercentPerLine(), 1)),
                    qPrintable(number(f->corePercent(), 1)), qPrintable(number(f->sentPerSecondPerLine(), 2)),
                    qPrintable(number(f->slowestRate, 2)), qPrintable(number(f->drops, 0)),
                    qPrintable(number(f->receiversPercent(), 1)), qPrintable(procstats::loadAverage()),
                    held ? "held" : "NOT HELD");
        std::fflush(stdout);
        if (!held)
            break;
        fit = lines;
    }
    // When every step up to maxLines held, the true capacity may be higher than reported.
    std::printf("largest number of lines that held: %d%s\n", fit, fit == o.maxLines ? " (the most tried)" : "");
    printResultLine({{"mode", "capacity"},
                     {"size", o.sizeText()},
                     {"fps", QString::number(o.fps)},
                     {"fit", QString::number(fit)},
                     {"tried", QString::number(tried)},
                     {"max", QString::number(o.maxLines)},
                     {"load", procstats::loadAverage().section(' ', 0, 0)}});
    return 0;
}

// The real runtime must meet nothing but this machine's loopback.
bool onlyLoopbackUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    // An interface passes when it is loopback or down, so a bench with every other interface down
    // also passes.
    return std::all_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& i) {
        return i.flags().testFlag(QNetworkInterface::IsLoopBack) || !i.flags().testFlag(QNetworkInterface::IsUp);
    });
}

// Selects the real runtime from NDI_RUNTIME_LIB_DIR and installs it for the whole process. On
// failure it prints the problem and returns false, and run exits with 1.
bool useRealRuntime()
{
    NdiSearch search;
    search.dirV6 = NDI_RUNTIME_LIB_DIR;
    const NdiChoice choice = chooseNdiRuntime("real", search);
    if (!choice.onNetwork()) {
        std::fprintf(stderr, "the real NDI runtime does not load: %s\n", choice.problem.c_str());
        return false;
    }
    // Before any sender exists.
    ndi::use(*choice.runtime);
    // The runtime's version and library path are printed with the figures, so each run shows which
    // runtime produced them.
    std::printf("NDI runtime %s (%s)\n", ndi::versionNumber(ndi::api().version()).c_str(), choice.libraryPath.c_str());
    return true;
}

std::optional<RunOptions> parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Live RTMP streams through the engine to NDI on the real runtime, against a "
                                     "minimal sender of the same pictures; or how many lines hold. Run it inside "
                                     "tests/support/loopbackonly.sh.");
    parser.addHelpOption();
    addStreamOptions(parser, 1);
    parser.addOptions({
        {"seconds", "How long each phase (or step) streams.", "S", "20"},
        {"max-lines", "Search how many lines hold, from 1 up to N (at most 12); no floor.", "N"},
    });
    parser.process(app);

    RunOptions o;
    o.seconds = parser.value("seconds").toInt();
    // --max-lines has no default, so isSet alone decides whether the capacity search runs.
    const bool searching = parser.isSet("max-lines");
    o.maxLines = searching ? parser.value("max-lines").toInt() : 0;
    if (readStreamOptions(parser, o) && o.seconds >= 1 && (!searching || (o.maxLines >= 1 && o.maxLines <= kHighestMaxLines)))
        return o;
    std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
    return std::nullopt;
}

// Exit code 2 means other network interfaces are up; 1 means the runtime or the sample failed.
// Otherwise it returns the result of the search or of the comparison.
int run(const RunOptions& o)
{
    if (!onlyLoopbackUp()) {
        std::fprintf(stderr, "a network interface other than loopback is up: run it inside "
                             "tests/support/loopbackonly.sh\n");
        return 2;
    }
    quietLogs();
    if (!useRealRuntime())
        return 1;
    const QString sample = prepareSample(o);
    if (sample.isEmpty())
        return 1;
    return o.maxLines > 0 ? searchCapacity(o, sample) : compare(o, sample);
}

} // namespace

// Returns 2 when the options are invalid, the same code run uses for a machine that is not
// loopback-only.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto options = parseOptions(app);
    return options ? run(*options) : 2;
}
