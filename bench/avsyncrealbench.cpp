// Sound and picture at a real NDI receiver over a long run: a real publisher flashes a white
// picture and starts a beep on the same sample once a second, through the engine to the real
// NDI runtime, and a real receiver of it compares the flashes' timecodes with the beeps'. With
// --readrate the publisher's clock runs that many times ours. Run in a network namespace with
// only loopback up (tests/support/loopbackonly.sh); it ends by itself.

#include "ffmpegpublisher.h"
#include "ndiwatcher.h"
#include "realndiserver.h"

#include <QGuiApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QDeadlineTimer>
#include <cstdio>

namespace {
constexpr int kFindTimeoutMs = 10000;
constexpr int kSettleTimeoutMs = 30000;
constexpr int kSettlePictures = 50;
constexpr int kTailMs = int(FlashBeepSkew::kPairWindow / 10000) + 100;
constexpr double kMedianGoalMs = 20;
constexpr double kP95GoalMs = 35;
}

int main(int argc, char** argv)
{
    // The lines are widgets, drawn off screen unless a platform is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules("default.debug=false");
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"seconds", "Media seconds the publisher sends.", "s", "1800"});
    parser.addOption({"rate", "Frame rate, as ffmpeg takes it.", "rate", "30000/1001"});
    parser.addOption({"readrate", "The publisher's clock against ours.", "r", "1"});
    parser.process(app);
    const double seconds = parser.value("seconds").toDouble();

    RealNdiServer server("R", {"avsync"});
    PublishOptions options = smallStream("avsync", seconds);
    options.frameRate = parser.value("rate");
    options.flashAndBeep = true;
    options.readRate = parser.value("readrate").toDouble();
    FfmpegPublisher publisher(options);
    publisher.start(server.port());

    const auto source = NdiWatcher::find(fetchedNdiRuntime().functions, "Korvel R-Line 1", kFindTimeoutMs);
    if (!source) {
        std::fprintf(stderr, "the line's source was not found\n");
        return 1;
    }
    NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
    if (!watcher.settleOn(options.size, kSettlePictures, kSettleTimeoutMs)) {
        std::fprintf(stderr, "no pictures: %s\n", publisher.errorOutput().constData());
        return 1;
    }
    // To the end of the media at the publisher's pace, less what settling took.
    const int runMs = int(seconds / options.readRate * 1000) - kSettleTimeoutMs / 10;
    const QDeadlineTimer end(runMs);
    watcher.receiveUntil([&] { return end.hasExpired(); }, runMs + kTailMs);
    const ReceiveReport report = watcher.report();
    std::printf("%s\n", report.text().c_str());
    if (!report.flashBeep) {
        std::fprintf(stderr, "no flashes or beeps found\n");
        return 1;
    }
    const FlashBeepFigures& f = *report.flashBeep;
    std::printf("rate %s, readrate %g, %zu pairs of %zu flashes\n", qPrintable(options.frameRate), options.readRate,
                f.pairs, f.flashes);
    std::printf("beep - flash median %.1f ms (goal within +-%.0f): %s\n", f.medianMs, kMedianGoalMs,
                std::abs(f.medianMs) <= kMedianGoalMs ? "met" : "MISSED");
    std::printf("|beep - flash| p95 %.1f ms (goal <= %.0f): %s\n", f.p95AbsMs, kP95GoalMs,
                f.p95AbsMs <= kP95GoalMs ? "met" : "MISSED");
    return 0;
}
