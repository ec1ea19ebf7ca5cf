/*
 * Drives a StreamManager end to end against a real ffmpeg publisher and checks what it leaves in
 * its pools, signals, log and key binder. Most tests build a Rig, a TestBinder key table, a
 * StreamManager bound through it and a RelayFixture whose public port the publisher connects to,
 * then poll with QTRY until pictures reach the video pool. Rig::start is kept apart from
 * construction so SignalRecorders can attach before startListening, and the destructor stops and
 * joins the manager. The two stop-while-waiting tests build the manager directly, so they control
 * exactly when it starts and stops.
 */
#include "bytedifference.h"
#include "ffmpegpublisher.h"
#include "freeport.h"
#include "logcapture.h"
#include "picturelayout.h"
#include "relayfixture.h"
#include "signalrecorder.h"
#include "streammanager.h"
#include "testbinder.h"

#include <QTcpServer>
#include <QtTest>

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace {
// Upper bound for waits that need a publisher to connect and send decoded frames.
constexpr int kStreamTimeoutMs = 20000;

// One stream manager behind a relay on a public loopback port, bound through a key table.
struct Rig
{
    // The initialisers run in the members' declared order, binder, manager, relay, which is also
    // the order each needs the one before it.
    explicit Rig(QStringList keys, StreamSettings settings = {})
        : binder(std::move(keys), std::move(settings)), manager(&binder), relay(manager)
    {
    }
    // Separate from construction, so that a test can connect to the manager first.
    void start()
    {
        // The manager listens on this port; publishers reach it only through relay.publicPort().
        const quint16 port = freeLoopbackPort();
        manager.startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);
    }
    ~Rig()
    {
        // Runs before any member is destroyed, so the manager's work has ended before the relay
        // and binder it uses go away.
        manager.requestStop();
        manager.join();
    }

    // Keep this declaration order: the manager holds a pointer to the binder and the relay is
    // built from the manager, so moving a member up would hand over an unconstructed object.
    TestBinder binder;
    StreamManager manager;
    RelayFixture relay;
};

// The first picture in the video pool, as stored (rows of its line stride), and its geometry.
QByteArray firstPicture(StreamManager& manager, PictureGeometry* geometry)
{
    // A due time of the largest int64 makes popDue take the front entry whatever its stamp; on an
    // empty pool the result is an empty array and geometry is left as it was.
    FrameEntry entry;
    if (!manager.videoPool().popDue(entry, std::numeric_limits<int64_t>::max()))
        return {};
    // The bytes are copied out before the entry goes back to the pool.
    QByteArray bytes(reinterpret_cast<const char*>(entry.data.get()), entry.size);
    *geometry = entry.picture;
    manager.videoPool().release(entry);
    return bytes;
}

// Copies `rows` rows of `width` bytes out of a plane stored with `stride`.
QByteArray unpad(const QByteArray& data, int offset, int stride, int width, int rows)
{
    // Example: stride 1024, width 960, 540 rows gives 540 rows of 960 bytes, dropping 64 padding
    // bytes after each.
    QByteArray out;
    for (int r = 0; r < rows; ++r)
        out.append(data.mid(offset + r * stride, width));
    return out;
}

// Hardware device types that FFmpeg knows, split by whether the h264 decoder can use them.
QList<AVHWDeviceType> deviceTypes(bool usableByH264)
{
    // A type counts as usable when any of h264's hardware configs takes a device context of that
    // type.
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    QList<AVHWDeviceType> types;
    for (auto type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); type != AV_HWDEVICE_TYPE_NONE;
         type = av_hwdevice_iterate_types(type)) {
        bool usable = false;
        // The loop ends when avcodec_get_hw_config returns null past the decoder's last config.
        for (int i = 0; const AVCodecHWConfig* config = avcodec_get_hw_config(h264, i); ++i)
            usable |= (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == type;
        if (usable == usableByH264)
            types << type;
    }
    return types;
}
}

class TestStreamManager : public QObject
{
    Q_OBJECT

private slots:
    void admitsKeyWithQuerySuffix()
    {
        // The key table holds only the bare key; the publisher below adds a query suffix that must
        // not stop it from binding.
        Rig rig({"streamkey1"});
        SignalRecorder ready(&rig.manager, &StreamManager::readyForConnect);
        rig.start();
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() > 0, 5000);
        FfmpegPublisher publisher({"streamkey1?token=x"});
        publisher.start(rig.relay.publicPort());

        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.videoPool().count() > 0, kStreamTimeoutMs);
        // Binding uses the key with everything from the question mark on dropped.
        QCOMPARE(rig.binder.boundKeys(), QStringList{"streamkey1"});
        QCOMPARE(rig.manager.streamKey(), QString("streamkey1"));
        QVERIFY(rig.binder.output(0).isActive());
        QVERIFY(rig.manager.relayedBytes() > 3073);
        QVERIFY(rig.manager.audioPool().count() > 0);
    }

    void refusesKeyAndListensAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        // The manager's own refusal text, expected for each name it rejects itself.
        const QString ours = "BAD STREAM KEY, CLOSE CONNECTION";
        QTest::newRow("other letter case") << "StreamKey1" << ours;
        QTest::newRow("starts with a question mark") << "?streamkey1" << ours;
        QTest::newRow("unknown key") << "streamkey2" << ours;
        // FFmpeg's listener already refuses a name this long while it reads the publish command.
        QTest::newRow("longer than 255 bytes") << QString(300, 'k') << "ERR (Could not open input file)";
    }

    void refusesKeyAndListensAgain()
    {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        Rig rig({"streamkey1"});
        SignalRecorder ready(&rig.manager, &StreamManager::readyForConnect);
        SignalRecorder stopped(&rig.manager, &StreamManager::stopHandle);
        rig.start();
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() > 0, 5000);
        LogCapture log;

        FfmpegPublisher refused({name});
        refused.start(rig.relay.publicPort());
        QVERIFY(refused.waitForFinished(kStreamTimeoutMs));
        QVERIFY(refused.exitCode() != 0);
        // A second readyForConnect shows the manager offered itself again after the refused
        // publisher left.
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, 5000);
        QCOMPARE(log.count(refusal), 1);
        QVERIFY(log.contains("rtmpserver disconnected"));
        QVERIFY(rig.binder.boundKeys().isEmpty());
        // A refusal never emits stopHandle, so the same manager goes on and admits the right key
        // below.
        QCOMPARE(stopped.count(), 0);

        FfmpegPublisher admitted({"streamkey1"});
        admitted.start(rig.relay.publicPort());
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.videoPool().count() > 0, kStreamTimeoutMs);
        QCOMPARE(rig.binder.boundKeys(), QStringList{"streamkey1"});
    }

    // Pictures reach the pool in the layout sent to NDI, with the source's pixel values.
    void storesPicturesInSendingLayout_data()
    {
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<bool>("forceUyvy");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<QString>("conversionLog");
        // Lossless 4:2:0 stays unconverted, so its stored pixels must equal the reference exactly;
        // converted rows allow a mean difference of 1.5.
        QTest::newRow("4:2:0 unchanged") << "yuv420p" << false << 0.0 << "WITHOUT color conversion.";
        QTest::newRow("4:2:2 to 4:2:0") << "yuv422p" << false << 1.5 << "WILL USE COLOR-CONVERSION FILTER. Init filter:";
        QTest::newRow("4:4:4 to 4:2:0") << "yuv444p" << false << 1.5 << "WILL USE COLOR-CONVERSION FILTER. Init filter:";
        QTest::newRow("4:2:0 forced to UYVY") << "yuv420p" << true << 1.5 << "WILL USE COLOR-CONVERSION FILTER TO UYVY. Init filter:";
    }

    void storesPicturesInSendingLayout()
    {
        QFETCH(QString, pixelFormat);
        QFETCH(bool, forceUyvy);
        QFETCH(double, tolerance);
        QFETCH(QString, conversionLog);
        StreamSettings settings;
        settings.forceUyvy = forceUyvy;
        Rig rig({"key"}, settings);
        PublishOptions options;
        options.streamName = "key";
        options.pixelFormat = pixelFormat;
        options.lossless = true;
        options.pattern = "smptehdbars";  // any picture the pacing leaves in the pool is the source
        options.colourTag = "bt709";       // as the receivers decode it: no colour conversion
        LogCapture log;
        rig.start();
        FfmpegPublisher publisher(options);
        publisher.start(rig.relay.publicPort());
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.videoPool().count() > 0 || !publisher.isRunning(), kStreamTimeoutMs);
        QVERIFY2(rig.manager.videoPool().count() > 0, publisher.errorOutput().constData());

        QVERIFY(log.contains(conversionLog));
        PictureGeometry geometry;
        const QByteArray stored = firstPicture(rig.manager, &geometry);
        const int w = options.size.width();
        const int h = options.size.height();
        const int stride = geometry.lineStride;
        // UYVY has one interleaved plane, stride times height; the 4:2:0 layout adds two quarter
        // planes of (stride/2)*(h/2), e.g. stride 640, h 360 gives 230400 and 345600 bytes.
        QCOMPARE(stored.size(), forceUyvy ? stride * h : stride * h * 3 / 2);
        QCOMPARE(geometry.width, w);
        QCOMPARE(geometry.height, h);

        if (forceUyvy) {
            QCOMPARE(uint32_t(rig.manager.video().fourCC()), NDIlib_FourCC_video_type_UYVY);
            QCOMPARE(geometry.layout, AV_PIX_FMT_UYVY422);
            const QByteArray reference = FfmpegPublisher::referencePicture(options, "uyvy422");
            // Each UYVY row holds two bytes per pixel.
            QVERIFY(meanAbsoluteDifference(unpad(stored, 0, stride, w * 2, h), reference) <= tolerance);
            return;
        }
        QCOMPARE(uint32_t(rig.manager.video().fourCC()), NDIlib_FourCC_video_type_YV12);
        QCOMPARE(geometry.layout, AV_PIX_FMT_YUV420P);
        // The reference is Y, U, V; the pool holds Y, V, U.
        const QByteArray reference = FfmpegPublisher::referencePicture(options, "yuv420p");
        // Chroma planes in the unpadded reference are half width and half height.
        const int chroma = (w / 2) * (h / 2);
        const QByteArray refY = reference.left(w * h);
        const QByteArray refU = reference.mid(w * h, chroma);
        const QByteArray refV = reference.mid(w * h + chroma, chroma);
        const QByteArray y = unpad(stored, 0, stride, w, h);
        // The V plane starts right after the luma rows, and U after V's (stride/2)*(h/2) bytes.
        const QByteArray v = unpad(stored, stride * h, stride / 2, w / 2, h / 2);
        const QByteArray u = unpad(stored, stride * h + (stride / 2) * (h / 2), stride / 2, w / 2, h / 2);
        QVERIFY2(meanAbsoluteDifference(y, refY) <= tolerance, "luma");
        QVERIFY2(meanAbsoluteDifference(v, refV) <= tolerance, "V plane");
        QVERIFY2(meanAbsoluteDifference(u, refU) <= tolerance, "U plane");
    }

    // Paced and declared at the stream's exact rate, as real publishers send it.
    void detectsFrameRate_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("manual");
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::newRow("29.97") << "30000/1001" << 0 << 30000 << 1001;
        QTest::newRow("59.94") << "60000/1001" << 0 << 60000 << 1001;
        QTest::newRow("23.976") << "24000/1001" << 0 << 24000 << 1001;
        QTest::newRow("24") << "24" << 0 << 24 << 1;
        QTest::newRow("25") << "25" << 0 << 25 << 1;
        QTest::newRow("50") << "50" << 0 << 50 << 1;
        // A manual inputFps overrides the detected rate: 29.97 is sent, 25/1 is expected.
        QTest::newRow("manual 25 over 29.97") << "30000/1001" << 25 << 25 << 1;
    }

    void detectsFrameRate()
    {
        QFETCH(QString, rate);
        QFETCH(int, manual);
        QFETCH(int, num);
        QFETCH(int, den);
        StreamSettings settings;
        settings.inputFps = manual;
        Rig rig({"key"}, settings);
        PublishOptions options;
        options.streamName = "key";
        options.frameRate = rate;
        rig.start();
        FfmpegPublisher publisher(options);
        publisher.start(rig.relay.publicPort());
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.video().isInitialised(), kStreamTimeoutMs);
        QCOMPARE(rig.manager.frameRateInUse().num, num);
        QCOMPARE(rig.manager.frameRateInUse().den, den);
        // The frame duration in ms follows from the rate in use: 30000/1001 gives 1000*1001/30000,
        // about 33.367 ms.
        QCOMPARE(rig.manager.video().frameDuration(), 1000.0 * den / num);
    }

    void runsVideoOnlyWithoutTellingTheUser()
    {
        Rig rig({"key"});
        SignalRecorder errors(&rig.manager, &StreamManager::errorMessage);
        PublishOptions options;
        options.streamName = "key";
        options.audio = false;
        options.seconds = 10;  // the listener looks for an audio stream for its first 5 s
        rig.start();
        FfmpegPublisher publisher(options);
        publisher.start(rig.relay.publicPort());
        // Counted, not the pool's fill: pacing keeps the pool short once it runs.
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.decodedFrames() > 5, kStreamTimeoutMs);
        // With no audio stream found the manager ignores sound, stores none and emits no
        // errorMessage.
        QVERIFY(rig.manager.ignoresAudio());
        QCOMPARE(rig.manager.audioPool().count(), 0);
        QCOMPARE(errors.count(), 0);
    }

    // Without a GPU every device type ends in software decoding with exactly one warning.
    void fallsBackToSoftwareDecoding_data()
    {
        QTest::addColumn<bool>("usableByH264");
        QTest::addColumn<QString>("warning");
        QTest::newRow("type the decoder lacks") << false << "Decoder h264 does not support device type";
        QTest::newRow("device that cannot be created") << true << "HW decoder init failed.\nWill use software decoder";
    }

    void fallsBackToSoftwareDecoding()
    {
        QFETCH(bool, usableByH264);
        QFETCH(QString, warning);
        AVHWDeviceType chosen = AV_HWDEVICE_TYPE_NONE;
        // For types h264 lacks, the first one is taken; for types it supports, only one whose
        // device cannot be created here forces the software fallback.
        for (AVHWDeviceType type : deviceTypes(usableByH264)) {
            AVBufferRef* device = nullptr;
            // The device is created only to test whether it can be, and is released at once.
            const bool creatable = av_hwdevice_ctx_create(&device, type, nullptr, nullptr, 0) >= 0;
            av_buffer_unref(&device);
            if (!usableByH264 || !creatable) {
                chosen = type;
                break;
            }
        }
        // Every device type on this machine failed the test for this row, so there is nothing to
        // exercise.
        if (chosen == AV_HWDEVICE_TYPE_NONE)
            QSKIP("no device type for this path on this machine");

        StreamSettings settings;
        settings.hwDeviceType = chosen;
        Rig rig({"key"}, settings);
        SignalRecorder errors(&rig.manager, &StreamManager::errorMessage);
        PublishOptions options;
        options.streamName = "key";
        rig.start();
        FfmpegPublisher publisher(options);
        publisher.start(rig.relay.publicPort());
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.videoPool().count() > 0, kStreamTimeoutMs);

        // The fallback must produce exactly one message, a WARNING with this row's text, and the
        // decoder must end up in software.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0), QString("WARNING"));
        QCOMPARE(errors.at(0).at(1), warning);
        QCOMPARE(rig.manager.decoderType(), QString("SW"));
    }

    void stopsWhileWaitingForPublisher()
    {
        TestBinder binder({"key"});
        StreamManager manager(&binder);
        SignalRecorder ready(&manager, &StreamManager::readyForConnect);
        SignalRecorder stopped(&manager, &StreamManager::stopHandle);
        const quint16 port = freeLoopbackPort();
        manager.startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() > 0, 5000);
        // Stop is requested only once the manager is blocked waiting for a publisher.
        QTRY_VERIFY(manager.isWaitingForPublisher());

        QElapsedTimer clock;
        clock.start();
        manager.requestStop();
        QVERIFY(manager.join(3000));
        // Stopping must not wait out a listen timeout: join and the whole stop finish inside 3 s.
        QVERIFY(clock.elapsed() < 3000);
        QTRY_COMPARE(stopped.count(), 1);
    }

    // The system lends ports of this range to outgoing connections too: a manager must not be
    // offered to a publisher while its port is held, and takes the port once it is free.
    void waitsForItsPortBeforeOfferingItself()
    {
        Rig rig({"key"});
        SignalRecorder ready(&rig.manager, &StreamManager::readyForConnect);
        QTcpServer holder;
        // Port 0 lets the system pick a free loopback port, which this server then holds.
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const quint16 port = holder.serverPort();
        rig.manager.startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);
        QTRY_VERIFY(rig.manager.isWaitingForPort());
        // While the port is held the manager keeps waiting and never emits readyForConnect.
        QCOMPARE(ready.count(), 0);

        holder.close();
        // Closing the holder frees the port; the manager takes it and offers itself exactly once.
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() == 1 && rig.manager.isWaitingForPublisher(), 5000);
        QVERIFY(!rig.manager.isWaitingForPort());
        FfmpegPublisher publisher({"key"});
        publisher.start(rig.relay.publicPort());
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.videoPool().count() > 0, kStreamTimeoutMs);
    }

    void stopsWhileWaitingForItsPort()
    {
        TestBinder binder({"key"});
        StreamManager manager(&binder);
        SignalRecorder stopped(&manager, &StreamManager::stopHandle);
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        // The manager is given a port already held, so it is stopped while still waiting to
        // listen.
        manager.startListening(QString("rtmp://127.0.0.1:%1").arg(holder.serverPort()), holder.serverPort());
        QTRY_VERIFY(manager.isWaitingForPort());
        manager.requestStop();
        QVERIFY(manager.join(3000));
        QTRY_COMPARE(stopped.count(), 1);
    }

    void stopsWhileStreaming()
    {
        Rig rig({"key"});
        SignalRecorder stopped(&rig.manager, &StreamManager::stopHandle);
        rig.start();
        FfmpegPublisher publisher({"key"});
        publisher.start(rig.relay.publicPort());
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager.videoPool().count() > 0, kStreamTimeoutMs);

        // After an emergency stop the output is inactive and the video pool is empty, besides the
        // manager's thread ending.
        rig.manager.emergencyStop();
        QVERIFY(rig.manager.join(3000));
        QTRY_COMPARE(stopped.count(), 1);
        QVERIFY(!rig.binder.output(0).isActive());
        QCOMPARE(rig.manager.videoPool().count(), 0);
    }

    void endsWhenThePublisherLeaves()
    {
        Rig rig({"key"});
        SignalRecorder stopped(&rig.manager, &StreamManager::stopHandle);
        PublishOptions options;
        options.streamName = "key";
        // A short stream lets the publisher finish by itself and exit with 0.
        options.seconds = 3;
        rig.start();
        FfmpegPublisher publisher(options);
        publisher.start(rig.relay.publicPort());
        QVERIFY(publisher.waitForFinished(kStreamTimeoutMs));
        QCOMPARE(publisher.exitCode(), 0);
        // The publisher's leaving ends the manager with exactly one stopHandle and no stop
        // request.
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 5000);
        QVERIFY(rig.manager.decodedFrames() > 0);
        QVERIFY(!rig.binder.output(0).isActive());
    }
};

QTEST_GUILESS_MAIN(TestStreamManager)
#include "tst_streammanager.moc"
