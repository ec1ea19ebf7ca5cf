// The test generator's real rate on this machine: the Test NDI Generator dialog at one size
// and rate, first sending to the NDI runtime stand-in, then with NDI OFF, with the rates its
// label shows, the frames drawn and received, and the CPU each frame costs.

#include "ndistandin.h"
#include "procstats.h"
#include "testndi.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

// A figure shown on the label for less than this poll interval can be missed.
constexpr int kPollMs = 50;

struct Phase
{
    QStringList shownRates; // every figure lblRealFPS showed
    double seconds = 0;
    qint64 drawn = 0;
    uint64_t received = 0;
    double cpuSeconds = 0;
};

uint64_t receivedFrames()
{
    const auto stats = ndistandin::stats(ndistandin::findSender("Korvel A-Test NDI Stream"));
    return stats ? stats->idle_frames : 0;
}

// Picks the first item whose text begins with `prefix`.
bool selectItem(QComboBox* list, const QString& prefix)
{
    const int index = list->findText(prefix, Qt::MatchStartsWith);
    if (index < 0)
        return false;
    list->setCurrentIndex(index);
    return true;
}

// Runs the generator for `seconds`, reading the rate label as the operator would.
Phase run(TestNDI& dialog, int seconds)
{
    auto* start = dialog.findChild<QPushButton*>("cmdStart");
    auto* realFps = dialog.findChild<QLabel*>("lblRealFPS");
    auto* frames = dialog.findChild<QLabel*>("lblFrames");
    Phase phase;
    // Snapshots of cumulative counters, so the second phase's figures exclude the first phase's.
    const uint64_t receivedBefore = receivedFrames();
    const double cpuBefore = procstats::cpuSeconds("self");
    QElapsedTimer elapsed;
    elapsed.start();
    start->click();

    QString lastShown = realFps->text();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Records only when the label changes to text not ending in "wait...". The last
        // space-separated word is kept as the figure.
        if (realFps->text() != lastShown && !realFps->text().endsWith("wait..."))
            phase.shownRates << realFps->text().section(' ', -1);
        lastShown = realFps->text();
    });
    poll.start(kPollMs);
    QEventLoop loop;
    // The local loop runs the dialog's timers and the poll until this single shot quits it.
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    start->click();

    phase.seconds = elapsed.nsecsElapsed() / 1e9;
    // This is the whole process's CPU, not the generator's thread alone.
    phase.cpuSeconds = procstats::cpuSeconds("self") - cpuBefore;
    // The drawn count is the label's last word; text that is not a number reads as 0.
    phase.drawn = frames->text().section(' ', -1).toLongLong();
    phase.received = receivedFrames() - receivedBefore;
    return phase;
}

void print(const char* name, const Phase& phase)
{
    // CPU per frame in milliseconds, with 0 when nothing was drawn so there is no division by
    // zero.
    std::printf("%-9s | %8.2f | %8.2f | %10.2f | %s\n", name, phase.drawn / phase.seconds,
                phase.received / phase.seconds, phase.drawn > 0 ? phase.cpuSeconds * 1e3 / phase.drawn : 0.0,
                qPrintable(phase.shownRates.join(' ')));
}

} // namespace

int main(int argc, char* argv[])
{
    // Forces offscreen only when neither a platform nor a display is set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Real rate of the Test NDI Generator");
    parser.addHelpOption();
    parser.addOption({"size", "HD, FullHD or 4K", "size", "4K"});
    parser.addOption({"fps", "25, 30, 50 or 60", "fps", "60"});
    parser.addOption({"seconds", "length of each phase; the label shows a figure every 3 s", "seconds", "30"});
    parser.process(app);
    QLoggingCategory::setFilterRules("*.debug=false");

    TestNDI dialog("A");
    // Item texts are "4K (3840x2160)" and "60 fps".
    const QString size = parser.value("size");
    const QString fps = parser.value("fps") + " fps";
    if (!selectItem(dialog.findChild<QComboBox*>("cmbSize"), size + " (")) {
        std::fprintf(stderr, "unknown size %s\n", qPrintable(size));
        return 1;
    }
    if (!selectItem(dialog.findChild<QComboBox*>("cmbFPS"), fps)) {
        std::fprintf(stderr, "unknown rate %s\n", qPrintable(fps));
        return 1;
    }
    // Each phase lasts at least 3 s.
    const int seconds = qMax(3, parser.value("seconds").toInt());
    dialog.show();

    std::printf("%s at %s, %d s a phase, on %d cores\n", qPrintable(dialog.findChild<QComboBox*>("cmbSize")->currentText()),
                qPrintable(fps), seconds, QThread::idealThreadCount());
    std::printf("%-9s | %8s | %8s | %10s | %s\n", "phase", "drawn/s", "sent/s", "CPU ms/frm", "real fps shown");
    const Phase sending = run(dialog, seconds);
    print("sending", sending);
    dialog.findChild<QPushButton*>("cmdNDIOff")->click();
    const Phase off = run(dialog, seconds);
    print("NDI OFF", off);
    return 0;
}
