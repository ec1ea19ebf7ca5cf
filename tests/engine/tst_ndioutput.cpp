#include "logcapture.h"
#include "ndioutput.h"
#include "ndipicturechecksum.h"
#include "ndistandin.h"
#include "reportingndiruntime.h"
#include "storedcolours.h"

#include <QtTest>
#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

namespace {
constexpr int kIdleWidth = 1920;
constexpr int kIdleHeight = 1080;
// The colour bars fill the upper 7/12 of the picture; below them lie black and near-black fields.
constexpr int kBarsHeight = 630;

// The RGB that the preview makes of the stored red and blue.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

bool near(const QColor& actual, const QColor& expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

int storedBytes(int layout, int stride, int height)
{
    return layout == AV_PIX_FMT_UYVY422 ? stride * height : stride * height * 3 / 2;
}

// Writes one pixel of a picture stored as the output keeps it: YV12 (Y, V, U), UYVY or NV12.
void putPixel(uint8_t* buffer, int layout, int stride, int height, int x, int y, StoredYuv c)
{
    uint8_t* row = buffer + y * stride;
    if (layout == AV_PIX_FMT_UYVY422) {
        uint8_t* pair = row + (x / 2) * 4;
        pair[0] = c.u;
        pair[1 + (x % 2) * 2] = c.y;
        pair[2] = c.v;
        return;
    }
    row[x] = c.y;
    uint8_t* chroma = buffer + stride * height;
    if (layout == AV_PIX_FMT_NV12) {
        uint8_t* pair = chroma + (y / 2) * stride + (x / 2) * 2;
        pair[0] = c.u;
        pair[1] = c.v;
        return;
    }
    const int half = stride / 2;
    chroma[(y / 2) * half + x / 2] = c.v;
    chroma[half * (height / 2) + (y / 2) * half + x / 2] = c.u;
}

// Left half one colour, right half the other; row padding holds zeros, which show as neither.
std::vector<uint8_t> halves(int layout, int width, int height, int stride, StoredYuv left, StoredYuv right)
{
    std::vector<uint8_t> picture(size_t(storedBytes(layout, stride, height)), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            putPixel(picture.data(), layout, stride, height, x, y, x < width / 2 ? left : right);
    return picture;
}

// Sends a halves picture into the output's ring, as the stream manager does; returns the buffer.
uint8_t* writeHalves(NdiOutput& output, int layout, int width, int height, int stride, StoredYuv left, StoredYuv right)
{
    const std::vector<uint8_t> picture = halves(layout, width, height, stride, left, right);
    return output.writeNextBuffer(picture.data(), picture.size());
}

// Makes the output hold one stored picture of `width` x `height`, filled by writeHalves.
void storePicture(NdiOutput& output, int layout, int width, int height, int stride, StoredYuv left, StoredYuv right)
{
    output.allocBuffers(width, height, storedBytes(layout, stride, height), layout);
    output.setLineStride(stride);
    writeHalves(output, layout, width, height, stride, left, right);
}

ndistandin::SenderStats statsOf(const NdiOutput& output)
{
    const std::optional<ndistandin::SenderStats> stats = ndistandin::stats(output.sender());
    return stats ? *stats : ndistandin::SenderStats{};
}

uint64_t idleChecksum(const NdiOutput& output)
{
    NDIlib_video_frame_v2_t frame{};
    frame.xres = output.idlePicture().width();
    frame.yres = output.idlePicture().height();
    frame.FourCC = NDIlib_FourCC_video_type_BGRA;
    frame.p_data = const_cast<uint8_t*>(output.idlePicture().constBits());
    return ndistandin::pictureChecksum(frame);
}

// The black pixels within the colour bars, where the pattern itself has none.
QRect blackArea(const QImage& picture, int* count)
{
    QRect area;
    *count = 0;
    for (int y = 0; y < kBarsHeight; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qRed(row[x]) < 48 && qGreen(row[x]) < 48 && qBlue(row[x]) < 48) {
                area |= QRect(x, y, 1, 1);
                ++*count;
            }
        }
    }
    return area;
}

enum Action { NoSignal, Activate, DeactivateWithIdlePicture, DeactivateQuietly };
} // namespace

class TestNdiOutput : public QObject
{
    Q_OBJECT

private slots:
    void sourceIsNamedAfterInstanceAndLine_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("line 3") << "A" << "Line 3" << "Korvel A-Line 3";
        QTest::newRow("line 1") << "B" << "Line 1" << "Korvel B-Line 1";
        // The name buffer holds 255 bytes and its terminator.
        QTest::newRow("long label") << "C" << QString(300, 'x') << "Korvel C-" + QString(246, 'x');
    }

    void sourceIsNamedAfterInstanceAndLine()
    {
        QFETCH(QString, instance);
        QFETCH(QString, label);
        QFETCH(QString, name);
        LogCapture log;
        NdiOutput output;
        QVERIFY(output.create(instance, label, QString()));
        QVERIFY(output.sender());
        QCOMPARE(ndistandin::findSender(name.toStdString()), output.sender());
        // A line's pacing keeps the pictures' time; the test generator leaves it to the sender.
        QVERIFY(!statsOf(output).clock_video);
        NdiOutput clocked;
        QVERIFY(clocked.create(instance, label + " clocked", QString(), NdiOutput::VideoClock::BySender));
        QVERIFY(statsOf(clocked).clock_video);
        const QStringList named = log.lines().filter("NDI NAME:");
        QCOMPARE(named.size(), 2);
        QVERIFY(named.first().contains("Korvel " + instance + "-" + label));
    }

    void idlePictureIsTheColourBarsSentAsBgra()
    {
        LogCapture log;
        NdiOutput output;
        QVERIFY(output.create("A", "Line 3", QString()));
        output.sendNoSignal();

        const ndistandin::SenderStats stats = statsOf(output);
        QCOMPARE(stats.idle_frames, uint64_t(1));
        QCOMPARE(stats.video_frames, uint64_t(0));
        QCOMPARE(stats.fourcc, uint32_t(NDIlib_FourCC_video_type_BGRA));
        QCOMPARE(stats.xres, kIdleWidth);
        QCOMPARE(stats.yres, kIdleHeight);
        QCOMPARE(stats.line_stride, 0);
        QCOMPARE(stats.picture_checksum, idleChecksum(output));
        QCOMPARE(log.count("SEND NO SIGNAL"), 1);
    }

    void idlePictureBars_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("40% grey, top left") << 100 << 100 << QColor(102, 102, 102);
        QTest::newRow("75% white") << 340 << 300 << QColor(191, 191, 191);
        QTest::newRow("75% yellow") << 540 << 300 << QColor(191, 191, 0);
        QTest::newRow("75% cyan") << 760 << 300 << QColor(0, 191, 191);
        QTest::newRow("75% blue") << 1580 << 300 << QColor(0, 0, 191);
        QTest::newRow("40% grey, top right") << 1800 << 100 << QColor(102, 102, 102);
    }

    // Read as bytes in memory: B, G, R, A is what the idle frame declares.
    void idlePictureBars()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QColor, colour);
        NdiOutput output;
        QVERIFY(output.create("A", "Line 3", QString()));
        const QImage& picture = output.idlePicture();
        QCOMPARE(picture.size(), QSize(kIdleWidth, kIdleHeight));
        const uint8_t* bgra = picture.constScanLine(y) + x * 4;
        const QColor actual(bgra[2], bgra[1], bgra[0]);
        QVERIFY2(near(actual, colour, 20), qPrintable(actual.name() + " at " + QString::number(x)));
        QCOMPARE(bgra[3], uint8_t(255));
    }

    void captionIsDrawnInTheMiddle_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("caption") << "Line 3";
        QTest::newRow("no caption") << QString();
    }

    void captionIsDrawnInTheMiddle()
    {
        QFETCH(QString, caption);
        NdiOutput output;
        QVERIFY(output.create("A", "Line 3", caption));
        int count = 0;
        const QRect area = blackArea(output.idlePicture(), &count);
        if (caption.isEmpty()) {
            QCOMPARE(count, 0);
        } else {
            QVERIFY2(count > 1000, qPrintable(QString::number(count)));
            QVERIFY(area.width() > 200);
            QVERIFY2(qAbs(area.center().x() - kIdleWidth / 2) < 20, qPrintable(QString::number(area.center().x())));
            QVERIFY2(qAbs(area.center().y() - kIdleHeight / 2) < 40, qPrintable(QString::number(area.center().y())));
        }
        output.sendNoSignal();
        QCOMPARE(statsOf(output).picture_checksum, idleChecksum(output));
    }

    void idlePictureOnlyWithoutPublisher_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("idleFrames");
        QTest::newRow("no signal while idle") << false << int(NoSignal) << 1;
        QTest::newRow("no signal while active") << true << int(NoSignal) << 0;
        QTest::newRow("publisher arrives") << false << int(Activate) << 0;
        QTest::newRow("publisher leaves") << true << int(DeactivateWithIdlePicture) << 1;
        QTest::newRow("publisher leaves quietly") << true << int(DeactivateQuietly) << 0;
    }

    void idlePictureOnlyWithoutPublisher()
    {
        QFETCH(bool, active);
        QFETCH(int, action);
        QFETCH(int, idleFrames);
        NdiOutput output;
        QVERIFY(output.create("A", "Line 3", QString()));
        output.setActive(active, false);
        switch (Action(action)) {
        case NoSignal: output.sendNoSignal(); break;
        case Activate: output.setActive(true, true); break;
        case DeactivateWithIdlePicture: output.setActive(false, true); break;
        case DeactivateQuietly: output.setActive(false, false); break;
        }
        QCOMPARE(statsOf(output).idle_frames, uint64_t(idleFrames));
        QCOMPARE(output.isActive(), action == Activate || (active && action == NoSignal));
    }

    // The stream manager's last async picture must not stay in use once the line goes idle.
    void goingIdleReleasesTheLastStreamPicture()
    {
        NdiOutput output;
        QVERIFY(output.create("A", "Line 3", QString()));
        output.setActive(true, true);
        storePicture(output, AV_PIX_FMT_UYVY422, 64, 36, 128, kStoredRed, kStoredBlue);
        NDIlib_video_frame_v2_t frame{};
        frame.xres = 64;
        frame.yres = 36;
        frame.FourCC = NDIlib_FourCC_video_type_UYVY;
        frame.line_stride_in_bytes = output.lineStride();
        frame.p_data = writeHalves(output, AV_PIX_FMT_UYVY422, 64, 36, 128, kStoredRed, kStoredBlue);
        ndi::api().send_send_video_async_v2(output.sender(), &frame);
        QCOMPARE(statsOf(output).held_buffer, frame.p_data);

        output.setActive(false, true);
        const ndistandin::SenderStats stats = statsOf(output);
        QCOMPARE(stats.held_buffer, nullptr);
        QCOMPARE(stats.video_frames, uint64_t(1));
        QCOMPARE(stats.idle_frames, uint64_t(1));
        QCOMPARE(stats.fourcc, uint32_t(NDIlib_FourCC_video_type_BGRA));
    }

    // Without a sender (create failed or never ran) nothing goes out, and the state still follows.
    void withoutSenderNothingIsSent()
    {
        LogCapture log;
        NdiOutput output;
        QCOMPARE(output.sender(), nullptr);
        storePicture(output, AV_PIX_FMT_NV12, 64, 36, 64, kStoredRed, kStoredBlue);
        output.sendNoSignal();
        output.setActive(false, true);
        QVERIFY(!log.contains("SEND NO SIGNAL"));
        QCOMPARE(output.layout(), -1);
    }

    // What the runtime reports of the sender, asked without waiting; nothing is asked without one.
    void receiversAndTallyFromTheRuntime()
    {
        ReportingNdiRuntime network;
        network.setReceivers(4);
        network.setTally(true, true);
        NdiOutput unopened;
        QCOMPARE(unopened.receiverCount(), 0);
        QVERIFY(!unopened.tally().on_program && !unopened.tally().on_preview);
        QCOMPARE(network.polls(), 0);

        NdiOutput output;
        QVERIFY(output.create("A", "Line 1", QString()));
        QCOMPARE(output.receiverCount(), 4);
        const NDIlib_tally_t tally = output.tally();
        QVERIFY(tally.on_program && tally.on_preview);
        QCOMPARE(network.polls(), 2);
        QCOMPARE(network.longestWaitMs(), 0u);
    }

    void buffersCycleThroughTheRing()
    {
        NdiOutput output;
        output.allocBuffers(64, 36, 64 * 36 * 2, AV_PIX_FMT_UYVY422);
        QCOMPARE(output.currentBufferIndex(), -1);
        const std::vector<uint8_t> picture(64 * 36 * 2, 0x80);
        std::vector<uint8_t*> buffers;
        QList<int> indices;
        for (int i = 0; i < 2 * NdiOutput::kBufferCount; ++i) {
            buffers.push_back(output.writeNextBuffer(picture.data(), picture.size()));
            indices << output.currentBufferIndex();
        }
        QCOMPARE(indices, QList<int>({0, 1, 2, 3, 0, 1, 2, 3}));
        QCOMPARE(std::set<uint8_t*>(buffers.begin(), buffers.end()).size(), size_t(NdiOutput::kBufferCount));
        QVERIFY(!std::count(buffers.begin(), buffers.end(), nullptr));
        for (int i = 0; i < NdiOutput::kBufferCount; ++i)
            QCOMPARE(buffers[size_t(i + NdiOutput::kBufferCount)], buffers[size_t(i)]);
    }

    void handOverExchangesBlocksOfTheRingsSize_data()
    {
        QTest::addColumn<int>("blockCapacity");
        QTest::addColumn<bool>("exchanged");
        QTest::newRow("ring's size") << 64 * 36 * 2 << true;
        QTest::newRow("other size") << 64 * 36 * 3 << false;
    }

    // The picture's block becomes the ring's next buffer; the pool gets a buffer of its own size
    // back. A block the ring was not sized for is copied and stays with its entry.
    void handOverExchangesBlocksOfTheRingsSize()
    {
        QFETCH(int, blockCapacity);
        QFETCH(bool, exchanged);
        const int ringBytes = 64 * 36 * 2;
        NdiOutput output;
        output.allocBuffers(64, 36, ringBytes, AV_PIX_FMT_UYVY422);
        for (int i = 0; i < 2 * NdiOutput::kBufferCount; ++i) {
            std::unique_ptr<uint8_t[]> block(new uint8_t[size_t(blockCapacity)]);
            std::fill_n(block.get(), ringBytes, uint8_t(i));
            uint8_t* const picture = block.get();
            uint8_t* const sent = output.handOverNextBuffer(block, size_t(ringBytes), blockCapacity);
            QVERIFY(sent && block);
            QCOMPARE(output.currentBufferIndex(), i % NdiOutput::kBufferCount);
            QCOMPARE(sent == picture, exchanged);
            QCOMPARE(block.get() == picture, !exchanged);
            QCOMPARE(int(std::count(sent, sent + ringBytes, uint8_t(i))), ringBytes);
        }
    }

    void reallocationFreesTheOldBuffers()
    {
        LogCapture log;
        NdiOutput output;
        output.allocBuffers(320, 180, 320 * 180 * 2, AV_PIX_FMT_UYVY422);
        QCOMPARE(log.count("-- FREE BUFF "), 0);
        const std::vector<uint8_t> picture(320 * 180 * 2, 0x80);
        output.writeNextBuffer(picture.data(), picture.size());

        output.allocBuffers(640, 360, 640 * 360 * 3 / 2, AV_PIX_FMT_NV12);
        const QStringList freed = log.lines().filter("-- FREE BUFF ");
        QCOMPARE(freed.size(), NdiOutput::kBufferCount);
        for (const QString& line : freed)
            QVERIFY2(line.contains("320") && line.contains("640"), qPrintable(line));
        QCOMPARE(output.currentBufferIndex(), -1);
        QCOMPARE(output.width(), 640);
        QCOMPARE(output.layout(), int(AV_PIX_FMT_NV12));
    }

    void previewShowsTheCurrentPicture_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("stride");
        QTest::newRow("YV12") << int(AV_PIX_FMT_YUV420P) << 384;
        QTest::newRow("UYVY") << int(AV_PIX_FMT_UYVY422) << 704;
        QTest::newRow("NV12") << int(AV_PIX_FMT_NV12) << 384;
    }

    void previewShowsTheCurrentPicture()
    {
        QFETCH(int, layout);
        QFETCH(int, stride);
        NdiOutput output;
        output.setActive(true, true);
        // An older picture in the ring must not be the one shown.
        storePicture(output, layout, 320, 180, stride, kStoredBlue, kStoredRed);
        writeHalves(output, layout, 320, 180, stride, kStoredRed, kStoredBlue);

        QImage preview;
        QVERIFY(output.getPreview(preview));
        QCOMPARE(preview.size(), QSize(NdiOutput::kPreviewWidth, NdiOutput::kPreviewHeight));
        QCOMPARE(preview.format(), QImage::Format_RGB888);
        for (int y : {20, 180, 340}) {
            for (int x : {40, 280}) {
                QVERIFY2(near(preview.pixelColor(x, y), kRed, 12), qPrintable(preview.pixelColor(x, y).name()));
                QVERIFY2(near(preview.pixelColor(639 - x, y), kBlue, 12),
                         qPrintable(preview.pixelColor(639 - x, y).name()));
            }
        }
    }

    void previewFollowsANewPictureSize_data()
    {
        QTest::addColumn<bool>("publisherLeaves");
        QTest::newRow("same connection") << false;
        QTest::newRow("next connection") << true;
    }

    // Another size and layout: the scaler must follow.
    void previewFollowsANewPictureSize()
    {
        QFETCH(bool, publisherLeaves);
        NdiOutput output;
        output.setActive(true, true);
        storePicture(output, AV_PIX_FMT_YUV420P, 320, 180, 320, kStoredRed, kStoredRed);
        QImage preview;
        QVERIFY(output.getPreview(preview));
        QVERIFY(near(preview.pixelColor(320, 180), kRed, 12));

        if (publisherLeaves) {
            output.setActive(false, false);
            output.setActive(true, true);
        }
        storePicture(output, AV_PIX_FMT_UYVY422, 160, 90, 320, kStoredBlue, kStoredBlue);
        QVERIFY(output.getPreview(preview));
        QVERIFY2(near(preview.pixelColor(320, 180), kBlue, 12), qPrintable(preview.pixelColor(320, 180).name()));
    }

    // The sending thread turns the ring while the window asks for previews.
    void previewWhileTheRingTurns()
    {
        NdiOutput output;
        output.setActive(true, true);
        storePicture(output, AV_PIX_FMT_NV12, 320, 180, 320, kStoredRed, kStoredBlue);
        for (int i = 1; i < NdiOutput::kBufferCount; ++i)
            writeHalves(output, AV_PIX_FMT_NV12, 320, 180, 320, kStoredRed, kStoredBlue);
        // Every picture sent is the same, so any complete buffer previews red on the left.
        const std::vector<uint8_t> picture = halves(AV_PIX_FMT_NV12, 320, 180, 320, kStoredRed, kStoredBlue);
        std::thread sending([&output, &picture] {
            for (int i = 0; i < 1000; ++i)
                output.writeNextBuffer(picture.data(), picture.size());
        });
        int shown = 0;
        for (int i = 0; i < 20; ++i) {
            QImage preview;
            shown += output.getPreview(preview) && near(preview.pixelColor(40, 180), kRed, 12) ? 1 : 0;
        }
        sending.join();
        QCOMPARE(shown, 20);
    }

    void noPreviewWithoutAUsablePicture_data()
    {
        QTest::addColumn<bool>("allocate");
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("publisherLeaves");
        QTest::addColumn<int>("stride");
        QTest::newRow("before any picture") << false << false << false << 320;
        // The ring is sized with the first picture, which is written just before its send.
        QTest::newRow("buffers sized, nothing written") << true << false << false << 320;
        QTest::newRow("after the publisher left") << true << true << true << 320;
        QTest::newRow("stride wider than the buffers") << true << true << false << 640;
    }

    void noPreviewWithoutAUsablePicture()
    {
        QFETCH(bool, allocate);
        QFETCH(bool, write);
        QFETCH(bool, publisherLeaves);
        QFETCH(int, stride);
        NdiOutput output;
        output.setActive(true, true);
        if (write)
            storePicture(output, AV_PIX_FMT_YUV420P, 320, 180, 320, kStoredRed, kStoredBlue);
        else if (allocate)
            output.allocBuffers(320, 180, storedBytes(AV_PIX_FMT_YUV420P, 320, 180), AV_PIX_FMT_YUV420P);
        output.setLineStride(stride);
        if (publisherLeaves)
            output.setActive(false, false);
        QImage preview;
        QVERIFY(!output.getPreview(preview));
        QVERIFY(preview.isNull());
    }
};

#ifdef __SANITIZE_ADDRESS__
// Qt 5.15's offscreen platform never frees the screen it registers when the application starts.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QScreen::QScreen\nleak:QWindowSystemInterface::handleScreenAdded\nleak:libqoffscreen.so\n";
}
#endif

// Drawing the caption needs a QGuiApplication: QTEST_MAIN makes one, as Qt Gui is linked.
QTEST_MAIN(TestNdiOutput)
#include "tst_ndioutput.moc"
