// Time to first picture: from a publisher's connection (its first byte on the wire) to its
// first picture handed to NDI, and how much of the stream's start that picture leaves out.
// Several connections of each kind of publisher, one at a time, on one line.

#include "ffmpegpublisher.h"
#include "latencyprobe.h"
#include "livestreams.h"
#include "probedline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

using namespace livestreams;
using namespace std::chrono_literals;

constexpr int kStartDelayMs = 100;
// Used for both goals in the printed heading: time to first picture and the start left out.
constexpr double kGoalMs = 500;

// The first picture submitted: when, and its media time since the stream's first packet.
class FirstPictureProbe : public LatencyProbe
{
public:
    void packetRead(int64_t) override {}
    void pictureSent(int64_t mediaMs) override
    {
        int64_t none = -1;
        // Only the first call wins: the exchange from -1 stores the time once, and later pictures
        // leave both values alone.
        if (m_sentAtNs.compare_exchange_strong(none, Clock::now().time_since_epoch().count()))
            m_mediaMs.store(mediaMs);
    }
    bool sent() const { return m_sentAtNs.load() >= 0; }
    // Rebuilds the time point from the stored count of Clock ticks; meaningful only once sent() is
    // true.
    Clock::time_point sentAt() const { return Clock::time_point(Clock::duration(m_sentAtNs.load())); }
    int64_t mediaMs() const { return m_mediaMs.load(); }

private:
    std::atomic<int64_t> m_sentAtNs{-1};
    std::atomic<int64_t> m_mediaMs{-1};
};

struct Variant
{
    const char* name;
    PublishOptions options;
};

struct Connection
{
    double toFirstPictureMs = -1;  // -1: no picture
    // Media ms of the first picture, from the probe; -1 while no picture came.
    int64_t startLeftOutMs = -1;
};

// Builds a fresh line for each connection, waits until it waits for a publisher, then publishes
// and times from the relay's last accepted connection to the probe's first picture. On a timeout,
// or with no accepted time, both fields stay -1.
Connection connectOnce(const PublishOptions& options)
{
    StreamSettings settings;
    settings.startDelay = kStartDelayMs;
    // Declared before the line so it outlives it: the line is given its address.
    FirstPictureProbe probe;
    ProbedLine line(options.streamName, settings, &probe);
    waitUntil([&] { return line.manager().isWaitingForPublisher(); }, Clock::now() + 10s);

    FfmpegPublisher publisher(options);
    publisher.start(line.publicPort());
    Connection result;
    const auto acceptedAt = [&] { return line.relay().lastAcceptedAt(); };
    if (waitUntil([&] { return probe.sent(); }, Clock::now() + 15s) && acceptedAt()) {
        result.toFirstPictureMs = std::chrono::duration<double, std::milli>(probe.sentAt() - *acceptedAt()).count();
        result.startLeftOutMs = probe.mediaMs();
    }
    // Declared after the line, the publisher is destroyed first, then the line, then the probe.
    publisher.kill();
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Sorts a copy; an even count averages the two middle values, e.g. 3, 5, 8, 10 gives 6.5;
    // empty gives NaN.
    return n == 0 ? NAN : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Time from a publisher's first byte to its first picture on NDI.");
    parser.addHelpOption();
    parser.addOption({"runs", "Connections of each kind.", "n", "7"});
    parser.process(app);
    // Fewer than one run, or text that is not a number (toInt gives 0), still makes one connection
    // of each kind.
    const int runs = std::max(1, parser.value("runs").toInt());
    quietLogs();

    PublishOptions withSound;
    withSound.size = QSize(1280, 720);
    withSound.seconds = 6;
    // Each variant differs from withSound in one setting: no audio, or a frame rate of 25.
    PublishOptions videoOnly = withSound;
    videoOnly.audio = false;
    PublishOptions pal = withSound;
    pal.frameRate = "25";
    const std::vector<Variant> variants{{"720p30 with sound", withSound}, {"720p30 video only", videoOnly},
                                        {"720p25 with sound", pal}};

    std::printf("start delay %d ms, %d connections each, goal <= %.0f ms and <= %.0f ms of the start left out\n",
                kStartDelayMs, runs, kGoalMs, kGoalMs);
    std::printf("%-20s %14s %14s %22s %8s\n", "publisher", "median ms", "worst ms", "start left out max ms",
                "no pic");
    for (const Variant& variant : variants) {
        std::vector<double> times;
        int64_t leftOut = 0;
        int missing = 0;
        for (int i = 0; i < runs; ++i) {
            const Connection c = connectOnce(variant.options);
            // A connection with no picture counts only in the last column and leaves median, worst
            // and start left out untouched.
            if (c.toFirstPictureMs < 0) {
                ++missing;
                continue;
            }
            times.push_back(c.toFirstPictureMs);
            // The worst over connections that gave a picture; 0 when none did.
            leftOut = std::max(leftOut, c.startLeftOutMs);
        }
        // NaN when every connection went without a picture, which printf shows as nan.
        const double worst = times.empty() ? NAN : *std::max_element(times.begin(), times.end());
        std::printf("%-20s %14.0f %14.0f %22lld %8d\n", variant.name, median(times), worst, (long long)leftOut, missing);
        std::fflush(stdout);
    }
    return 0;
}
