// A real publisher whose pictures change size or pixel format mid-stream, as mobile encoders
// do when their bandwidth changes, seen at the line's NDI source.

#include "bytedifference.h"
#include "ffmpegpublisher.h"
#include "freeport.h"
#include "joinedstream.h"
#include "recordingndiruntime.h"
#include "relayfixture.h"
#include "signalrecorder.h"
#include "streammanager.h"
#include "testbinder.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kStreamTimeoutMs = 30000;
// Long enough that pictures of the first part are still sent once stream discovery is done.
constexpr double kFirstPartSeconds = 4.0;
constexpr double kSecondPartSeconds = 3.0;
// Pictures of the second part to see before judging whether the connection held.
constexpr int kSecondPartPictures = 10;

// One part of the stream: a still pattern, so that every picture of it equals its first.
PublishOptions part(const QString& pattern, QSize size, const QString& pixelFormat, double seconds)
{
    PublishOptions options;
    options.streamName = "change";
    options.pattern = pattern;
    options.size = size;
    options.pixelFormat = pixelFormat;
    options.frameRate = "25";
    options.seconds = seconds;
    options.lossless = true;
    options.colourTag = "bt709"; // as the receivers decode it: no colour conversion
    return options;
}

// What a receiver should read of a part's pictures, in the order of the planes sent: Y, V, U
// for YV12 (the reference is Y, U, V), UYVY as it is.
QByteArray expectedPicture(const PublishOptions& options, bool uyvy)
{
    if (uyvy)
        return FfmpegPublisher::referencePicture(options, "uyvy422");
    const QByteArray reference = FfmpegPublisher::referencePicture(options, "yuv420p");
    const int luma = options.size.width() * options.size.height();
    const int chroma = luma / 4;
    return reference.left(luma) + reference.mid(luma + chroma, chroma) + reference.mid(luma, chroma);
}

// Which part each picture sent reads as, by its size and bytes; -1 for none. Equal pictures in a
// row share their bytes, so each run of them is compared once.
QList<int> partsSent(const RecordingNdiRuntime& recorder, const QList<PublishOptions>& parts,
                     const QList<QByteArray>& expected, double tolerance)
{
    QList<int> sent;
    QByteArray lastVisible;
    int lastPart = -1;
    for (const RecordingNdiRuntime::Picture& picture : recorder.pictures()) {
        if (!picture.visible.isSharedWith(lastVisible)) {
            lastVisible = picture.visible;
            lastPart = -1;
            for (int p = 0; p < parts.size(); ++p) {
                if (QSize(picture.xres, picture.yres) == parts[p].size
                    && meanAbsoluteDifference(picture.visible, expected[p]) <= tolerance)
                    lastPart = p;
            }
        }
        sent << lastPart;
    }
    return sent;
}
} // namespace

class TestPictureChange : public QObject
{
    Q_OBJECT

private slots:
    void followsPicturesThatChangeMidStream_data()
    {
        QTest::addColumn<QSize>("firstSize");
        QTest::addColumn<QSize>("secondSize");
        QTest::addColumn<QString>("secondFormat");
        QTest::addColumn<bool>("forceUyvy");
        QTest::addColumn<double>("tolerance");
        // 424 wide: rows the decoder pads, unlike 320.
        QTest::newRow("larger") << QSize(320, 180) << QSize(424, 240) << "yuv420p" << false << 0.0;
        QTest::newRow("smaller") << QSize(424, 240) << QSize(320, 180) << "yuv420p" << false << 0.0;
        QTest::newRow("4:2:0 to 4:2:2") << QSize(320, 180) << QSize(320, 180) << "yuv422p" << false << 1.5;
        QTest::newRow("larger 4:2:2") << QSize(320, 180) << QSize(424, 240) << "yuv422p" << false << 1.5;
        QTest::newRow("larger, forced to UYVY") << QSize(320, 180) << QSize(424, 240) << "yuv420p" << true << 1.5;
    }

    // Both parts reach NDI on one connection, each picture declared with its own size, FourCC
    // and stride, and each one reading as its source: none is cut, sheared or mixed.
    void followsPicturesThatChangeMidStream()
    {
        QFETCH(QSize, firstSize);
        QFETCH(QSize, secondSize);
        QFETCH(QString, secondFormat);
        QFETCH(bool, forceUyvy);
        QFETCH(double, tolerance);
        const QList<PublishOptions> parts{part("smptehdbars", firstSize, "yuv420p", kFirstPartSeconds),
                                          part("smptebars", secondSize, secondFormat, kSecondPartSeconds)};
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString stream = joinedStream(parts, folder.path());
        QVERIFY(!stream.isEmpty());
        const QList<QByteArray> expected{expectedPicture(parts[0], forceUyvy), expectedPicture(parts[1], forceUyvy)};

        RecordingNdiRuntime recorder;
        StreamSettings settings;
        settings.forceUyvy = forceUyvy;
        TestBinder binder({"change"}, settings);
        binder.createOutputs("P");
        StreamManager manager(&binder);
        SignalRecorder stopped(&manager, &StreamManager::stopHandle);
        RelayFixture relay(manager);
        const quint16 port = freeLoopbackPort();
        manager.startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);
        PublishOptions publish;
        publish.streamName = "change";
        publish.inputFile = stream;
        FfmpegPublisher publisher(publish);
        publisher.start(relay.publicPort());

        // The connection holds across the change, and the line reports the new size.
        const auto secondPartSent = [&] { return partsSent(recorder, parts, expected, tolerance).count(1); };
        QTRY_VERIFY_WITH_TIMEOUT(secondPartSent() >= kSecondPartPictures || stopped.count() > 0, kStreamTimeoutMs);
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(relay.acceptedConnections(), 1);
        QVERIFY(binder.output(0).isActive());
        QCOMPARE(binder.boundKeys(), QStringList{"change"});
        QCOMPARE(manager.video().width(), secondSize.width());
        QCOMPARE(manager.video().height(), secondSize.height());

        QVERIFY(publisher.waitForFinished(kStreamTimeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, kStreamTimeoutMs);
        const uint32_t fourCC = forceUyvy ? NDIlib_FourCC_video_type_UYVY : NDIlib_FourCC_video_type_YV12;
        const int bytesPerPixel = forceUyvy ? 2 : 1;
        const std::vector<RecordingNdiRuntime::Picture> pictures = recorder.pictures();
        const QList<int> sent = partsSent(recorder, parts, expected, tolerance);
        QCOMPARE(sent.size(), int(pictures.size()));
        for (int i = 0; i < sent.size(); ++i) {
            const RecordingNdiRuntime::Picture& picture = pictures[size_t(i)];
            QCOMPARE(picture.fourCC, fourCC);
            QVERIFY2(picture.lineStride >= picture.xres * bytesPerPixel && sent[i] >= 0,
                     qPrintable(QString("picture %1: %2x%3, stride %4, reads as no part")
                                    .arg(i).arg(picture.xres).arg(picture.yres).arg(picture.lineStride)));
            // One change, in the order published.
            QVERIFY(i == 0 || sent[i] >= sent[i - 1]);
        }
        QVERIFY2(sent.count(0) > 0 && sent.count(1) >= kSecondPartPictures,
                 qPrintable(QString("%1 pictures of the first part, %2 of the second").arg(sent.count(0)).arg(sent.count(1))));
    }
};

QTEST_GUILESS_MAIN(TestPictureChange)
#include "tst_picturechange.moc"
