#include "ffmpegpublisher.h"
#include "freeport.h"
#include "latencyrecorder.h"
#include "median.h"
#include "ndistandin.h"
#include "relayfixture.h"
#include "streammanager.h"
#include "testbinder.h"

#include <QtTest>
#include <algorithm>
#include <chrono>

namespace {

// The NDI source of line 1, as the runtime saw it.
ndistandin::SenderStats line1(TestBinder& binder)
{
    return ndistandin::stats(binder.output(0).sender()).value_or(ndistandin::SenderStats{});
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // A real publisher reaches the line's NDI source at its own rate, pictures and sound.
    void publisherReachesNdi()
    {
        StreamSettings settings;
        settings.startDelay = 100;
        TestBinder binder({"e2e"}, settings);
        binder.createOutputs("E");
        StreamManager manager(&binder);
        LatencyRecorder latency;
        manager.setLatencyProbe(&latency);
        RelayFixture relay(manager);
        const quint16 port = freeLoopbackPort();
        manager.startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);

        PublishOptions options;
        options.streamName = "e2e";
        options.size = {1280, 720};
        options.frameRate = "30";
        options.seconds = 10;
        FfmpegPublisher publisher(options);
        publisher.start(relay.publicPort());

        QTRY_VERIFY_WITH_TIMEOUT(line1(binder).video_frames > 0 && line1(binder).audio_channels > 0, 20000);
        // How the stream is declared, while it is on.
        const ndistandin::SenderStats streaming = line1(binder);
        QVERIFY(publisher.waitForFinished(30000));
        const auto publisherEnd = std::chrono::steady_clock::now();
        // Back to the colour bars once the publisher has gone; none before.
        QTRY_VERIFY_WITH_TIMEOUT(line1(binder).idle_frames == 1, 10000);
        QVERIFY(!binder.output(0).isActive());
        const ndistandin::SenderStats sent = line1(binder);

        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&streaming.fourcc), 4), QByteArray("YV12"));
        QCOMPARE(streaming.xres, 1280);
        QCOMPARE(streaming.yres, 720);
        QCOMPARE(streaming.frame_rate_n, 30);
        QCOMPARE(streaming.frame_rate_d, 1);
        QCOMPARE(streaming.audio_sample_rate, 48000);
        QCOMPARE(streaming.audio_channels, 2);

        // From the first picture sent to the publisher's end, the source plays at the
        // stream's own rate: as many pictures and as much sound as that time holds.
        const auto firstSend = sent.video_send_times.front();
        const double window = std::chrono::duration<double>(publisherEnd - firstSend).count();
        const auto inWindow = [&](const std::deque<ndistandin::SenderStats::TimePoint>& times) {
            return double(std::count_if(times.begin(), times.end(), [&](auto t) { return t <= publisherEnd; }));
        };
        const double pictureSeconds = inWindow(sent.video_send_times) / 30.0;
        const double audioSeconds = inWindow(sent.audio_send_times) * 1024 / 48000.0;
        qInfo() << "window" << window << "s, pictures" << pictureSeconds << "s, audio" << audioSeconds << "s, in all"
                << sent.video_frames << "pictures" << sent.audio_samples << "samples";
        QVERIFY(window > options.seconds * 0.7);

        // The media that stream discovery holds back at the start is not played out as delay:
        // pictures leave about a start delay plus decoding after their packets came in.
        const std::vector<double> delays = latency.latencies(firstSend, publisherEnd);
        QVERIFY(!delays.empty());
        const double middle = median(delays);
        qInfo() << "read to NDI, median" << middle << "ms";
        QVERIFY2(middle < 500, qPrintable(QString::number(middle)));
        QVERIFY2(std::abs(pictureSeconds - window) <= 0.05 * window, "pictures");
        QVERIFY2(std::abs(audioSeconds - window) <= 0.05 * window, "audio");
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
