// The listener with real publishers: several at once, one key on two lines, the watchdog,
// and the NDI OFF action, all through real sockets, relays and stream managers.

#include "ffmpegpublisher.h"
#include "freeport.h"
#include "logcapture.h"
#include "median.h"
#include "ndipictures.h"
#include "ndistandin.h"
#include "server.h"
#include "streammanager.h"
#include "testlines.h"

#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
// Upper bound for a publisher to reach the listener and its line to become Connected, and for the
// first batch of pictures to go out.
constexpr int kBindTimeoutMs = 20000;

// Takes smallStream's options for the key and duration and overrides only the frame rate, given as
// text; for example "4" makes the slow stream of the watchdog test.
PublishOptions publishing(const QString& key, const QString& rate = "25", double seconds = 60)
{
    PublishOptions options = smallStream(key, seconds);
    options.frameRate = rate;
    return options;
}

// Pictures per second from the median interval of the latest sends: one late step of a busy
// machine does not move it, a sender off the stream rate does.
double sendRate(const NdiOutput* output, int frames)
{
    // With fewer than frames + 1 send times there are not enough intervals, so 0 comes back and
    // fails any rate bound.
    const auto stats = ndistandin::stats(output->sender());
    if (!stats || stats->video_send_times.size() < size_t(frames + 1))
        return 0;
    const auto& times = stats->video_send_times;
    std::vector<double> intervals;
    // Starts at size − frames so that times[i − 1] is the oldest of the last frames + 1
    // timestamps; frames 40 gives 40 intervals.
    for (size_t i = times.size() - size_t(frames); i < times.size(); ++i)
        intervals.push_back(std::chrono::duration<double>(times[i] - times[i - 1]).count());
    // For example, a median interval of 0.04 s gives 25 pictures per second.
    return 1.0 / median(intervals);
}

// Scans the server's child objects and returns the first manager bound to the key, or nullptr,
// which callers must check.
StreamManager* managerOf(Server& server, const QString& key)
{
    for (StreamManager* manager : server.findChildren<StreamManager*>()) {
        if (manager->streamKey() == key)
            return manager;
    }
    return nullptr;
}
}

class TestServerStreams : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void fourPublishersAtOnce();
    void oneKeyOnTwoLines();
    void watchdogCutsStalledStream();
    void ndiOffHoldsOutput();
    void resetAndDisconnectActions();

private:
    // Both are set afresh by init() before every test function; the instance index also fixes the
    // ports the server's managers use.
    quint16 m_port = 0;
    // Stays -1 until init() finds a free instance; init() fails the test if none is found.
    int m_instance = -1;
};

void TestServerStreams::init()
{
    m_port = freeLoopbackPort();
    m_instance = freeInstanceIndex();
    QVERIFY(m_instance >= 0);
}

void TestServerStreams::fourPublishersAtOnce()
{
    TestLines lines({"k1", "k2", "k3", "k4"});
    auto server = startedServer(m_instance, "T", lines, m_port);
    // Two free managers per line are expected before anything connects: 8 for four lines here, 4
    // for two lines in oneKeyOnTwoLines.
    QTRY_COMPARE(server->freeManagerCount(), 8);
    std::vector<std::unique_ptr<FfmpegPublisher>> publishers;
    for (int i = 0; i < 4; ++i) {
        // The last one leaves early.
        publishers.push_back(std::make_unique<FfmpegPublisher>(publishing(QString("k%1").arg(i + 1), "25", i == 3 ? 8 : 60)));
        publishers.back()->start(m_port);
    }
    for (int i = 0; i < 4; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(lines[i].state(), LineState::Connected, kBindTimeoutMs);
    for (int i = 0; i < 4; ++i) {
        const NdiOutput* output = server->ndiSender(i);
        // At least 60 pictures must have gone out before the rate check, because sendRate needs 41
        // send times for its 40 intervals.
        QTRY_VERIFY_WITH_TIMEOUT(picturesSent(output) >= 60, kBindTimeoutMs);
        const double rate = sendRate(output, 40);
        // The median rate must lie within 10% of the published 25 fps, from 22.5 to 27.5.
        QVERIFY2(rate > 22.5 && rate < 27.5, qPrintable(QString("line %1: %2 fps").arg(i + 1).arg(rate)));
    }
    const QJsonObject record = lines[0].statusRecord();
    QCOMPARE(record["state"].toString(), QString("CONNECTED"));
    QCOMPARE(record["stream_key"].toString(), QString("k1"));
    // The record must describe the publisher's stream: software decoding, 320x180 pictures and a
    // source rate of 25.
    QCOMPARE(record["decoder_type"].toString(), QString("SW"));
    QCOMPARE(record["frame_width"].toInt(), 320);
    QCOMPARE(record["frame_height"].toInt(), 180);
    QCOMPARE(record["source_fps"].toInt(), 25);
    // The decode rate is polled for up to 10 s instead of being read once, and it must reach 20 of
    // the 25 fps.
    QTRY_VERIFY_WITH_TIMEOUT(lines[0].statusRecord()["decode_fps"].toInt() >= 20, 10000);
    QVERIFY(lines[0].statusRecord()["bitrate"].toInt() > 0);

    // The leaver's line waits again, a new manager takes its port, and its key is served anew.
    LogCapture log;
    QVERIFY(publishers[3]->waitForFinished(30000));
    QTRY_COMPARE_WITH_TIMEOUT(lines[3].state(), LineState::Wait, 10000);
    QTRY_VERIFY(log.contains("*** RE-USE port *** for new StreamManager:"));
    const QString reuse = log.lines().filter("*** RE-USE port ***").first();
    const QString port = QRegularExpression("(\\d+)$").match(reuse.trimmed()).captured(1);
    QTRY_VERIFY(log.contains("rtmp://127.0.0.1:" + port));
    // For instance 1 this is 60100 + 100 + 8 = 60208.
    QCOMPARE(server->lastManagerPort(), 60100 + 100 * m_instance + 8);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines[i].state(), LineState::Connected);

    const uint64_t before = picturesSent(server->ndiSender(3));
    FfmpegPublisher again(publishing("k4"));
    again.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[3].state(), LineState::Connected, kBindTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(server->ndiSender(3)) >= before + 25, kBindTimeoutMs);
    // Streams cut by the stop end afterwards; their lines stay NOTACTIVE.
    server->stop();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(lines[i].state(), LineState::NotActive);
    // Once the managers are gone, the lines must still be NotActive and unbound, and no free
    // managers may remain.
    QTRY_VERIFY_WITH_TIMEOUT(server->findChildren<StreamManager*>().isEmpty(), 15000);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(lines[i].state(), LineState::NotActive);
        QVERIFY(!lines[i].hasStreamManager());
    }
    QCOMPARE(server->freeManagerCount(), 0);
}

void TestServerStreams::oneKeyOnTwoLines()
{
    TestLines lines({"same", "same"});
    auto server = startedServer(m_instance, "T", lines, m_port);
    QTRY_COMPARE(server->freeManagerCount(), 4);
    FfmpegPublisher first(publishing("same")), second(publishing("same")), third(publishing("same"));
    first.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
    // While the first line with the key is connected, the second line with the same key still
    // waits for its own publisher.
    QCOMPARE(lines[1].state(), LineState::Wait);
    second.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[1].state(), LineState::Connected, kBindTimeoutMs);
    // Two of the four free managers are now bound, one to each line.
    QTRY_COMPARE(server->freeManagerCount(), 2);

    LogCapture log;
    // With both lines of the key busy, the third publisher is refused: it exits with a nonzero
    // code and the log shows the bad-key message.
    third.start(m_port);
    QVERIFY(third.waitForFinished(30000));
    QVERIFY(third.exitCode() != 0);
    QVERIFY(log.contains("BAD STREAM KEY, CLOSE CONNECTION"));
    // Its manager listens again.
    QTRY_COMPARE(server->freeManagerCount(), 2);
    QVERIFY(first.isRunning());
    QVERIFY(second.isRunning());
}

// 4 pictures a second is a stalled stream; 5 is not.
void TestServerStreams::watchdogCutsStalledStream()
{
    TestLines lines({"steady", "slow"});
    auto server = startedServer(m_instance, "T", lines, m_port);
    QTRY_COMPARE(server->freeManagerCount(), 4);
    // The steady stream runs at 5 fps, just at the limit that passes; the slow stream runs at 4
    // fps, just below it.
    FfmpegPublisher steady(publishing("steady", "5")), slow(publishing("slow", "4"));
    steady.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
    // Capture starts after the steady line connected, so the single alert counted below must be
    // the slow line's.
    LogCapture log;
    slow.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[1].state(), LineState::Connected, kBindTimeoutMs);

    // Five slow ticks of three seconds; the first tick or two still count what stream
    // discovery let through at once.
    QTRY_COMPARE_WITH_TIMEOUT(lines[1].state(), LineState::Wait, 45000);
    QCOMPARE(log.count("-- WATCH DOG ALLERT ---"), 1);
    QVERIFY(log.contains("-- EMERGENCY STOP"));
    QCOMPARE(lines[0].state(), LineState::Connected);
    // A 3 s tick of a 5 fps stream counts about 15 pictures, one or two either way as the
    // timer's tick falls between them.
    const int steadyFps = lines[0].statusRecord()["decode_fps"].toInt();
    // 13 to 17 pictures in 3 s is about 4.3 to 5.7 fps, hence the range 4 to 6.
    QVERIFY2(steadyFps >= 4 && steadyFps <= 6, qPrintable(QString::number(steadyFps)));
    // The cut manager is replaced like any other that ends.
    QTRY_VERIFY(log.contains("*** RE-USE port *** for new StreamManager:"));
    // The publisher cut by the watchdog must end by itself within 20 s.
    QVERIFY(slow.waitForFinished(20000));

    FfmpegPublisher next(publishing("slow"));
    next.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[1].state(), LineState::Connected, kBindTimeoutMs);
    QCOMPARE(lines[0].state(), LineState::Connected);
}

void TestServerStreams::ndiOffHoldsOutput()
{
    TestLines lines({"k"});
    auto server = startedServer(m_instance, "T", lines, m_port);
    FfmpegPublisher publisher(publishing("k"));
    publisher.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
    const NdiOutput* output = server->ndiSender(0);
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(output) >= 10, kBindTimeoutMs);
    // The manager is needed to show that decoding goes on while the output is held.
    StreamManager* manager = managerOf(*server, "k");
    QVERIFY(manager);

    lines[0].setNdiOff(true);
    QVERIFY(lines[0].isNdiOff());
    // At most the picture being submitted right now still goes out.
    const uint64_t atOff = picturesSent(output) + 1;
    const int64_t decoded = manager->decodedFrames();
    // 50 more decoded pictures, two seconds at 25 fps, prove the stream still runs while no more
    // than atOff pictures have gone out.
    QTRY_VERIFY_WITH_TIMEOUT(manager->decodedFrames() >= decoded + 50, 10000);
    QVERIFY(picturesSent(output) <= atOff);

    lines[0].setNdiOff(false);
    QVERIFY(!lines[0].isNdiOff());
    // After the switch back, 25 more pictures must go out within 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(output) >= atOff + 25, 10000);
}

void TestServerStreams::resetAndDisconnectActions()
{
    TestLines lines({"k"});
    auto server = startedServer(m_instance, "T", lines, m_port);
    FfmpegPublisher publisher(publishing("k"));
    publisher.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(server->ndiSender(0)) >= 10, kBindTimeoutMs);

    LogCapture log;
    // A buffer reset only logs and keeps the publisher: the line stays Connected.
    lines[0].resetBuffer();
    QTRY_VERIFY(log.contains("-- RESET BUFFERS"));
    QCOMPARE(lines[0].state(), LineState::Connected);

    // Disconnecting drops the publisher: the line waits, the publisher ends, its manager is
    // replaced, and the line no longer holds one.
    lines[0].disconnectPublisher();
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Wait, 10000);
    QVERIFY(publisher.waitForFinished(20000));
    QVERIFY(log.contains("*** RE-USE port *** for new StreamManager:"));
    QVERIFY(!lines[0].hasStreamManager());
}

QTEST_MAIN(TestServerStreams)
#include "tst_serverstreams.moc"
