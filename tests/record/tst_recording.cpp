/*
 * Runs end-to-end recording tests. Each RecordingRig wires a TestBinder, a StreamManager listening
 * on a free loopback port, and a relay, and an ffmpeg publisher streams test media into them.
 * After the manager tears down, RecordProbe checks the recording against the manager's own packet
 * count, its finished head, its duration and a clean decode. Other cases kill the publisher
 * mid-stream, reuse a name so that the second connection must record beside the first, and point
 * the recorder at folders where no file can be made; there streaming must go on and the failure
 * must appear on standard error.
 */
#include "bindingsettings.h"
#include "ffmpegpublisher.h"
#include "freeport.h"
#include "logcapture.h"
#include "ndipictures.h"
#include "recordprobe.h"
#include "relayfixture.h"
#include "scratchfolder.h"
#include "signalrecorder.h"
#include "stderrcapture.h"
#include "streamdumper.h"
#include "streammanager.h"
#include "testbinder.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kStreamTimeoutMs = 30000;
constexpr int kTeardownMs = 10000;

// One line that records, fed by a real publisher through a relay into its stream manager.
struct RecordingRig
{
    // Members are built in declaration order, so the manager gets a built binder and the relay a
    // built manager; stopped counts stopHandle emissions from the start.
    explicit RecordingRig(const StreamSettings& settings, bool ndi = false)
        : binder({"rec"}, settings), manager(&binder), relay(manager), stopped(&manager, &StreamManager::stopHandle)
    {
        // Outputs are only needed where a test counts the pictures sent onward.
        if (ndi)
            binder.createOutputs("R");
        const quint16 port = freeLoopbackPort();
        manager.startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);
    }
    ~RecordingRig()
    {
        // Stopping and joining here means a rig's manager has fully ended once the rig goes out of
        // scope.
        manager.requestStop();
        manager.join();
    }

    TestBinder binder;
    StreamManager manager;
    RelayFixture relay;
    SignalRecorder stopped;
};

// A line recording to `path`, as the binding hands it to a manager.
StreamSettings recordingTo(const QString& path)
{
    StreamSettings settings;
    settings.recordPath = path;
    settings.makeRecorder = [] { return std::make_unique<StreamDumper>(); };
    return settings;
}

PublishOptions publishing(double seconds)
{
    PublishOptions options;
    options.streamName = "rec";
    options.seconds = seconds;
    return options;
}

// Publishes to the end and waits until the manager has torn the connection down.
bool publishToEnd(RecordingRig& rig, double seconds)
{
    FfmpegPublisher publisher(publishing(seconds));
    publisher.start(rig.relay.publicPort());
    if (!publisher.waitForFinished(kStreamTimeoutMs) || publisher.exitCode() != 0)
        return false;
    QDeadlineTimer deadline(kTeardownMs);
    // Teardown follows the publisher's exit asynchronously, so the stop signal is polled until it
    // fires or kTeardownMs passes.
    while (rig.stopped.count() == 0 && !deadline.hasExpired())
        QTest::qWait(20);
    // Only a single stopHandle counts as a normal end.
    return rig.stopped.count() == 1;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which the same-second test rejects with isEmpty().
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
}

class TestRecording : public QObject
{
    Q_OBJECT

private slots:
    void recordsWhatTheManagerReads_data()
    {
        QTest::addColumn<bool>("record");
        QTest::newRow("record on") << true;
        QTest::newRow("record off") << false;
    }

    void recordsWhatTheManagerReads()
    {
        QFETCH(bool, record);
        constexpr double kSeconds = 5;
        QTemporaryDir dir;
        LineOptions line;
        line.record = record;
        LogCapture log;
        RecordingRig rig(bindingSettings(1, line, GlobalProcessing{}, dir.path(), QDateTime::currentDateTime()));
        QVERIFY(publishToEnd(rig, kSeconds));
        QVERIFY(rig.manager.packetsRead() > 0);

        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // With recording off, no file is made and the recorder's setup never logs its marker.
        QCOMPARE(files.size(), record ? 1 : 0);
        QCOMPARE(log.contains("ALLOC OUTPUT CONTEXT:"), record);
        if (!record)
            return;
        QVERIFY2(QRegularExpression("^Line_1_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.flv$").match(files[0]).hasMatch(),
                 qPrintable(files[0]));
        const QString path = dir.filePath(files[0]);
        const ProbedFile recorded = RecordProbe::probe(path);
        QVERIFY(recorded.readable);
        QCOMPARE(recorded.types(), (QStringList{"video", "audio"}));
        QCOMPARE(recorded.streams[0].codec, QString("h264"));
        QCOMPARE(recorded.streams[1].codec, QString("aac"));
        // Every packet the manager read must be in the file, with none dropped or added.
        QCOMPARE(int64_t(recorded.packets()), rig.manager.packetsRead());
        // A 5 second publish may differ by at most 0.2 s: 4.85 passes and 5.3 fails.
        QVERIFY2(std::abs(recorded.duration - kSeconds) <= 0.2, qPrintable(QString::number(recorded.duration)));
        QVERIFY(RecordProbe::isFinished(path));
        QVERIFY(RecordProbe::decodesCleanly(path));
        // The file is closed exactly once, and not again during teardown.
        QCOMPARE(log.count("REC CLOSE"), 1);
    }

    // The publisher's program dies mid-stream: the manager tears down and finishes the file.
    void killedPublisherLeavesFinishedFile()
    {
        QTemporaryDir dir;
        const StreamSettings settings = recordingTo(dir.filePath("Line_1_2024_03_05_14_07_09.flv"));
        RecordingRig rig(settings);
        FfmpegPublisher publisher(publishing(60));
        publisher.start(rig.relay.publicPort());
        // Waiting for more than 200 packets makes sure the kill lands mid-stream, with media
        // already written.
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.packetsRead() > 200, kStreamTimeoutMs);
        publisher.kill();
        QTRY_COMPARE_WITH_TIMEOUT(rig.stopped.count(), 1, kTeardownMs);

        const ProbedFile recorded = RecordProbe::probe(settings.recordPath);
        QCOMPARE(recorded.types(), (QStringList{"video", "audio"}));
        QCOMPARE(int64_t(recorded.packets()), rig.manager.packetsRead());
        QVERIFY(RecordProbe::isFinished(settings.recordPath));
        // The trailer still wrote a real duration although the stream ended abruptly.
        QVERIFY(RecordProbe::metaNumber(settings.recordPath, "duration") > 1.0);
        QVERIFY(RecordProbe::decodesCleanly(settings.recordPath));
    }

    // Both connections get the same name; the second is recorded beside the first.
    void secondConnectionInSameSecondKeepsFirstRecording()
    {
        QTemporaryDir dir;
        const StreamSettings settings = recordingTo(dir.filePath("Line_2_2024_03_01_14_05_09.flv"));
        const QString secondPath = dir.filePath("Line_2_2024_03_01_14_05_09_2.flv");
        QByteArray first;
        int64_t firstPackets = 0;
        {
            RecordingRig rig(settings);
            QVERIFY(publishToEnd(rig, 2));
            first = contents(settings.recordPath);
            firstPackets = rig.manager.packetsRead();
        }
        // The same settings give the same record path, so this claim must fall to the _2 name.
        RecordingRig rig(settings);
        QVERIFY(publishToEnd(rig, 2));

        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"Line_2_2024_03_01_14_05_09.flv", "Line_2_2024_03_01_14_05_09_2.flv"}));
        QVERIFY(!first.isEmpty());
        // The second connection left the first recording's bytes unchanged.
        QCOMPARE(contents(settings.recordPath), first);
        QCOMPARE(int64_t(RecordProbe::probe(settings.recordPath).packets()), firstPackets);
        QCOMPARE(int64_t(RecordProbe::probe(secondPath).packets()), rig.manager.packetsRead());
        QVERIFY(RecordProbe::isFinished(secondPath));
    }

    void failedRecordingKeepsStreamGoing_data() { ScratchFolder::addUnwritableRows(); }

    void failedRecordingKeepsStreamGoing()
    {
        QFETCH(QString, folder);
        ScratchFolder scratch;
        const StreamSettings settings = recordingTo(scratch.filePath(folder + "/Line_1_2024_03_05_14_07_09.flv"));
        StderrCapture errors;
        // NDI outputs are created so that pictures sent downstream show the stream still flowing.
        RecordingRig rig(settings, true);
        FfmpegPublisher publisher(publishing(5));
        publisher.start(rig.relay.publicPort());
        // More than 30 pictures sent, with the publisher still running and no stop, shows that the
        // failed recording did not end the stream.
        QTRY_VERIFY_WITH_TIMEOUT(picturesSent(&rig.binder.output(0)) > 30, kStreamTimeoutMs);
        QVERIFY(publisher.isRunning());
        QCOMPARE(rig.stopped.count(), 0);

        // The path is encoded as the file system sees it, and the message ends in a newline.
        const QByteArray expected = "Could not open output file '" + QFile::encodeName(settings.recordPath) + "'\n";
        QVERIFY2(errors.text().contains(expected), errors.text().constData());
        // Only "plain" remains, so nothing was created under either folder.
        QCOMPARE(scratch.entries(), QStringList{"plain"});
    }
};

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
