// Faults around real publishers: a publisher killed while its line records, one that stalls
// with its connection open, and the listener stopped under four streams.

#include "childnamed.h"
#include "ffmpegpublisher.h"
#include "freeport.h"
#include "logcapture.h"
#include "ndipictures.h"
#include "processcounts.h"
#include "recordprobe.h"
#include "server.h"
#include "testlines.h"
#include "unsharedtext.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
constexpr int kBindTimeoutMs = 20000;
// Five slow statistics ticks of three seconds, and the ticks' own slack.
constexpr int kWatchdogMs = 30000;
}

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void killedPublisherLeavesPlayableRecording();
    void stalledPublisherIsCutAndLineServesNext();
    void stopUnderFourStreamsEndsEveryThread();

private:
    // Connected, and its pictures reach the line's NDI source.
    void waitUntilStreaming(Server& server, TestLines& lines, int index);

    quint16 m_port = 0;
    int m_instance = -1;
};

void TestFaults::init()
{
    m_port = freeLoopbackPort();
    m_instance = freeInstanceIndex();
    QVERIFY(m_instance >= 0);
}

void TestFaults::waitUntilStreaming(Server& server, TestLines& lines, int index)
{
    QTRY_COMPARE_WITH_TIMEOUT(lines[index].state(), LineState::Connected, kBindTimeoutMs);
    const NdiOutput* output = server.ndiSender(index);
    const uint64_t before = picturesSent(output);
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(output) >= before + kSmallStreamFps, kBindTimeoutMs);
}

// The process dies without a word: its line is free again soon, and the file it was
// recording plays to its end.
void TestFaults::killedPublisherLeavesPlayableRecording()
{
    QTemporaryDir folder;
    TestLines lines({"rec"});
    LineOptions recording = lines[0].options();
    recording.record = true;
    lines[0].setOptions(recording);
    auto server = startedServer(m_instance, "F", lines, m_port);
    // Asked on the manager's thread.
    server->setRecordFolderResolver([path = unshared(folder.path())](int) { return unshared(path); });
    FfmpegPublisher publisher(smallStream("rec"));
    publisher.start(m_port);
    waitUntilStreaming(*server, lines, 0);
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(server->ndiSender(0)) >= 2 * kSmallStreamFps, kBindTimeoutMs);

    publisher.kill();
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Wait, 15000);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString path = folder.filePath(files[0]);
    const ProbedFile recorded = RecordProbe::probe(path);
    QVERIFY(recorded.readable);
    QCOMPARE(recorded.types(), (QStringList{"video", "audio"}));
    QVERIFY(recorded.streams[0].packets > 0);
    QVERIFY(recorded.streams[1].packets > 0);
    QVERIFY(RecordProbe::decodesCleanly(path));
}

// Stopped, not gone: its connection stays open and nothing comes through it.
void TestFaults::stalledPublisherIsCutAndLineServesNext()
{
    TestLines lines({"stall"});
    auto server = startedServer(m_instance, "F", lines, m_port);
    FfmpegPublisher stalled(smallStream("stall"));
    stalled.start(m_port);
    waitUntilStreaming(*server, lines, 0);

    LogCapture log;
    stalled.pause();
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Wait, kWatchdogMs);
    QCOMPARE(log.count("-- WATCH DOG ALLERT ---"), 1);
    QVERIFY(log.contains("-- EMERGENCY STOP"));
    QTRY_VERIFY(log.contains("*** RE-USE port *** for new StreamManager:"));

    FfmpegPublisher next(smallStream("stall"));
    next.start(m_port);
    waitUntilStreaming(*server, lines, 0);
    // The stalled one's connection was dropped: woken up, it has nowhere to send.
    stalled.resume();
    QVERIFY(stalled.waitForFinished(20000));
    QVERIFY(stalled.exitCode() != 0);
    QVERIFY(next.isRunning());
}

void TestFaults::stopUnderFourStreamsEndsEveryThread()
{
    TestLines lines({"s1", "s2", "s3", "s4"});
    auto server = std::make_unique<Server>(m_instance, "F", "$INSTANCE-$LINE", lines.list());
    const int baseline = ProcessCounts::now().threads;
    QVERIFY(server->start(QHostAddress::LocalHost, m_port));
    std::vector<std::unique_ptr<FfmpegPublisher>> publishers;
    for (int i = 0; i < 4; ++i) {
        publishers.push_back(std::make_unique<FfmpegPublisher>(smallStream(QString("s%1").arg(i + 1))));
        publishers.back()->start(m_port);
    }
    for (int i = 0; i < 4; ++i) {
        waitUntilStreaming(*server, lines, i);
        if (QTest::currentTestFailed())
            return;
    }
    // The managers and relays; each manager's handler and pacing threads end before it does.
    QList<QPointer<QThread>> threads;
    for (QThread* thread : server->findChildren<QThread*>())
        threads.append(thread);
    QVERIFY(threads.size() >= 8 + 4);
    QVERIFY(ProcessCounts::now().threads > baseline + threads.size());

    server->stop();
    const auto allEnded = [&threads] {
        return std::all_of(threads.begin(), threads.end(), [](const QPointer<QThread>& t) { return !t || t->isFinished(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allEnded(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ProcessCounts::now().threads, baseline, 5000);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(lines[i].state(), LineState::NotActive);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
