// The churn benchmark: publishers connect and drop on N lines of a real listener, cycle after
// cycle, while the process's threads, open descriptors and resident memory are followed.
// Run by hand; the test suite has a short version (tst_churn).

#include "freeport.h"
#include "processcounts.h"
#include "publishchurn.h"
#include "server.h"
#include "testlines.h"

#include <QGuiApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QTest>
#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

namespace {
// RSS at this cycle is the baseline for the growth goal. Runs shorter than this are refused.
constexpr int kBaselineCycle = 20;

void report(int cycle, const ProcessCounts& counts)
{
    std::printf("%6d %8d %6d %10.1f\n", cycle, counts.threads, counts.openFiles, counts.residentMiB);
    // Flushing makes each row appear at once even when stdout is piped.
    std::fflush(stdout);
}
}

int main(int argc, char* argv[])
{
    // Falls back to the offscreen platform unless one is set, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"cycles", "publish/drop cycles", "n", "500"});
    parser.addOption({"lines", "lines, each with its own publisher per cycle", "n", "4"});
    parser.addOption({"every", "print the figures every n cycles", "n", "50"});
    parser.process(app);
    const int cycles = parser.value("cycles").toInt();
    const int lineCount = parser.value("lines").toInt();
    // Clamped to 1 so the modulo in the loop never divides by zero.
    const int every = qMax(1, parser.value("every").toInt());
    if (cycles < kBaselineCycle || lineCount < 1) {
        std::fprintf(stderr, "need at least %d cycles and one line\n", kBaselineCycle);
        return 2;
    }
    // Silences debug and lower libav logging, which would otherwise break up the table.
    QLoggingCategory::setFilterRules("*.debug=false");
    av_log_set_level(AV_LOG_ERROR);

    QStringList keys;
    for (int i = 1; i <= lineCount; ++i)
        keys << QString("churn%1").arg(i);
    TestLines lines(keys);
    const quint16 port = freeLoopbackPort();
    Server server(freeInstanceIndex(), "B", "$INSTANCE-$LINE", lines.list());
    if (!server.start(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "the listener did not start\n");
        return 1;
    }
    // The callback gives PublishChurn the state name of line i.
    PublishChurn churn(port, keys, [&lines](int i) { return lineStateName(lines[i].state()); });

    std::printf("%6s %8s %6s %10s\n", "cycle", "threads", "fds", "RSS MiB");
    const ProcessCounts start = ProcessCounts::now();
    report(0, start);
    ProcessCounts first, baseline;
    double highestSinceBaseline = 0.0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        // Any failed cycle ends the run with exit code 1 and PublishChurn's last error.
        if (!churn.cycle()) {
            std::fprintf(stderr, "cycle %d: %s\n", cycle, qPrintable(churn.lastError()));
            return 1;
        }
        const ProcessCounts now = ProcessCounts::now();
        // Threads and descriptors must return to these cycle-1 counts by the end.
        if (cycle == 1)
            first = now;
        if (cycle == kBaselineCycle)
            baseline = now;
        // Tracks only the peak RSS from the baseline cycle on.
        if (cycle >= kBaselineCycle)
            highestSinceBaseline = std::max(highestSinceBaseline, now.residentMiB);
        // Prints rows at cycle 1, the baseline, every `every` cycles and the last cycle.
        if (cycle == 1 || cycle == kBaselineCycle || cycle % every == 0 || cycle == cycles)
            report(cycle, now);
    }
    // Threads and sockets of the last connections end a moment after the lines free.
    QTest::qWait(3000);
    const ProcessCounts end = ProcessCounts::now();
    report(cycles, end);
    // For example, a baseline of 80 MiB and a peak of 88 MiB give 8, within the 10 MiB goal.
    const double growth = highestSinceBaseline - baseline.residentMiB;
    std::printf("RESULT cycles=%d lines=%d threads_first=%d threads_end=%d fds_first=%d fds_end=%d "
                "rss_first=%.1f rss_%d=%.1f rss_end=%.1f rss_highest_since_%d=%.1f\n",
                cycles, lineCount, first.threads, end.threads, first.openFiles, end.openFiles,
                first.residentMiB, kBaselineCycle, baseline.residentMiB, end.residentMiB, kBaselineCycle,
                highestSinceBaseline);
    std::printf("goals: threads and fds back to their count after cycle 1; RSS after every cycle within 10 MiB of cycle %d: %s\n",
                kBaselineCycle,
                end.threads == first.threads && end.openFiles == first.openFiles && growth <= 10.0 ? "met" : "MISSED");
    return 0;
}
