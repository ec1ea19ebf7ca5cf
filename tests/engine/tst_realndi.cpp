// The lines' NDI sources at a real receiver of the real NDI runtime, on loopback only: found
// while the server listens, colour bars on an idle line, and real publishers arriving at their
// size and rate, in the colours they were made in, with their sound, and at a new size when
// they change it.
#include "ffmpegpublisher.h"
#include "fetchedndiruntime.h"
#include "frmarray.h"
#include "joinedstream.h"
#include "ndioutput.h"
#include "ndiwatcher.h"
#include "realndiserver.h"
#include "server.h"
#include "streamsender.h"
#include "streamtiming.h"
#include "syntheticframes.h"
#include "videohandler.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QtTest>
#include <cmath>

namespace {

constexpr int kFindTimeoutMs = 10000;
constexpr int kPublishTimeoutMs = 30000;
// The receivers' decoding and the encoder's rounding together stay within this, per channel.
constexpr int kColourTolerance = 24;

// Averages the 8 by 8 block from 4 pixels before the centre to 3 after it on each axis, so n
// always ends at 64. Each channel is summed on its own and divided as an integer, which truncates.
// The centre must lie at least 4 pixels inside both edges of the image.
QRgb blockAverage(const QImage& image, QPoint centre)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = centre.y() - 4; y < centre.y() + 4; ++y)
        for (int x = centre.x() - 4; x < centre.x() + 4; ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    return qRgb(r / n, g / n, b / n);
}

// The largest of the three channel differences, not their sum, so kColourTolerance holds per
// channel: 250,91,41 against 240,100,41 gives max(10, 9, 0) = 10.
int colourDistance(QRgb a, QRgb b)
{
    return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

// The worst channel difference over a grid of blocks, with where it was.
QString compareColours(const QImage& received, const QImage& reference, int& worst)
{
    // Rows and columns 1, 3 and 5 make a 3 by 3 grid of centres at 1/6, 3/6 and 5/6 of the
    // reference's size. For 1280x720 that is x 213, 640, 1066 and y 120, 360, 600.
    worst = 0;
    QString where;
    for (int row = 1; row < 6; row += 2)
        for (int column = 1; column < 6; column += 2) {
            // The centres come only from the reference, and the same points are sampled in the
            // received picture, so callers check that the two sizes match first.
            const QPoint centre(reference.width() * column / 6, reference.height() * row / 6);
            const QRgb got = blockAverage(received, centre);
            const QRgb want = blockAverage(reference, centre);
            // With >= the first block always sets where, even at a difference of 0, so a grid that
            // matches still reports a location. On a tie the later block wins.
            if (colourDistance(got, want) >= worst) {
                worst = colourDistance(got, want);
                where = QString("at %1,%2 got %3 want %4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(got, 6, 16, QChar('0'))
                            .arg(want, 6, 16, QChar('0'));
            }
        }
    return where;
}

// Y 120, Cb 90, Cr 200 in BT.709: an orange whose Cb and Cr, swapped, would make it blue.
ff::FramePtr orangePicture(AVPixelFormat format, QSize size)
{
    // Y, Cb and Cr in that order, handed to SyntheticFrames::picture for every plane layout.
    const uint8_t values[3] = {120, 90, 200};
    ff::FramePtr picture = SyntheticFrames::picture(format, size.width(), size.height(), values);
    // NV12 keeps Cb and Cr interleaved in one half-height plane. Each byte pair is rewritten as Cb
    // 90 then Cr 200 across width bytes on height/2 rows, so the order tested is set here whatever
    // the plane held before.
    if (format == AV_PIX_FMT_NV12) {
        for (int y = 0; y < size.height() / 2; ++y)
            for (int x = 0; x < size.width(); x += 2) {
                picture->data[1][y * picture->linesize[1] + x] = values[1];
                picture->data[1][y * picture->linesize[1] + x + 1] = values[2];
            }
    }
    // Tagged BT.709, which receiverColourFilter passes without a filter, so the orange reaches the
    // receiver without a matrix conversion.
    picture->colorspace = AVCOL_SPC_BT709;
    return picture;
}

} // namespace

// Needed so AVPixelFormat can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(AVPixelFormat)

class TestRealNdi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_server = std::make_unique<RealNdiServer>("R", QStringList{"real1", "real2", "real3"}); }
    // Destroys the server, and with it its NDI sources, before the test application exits.
    void cleanupTestCase() { m_server.reset(); }

    void everyLineIsOnTheNetwork()
    {
        // Lines are numbered from 1 in the source names, and each must appear within
        // kFindTimeoutMs while nothing is published.
        for (int line = 1; line <= 3; ++line)
            QVERIFY2(NdiWatcher::find(fetchedNdiRuntime().functions, QString("Korvel R-Line %1").arg(line), kFindTimeoutMs),
                     qPrintable(QString("line %1 not found").arg(line)));
    }

    void anIdleLineShowsTheColourBarsAtOnce()
    {
        const auto source = NdiWatcher::find(fetchedNdiRuntime().functions, "Korvel R-Line 3", kFindTimeoutMs);
        QVERIFY(source);
        NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
        QVERIFY(watcher.receiveUntil([&] { return watcher.report().pictures > 0; }, 3000));
        const QImage bars = m_server->server().ndiSender(2)->idlePicture();
        // The sizes must match before compareColours, because it takes its sampling grid from the
        // reference alone.
        QCOMPARE(watcher.picture().size(), bars.size());
        int worst = 0;
        const QString where = compareColours(watcher.picture(), bars, worst);
        QVERIFY2(worst <= kColourTolerance, qPrintable(where));
    }

    // A mixer must not keep a frozen picture on air once the publisher has gone.
    void aLineReturnsToTheColourBarsWhenThePublisherLeaves()
    {
        PublishOptions options = smallStream("real2", 4);
        // A known size for settleOn to wait for, distinct from the idle picture's size, which is
        // what ends the wait after the publisher stops.
        options.size = QSize(640, 360);
        FfmpegPublisher publisher(options);
        publisher.start(m_server->port());
        const auto source = NdiWatcher::find(fetchedNdiRuntime().functions, "Korvel R-Line 2", kFindTimeoutMs);
        QVERIFY(source);
        NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
        QVERIFY2(watcher.settleOn(options.size, 5, kPublishTimeoutMs), publisher.errorOutput().constData());
        // The publisher has to finish its 4 seconds before the timer starts, so the timer measures
        // only the return to the bars.
        QVERIFY(publisher.waitForFinished(kPublishTimeoutMs));

        QElapsedTimer sinceEnd;
        sinceEnd.start();
        const QImage bars = m_server->server().ndiSender(1)->idlePicture();
        // Ends on the first picture with the bars' size. The colour check below then confirms it
        // really is the bars and not a resized publisher picture.
        QVERIFY(watcher.receiveUntil([&] { return watcher.picture().size() == bars.size(); }, kFindTimeoutMs));
        // Only logged: the test sets no limit on how long the return may take.
        qInfo() << "colour bars" << sinceEnd.elapsed() << "ms after the publisher ended";
        int worst = 0;
        const QString where = compareColours(watcher.picture(), bars, worst);
        QVERIFY2(worst <= kColourTolerance, qPrintable(where));
    }

    void publishersArriveAsSent_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("matrix");
        QTest::addColumn<bool>("fullRange");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<bool>("forceUyvy");
        QTest::newRow("1280x720 BT.709") << QSize(1280, 720) << "bt709" << false << true << false;
        QTest::newRow("640x360 BT.709") << QSize(640, 360) << "bt709" << false << true << false;
        // Full range is sent as yuvj420p, which receiverColourFilter recognises by its format
        // alone.
        QTest::newRow("640x360 BT.601 full range") << QSize(640, 360) << "bt601" << true << true << false;
        // The untagged rows depend on the matrix chosen by size: 640x360 is read as BT.601 and
        // 1280x720 as BT.709, as the receiver colour filter table also expects.
        QTest::newRow("640x360 untagged, BT.601 by size") << QSize(640, 360) << "bt601" << false << false << false;
        QTest::newRow("1280x720 untagged, BT.709 by size") << QSize(1280, 720) << "bt709" << false << false << false;
        QTest::newRow("640x360 BT.709 forced UYVY") << QSize(640, 360) << "bt709" << false << true << true;
    }

    void publishersArriveAsSent()
    {
        QFETCH(QSize, size);
        QFETCH(QString, matrix);
        QFETCH(bool, fullRange);
        QFETCH(bool, tagged);
        QFETCH(bool, forceUyvy);
        // The server is shared by every row, so the UYVY setting is set again for each row rather
        // than carried over from the one before.
        m_server->server().setGlobalProcessing(GlobalProcessing{forceUyvy, 0, 0});

        PublishOptions options;
        options.streamName = "real1";
        options.pattern = "rgbtestsrc";
        options.size = size;
        options.frameRate = "30";
        options.seconds = 30;
        options.colourMatrix = matrix;
        options.fullRange = fullRange;
        options.pixelFormat = fullRange ? "yuvj420p" : "yuv420p";
        // BT.601 is tagged as smpte170m, the name the publisher's tag takes for that matrix.
        if (tagged)
            options.colourTag = matrix == "bt709" ? "bt709" : "smpte170m";
        options.distinctChannels = true;
        FfmpegPublisher publisher(options);
        publisher.start(m_server->port());

        const auto source = NdiWatcher::find(fetchedNdiRuntime().functions, "Korvel R-Line 1", kFindTimeoutMs);
        QVERIFY(source);
        NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
        // Figures of the settled stream only.
        QVERIFY2(watcher.settleOn(size, 15, kPublishTimeoutMs), publisher.errorOutput().constData());
        // 60 more pictures after settling, about 2 seconds at 30 per second, so the rate and audio
        // figures cover settled stream only.
        QVERIFY(watcher.receiveUntil([&] { return watcher.report().pictures >= 60; }, 10000));

        const ReceiveReport report = watcher.report();
        QCOMPARE(QSize(report.xres, report.yres), size);
        QCOMPARE(report.rateN, 30);
        QCOMPARE(report.rateD, 1);
        QVERIFY2(qAbs(report.picturesPerSecond - 30) < 3, qPrintable(QString::fromStdString(report.text())));
        QCOMPARE(report.sampleRate, 48000);
        QCOMPARE(report.channels, 2);
        // The publisher's sine: 1/8 of full scale on the left, a quarter of that on the right.
        const double leftRms = 20 * std::log10(0.125 / std::sqrt(2.0));
        QVERIFY2(qAbs(report.levels[0].rmsDb - leftRms) < 1.5, qPrintable(QString::fromStdString(report.text())));
        QVERIFY2(qAbs(report.levels[1].rmsDb - (leftRms - 12.04)) < 1.5,
                 qPrintable(QString::fromStdString(report.text())));

        PublishOptions rgb = options;
        rgb.pixelFormat = "rgb24";
        // The same pattern rendered as rgb24 gives the colours before any YUV encoding, so the
        // comparison spans the whole path.
        const QByteArray referenceBytes = FfmpegPublisher::referencePicture(rgb, "rgb24");
        // Tightly packed rows of width*3 bytes. This QImage constructor does not copy the data, so
        // referenceBytes must outlive reference, as both locals here do.
        const QImage reference(reinterpret_cast<const uchar*>(referenceBytes.constData()), size.width(),
                               size.height(), size.width() * 3, QImage::Format_RGB888);
        int worst = 0;
        const QString where = compareColours(watcher.picture(), reference, worst);
        QVERIFY2(worst <= kColourTolerance, qPrintable(where));
    }

    // A publisher that changes its picture size mid-stream, as a mobile encoder does when its
    // bandwidth changes: the receiver gets the new size on the same connection, in its colours.
    void aPublisherChangingSizeArrivesAtTheNewSize()
    {
        const auto part = [](QSize size, double seconds) {
            PublishOptions options;
            options.streamName = "real2";
            options.pattern = "rgbtestsrc";
            options.size = size;
            options.frameRate = "25";
            options.seconds = seconds;
            options.colourMatrix = "bt709";
            options.colourTag = "bt709";
            return options;
        };
        // 320x180 for 6 seconds, then 640x360 for 8 seconds, joined into one file so the change
        // arrives on a single connection.
        const QList<PublishOptions> parts{part({320, 180}, 6), part({640, 360}, 8)};
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        PublishOptions publish;
        publish.streamName = "real2";
        publish.inputFile = joinedStream(parts, folder.path());
        QVERIFY(!publish.inputFile.isEmpty());

        const auto source = NdiWatcher::find(fetchedNdiRuntime().functions, "Korvel R-Line 2", kFindTimeoutMs);
        QVERIFY(source);
        NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
        FfmpegPublisher publisher(publish);
        publisher.start(m_server->port());
        QVERIFY2(watcher.settleOn(parts[0].size, 15, kPublishTimeoutMs), publisher.errorOutput().constData());
        // Settling first on the old size and then on the new one proves the receiver followed the
        // change rather than starting at the new size.
        QVERIFY(watcher.settleOn(parts[1].size, 15, kPublishTimeoutMs));
        QVERIFY(watcher.receiveUntil([&] { return watcher.report().pictures >= 25; }, 10000));
        // The second part lasts 8 seconds, so a publisher still running shows the new size arrived
        // during the stream, not at its end.
        QVERIFY(publisher.isRunning());
        const ReceiveReport report = watcher.report();
        QCOMPARE(QSize(report.xres, report.yres), parts[1].size);
        QCOMPARE(report.rateN, 25);

        PublishOptions rgb = parts[1];
        rgb.pixelFormat = "rgb24";
        const QByteArray referenceBytes = FfmpegPublisher::referencePicture(rgb, "rgb24");
        const QImage reference(reinterpret_cast<const uchar*>(referenceBytes.constData()), rgb.size.width(),
                               rgb.size.height(), rgb.size.width() * 3, QImage::Format_RGB888);
        int worst = 0;
        const QString where = compareColours(watcher.picture(), reference, worst);
        QVERIFY2(worst <= kColourTolerance, qPrintable(where));
    }

    // Each layout the engine stores and sends, straight from its picture pool to a receiver.
    void storedLayoutsKeepTheirChromaOrder_data()
    {
        QTest::addColumn<AVPixelFormat>("decoded");
        QTest::addColumn<bool>("forceUyvy");
        QTest::newRow("YV12") << AV_PIX_FMT_YUV420P << false;
        QTest::newRow("NV12") << AV_PIX_FMT_NV12 << false;
        QTest::newRow("UYVY forced") << AV_PIX_FMT_YUV420P << true;
    }

    void storedLayoutsKeepTheirChromaOrder()
    {
        QFETCH(AVPixelFormat, decoded);
        QFETCH(bool, forceUyvy);
        const QString label = QString("Layout %1").arg(QTest::currentDataTag());
        // The output is made directly under a label per data row, so each row finds its own source
        // and does not go through the shared server.
        NdiOutput output;
        QVERIFY(output.create("R", label));
        output.setActive(true, false);
        FRMArray pool(FRMArray::kVideo);
        StreamTiming timing;
        timing.startTime = 0;
        VideoHandler handler(pool, timing);
        // Only forceUyvy varies between rows. pts advances 33 per picture, which is about 30 a
        // second under the {1, 1000} time base, and pts * 10000 gives the sender 100-nanosecond
        // units.
        handler.configure(forceUyvy, {30, 1}, {1, 1000}, &output, nullptr);
        StreamSender sender;
        sender.configure(&output, {30, 1}, nullptr);
        const QSize size(640, 360);
        ff::FramePtr picture = orangePicture(decoded, size);

        const auto source = NdiWatcher::find(fetchedNdiRuntime().functions, "Korvel R-" + label, kFindTimeoutMs);
        QVERIFY(source);
        NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
        int64_t pts = 0;
        QElapsedTimer sinceSend;
        // receiveUntil calls this repeatedly. It feeds at most one picture every 33 ms, however
        // often it is polled. Each call drains every stored picture due by pts, sends it and
        // returns it to the pool, then reports whether 10 pictures have arrived.
        const auto sendAndReceive = [&] {
            if (!sinceSend.isValid() || sinceSend.elapsed() >= 33) {
                sinceSend.start();
                picture->pts = pts;
                handler.handleVideoFrame(picture.get(), {30, 1});
                FrameEntry entry;
                while (pool.popDue(entry, pts)) {
                    sender.sendVideo(entry, pts * 10000);
                    pool.release(entry);
                }
                pts += 33;
            }
            return watcher.report().pictures >= 10;
        };
        QVERIFY(watcher.receiveUntil(sendAndReceive, 10000));
        QCOMPARE(watcher.picture().size(), size);
        // About R 250, G 91, B 41.
        const QRgb centre = blockAverage(watcher.picture(), QPoint(320, 180));
        QVERIFY2(colourDistance(centre, qRgb(250, 91, 41)) <= kColourTolerance, qPrintable(QString::number(centre, 16)));
        // Takes the source off air so it does not stay up while the rest of the run continues.
        output.setActive(false, false);
    }

private:
    std::unique_ptr<RealNdiServer> m_server;
};

QTEST_MAIN(TestRealNdi)
#include "tst_realndi.moc"
