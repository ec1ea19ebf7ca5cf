#include "logcapture.h"
#include "ndioutput.h"
#include "ndipicturechecksum.h"
#include "ndistandin.h"
#include "reportingndiruntime.h"
#include "ringpicture.h"
#include "storedcolours.h"

#include <QtTest>
#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

namespace {
constexpr int kIdleWidth = 1920;
constexpr int kIdleHeight = 1080;

// The RGB that the preview makes of the stored red and blue.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

bool near(const QColor& actual, const QColor& expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Where a preview is not `left` on its left half and `right` on its right; empty where it is.
QString halvesMismatch(const QImage& preview, const QColor& left, const QColor& right)
{
    for (int y : {20, 180, 340}) {
        for (int x : {40, 280}) {
            for (const QPoint& at : {QPoint(x, y), QPoint(639 - x, y)}) {
                const QColor actual = preview.pixelColor(at);
                if (!near(actual, at.x() < 320 ? left : right, 12))
                    return QString("%1 at %2,%3").arg(actual.name()).arg(at.x()).arg(at.y());
            }
        }
    }
    return {};
}

// The same for a preview of any size, away from the middle, where the halves blend.
QString scaledHalvesMismatch(const QImage& preview, const QColor& left, const QColor& right)
{
    const int w = preview.width(), h = preview.height();
    for (int y : {0, h / 2, h - 1}) {
        for (int x : {0, w / 8, w * 3 / 8}) {
            for (const QPoint& at : {QPoint(x, y), QPoint(w - 1 - x, y)}) {
                const QColor actual = preview.pixelColor(at);
                if (!near(actual, at.x() < w / 2 ? left : right, 12))
                    return QString("%1 at %2,%3").arg(actual.name()).arg(at.x()).arg(at.y());
            }
        }
    }
    return {};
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

// Hands a halves picture over into the output's ring, as the stream manager does; returns the buffer.
uint8_t* writeHalves(NdiOutput& output, int layout, int width, int height, int stride, StoredYuv left, StoredYuv right)
{
    const std::vector<uint8_t> picture = halves(layout, width, height, stride, left, right);
    return handOverPicture(output, picture.data(), picture.size(), {width, height, stride, AVPixelFormat(layout)});
}

// Makes the output hold one stored picture of `width` x `height`, filled by writeHalves, as the
// first picture of a connection.
void storePicture(NdiOutput& output, int layout, int width, int height, int stride, StoredYuv left, StoredYuv right)
{
    output.allocBuffers(storedBytes(layout, stride, height));
    writeHalves(output, layout, width, height, stride, left, right);
}

// A block of `capacity` bytes whose first `used` bytes are `value`.
std::unique_ptr<uint8_t[]> filledBlock(int capacity, int used, uint8_t value)
{
    std::unique_ptr<uint8_t[]> block(new uint8_t[size_t(capacity)]);
    std::fill_n(block.get(), used, value);
    return block;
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
        QVERIFY(output.create(instance, label));
        QVERIFY(output.sender());
        QCOMPARE(ndistandin::findSender(name.toStdString()), output.sender());
        // A line's pacing keeps the pictures' time; the test generator leaves it to the sender.
        QVERIFY(!statsOf(output).clock_video);
        NdiOutput clocked;
        QVERIFY(clocked.create(instance, label + " clocked", QImage(), NdiOutput::VideoClock::BySender));
        QVERIFY(statsOf(clocked).clock_video);
        const QStringList named = log.lines().filter("NDI NAME:");
        QCOMPARE(named.size(), 2);
        QVERIFY(named.first().contains("Korvel " + instance + "-" + label));
    }

    void idlePictureIsTheColourBarsSentAsBgra()
    {
        LogCapture log;
        NdiOutput output;
        QVERIFY(output.create("A", "Line 3"));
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
        QVERIFY(output.create("A", "Line 3"));
        const QImage& picture = output.idlePicture();
        QCOMPARE(picture.size(), QSize(kIdleWidth, kIdleHeight));
        const uint8_t* bgra = picture.constScanLine(y) + x * 4;
        const QColor actual(bgra[2], bgra[1], bgra[0]);
        QVERIFY2(near(actual, colour, 20), qPrintable(actual.name() + " at " + QString::number(x)));
        QCOMPARE(bgra[3], uint8_t(255));
    }

    void givenIdlePictureIsSent_data()
    {
        QTest::addColumn<QImage>("given");
        QTest::addColumn<QImage>("expected");
        QTest::newRow("none: the colour bars") << QImage() << NdiOutput::colourBars();
        QImage grey(kIdleWidth, kIdleHeight, QImage::Format_RGB32);
        grey.fill(QColor(90, 90, 90));
        QTest::newRow("a picture of the caller's") << grey << grey.convertToFormat(QImage::Format_ARGB32);
    }

    void givenIdlePictureIsSent()
    {
        QFETCH(QImage, given);
        QFETCH(QImage, expected);
        NdiOutput output;
        QVERIFY(output.create("A", "Line 3", given));
        QCOMPARE(output.idlePicture(), expected);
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
        QVERIFY(output.create("A", "Line 3"));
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
        QVERIFY(output.create("A", "Line 3"));
        output.setActive(true, true);
        storePicture(output, AV_PIX_FMT_UYVY422, 64, 36, 128, kStoredRed, kStoredBlue);
        NDIlib_video_frame_v2_t frame{};
        frame.xres = 64;
        frame.yres = 36;
        frame.FourCC = NDIlib_FourCC_video_type_UYVY;
        frame.line_stride_in_bytes = 128;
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
        QCOMPARE(output.currentBufferIndex(), -1);
        QCOMPARE(output.currentPicture().layout, AV_PIX_FMT_NONE);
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
        QVERIFY(output.create("A", "Line 1"));
        QCOMPARE(output.receiverCount(), 4);
        const NDIlib_tally_t tally = output.tally();
        QVERIFY(tally.on_program && tally.on_preview);
        QCOMPARE(network.polls(), 2);
        QCOMPARE(network.longestWaitMs(), 0u);
    }

    // Each picture's block becomes the next buffer; the block given back is the one that buffer
    // replaced: the ring's own at first, then the blocks handed over a turn before.
    void buffersCycleThroughTheRing()
    {
        const int ringBytes = 64 * 36 * 2;
        const PictureGeometry picture{64, 36, 128, AV_PIX_FMT_UYVY422};
        NdiOutput output;
        output.allocBuffers(ringBytes);
        QCOMPARE(output.currentBufferIndex(), -1);
        std::vector<uint8_t*> handedOver;
        std::vector<std::unique_ptr<uint8_t[]>> givenBack;
        QList<int> indices;
        for (int i = 0; i < 2 * NdiOutput::kBufferCount; ++i) {
            std::unique_ptr<uint8_t[]> block = filledBlock(ringBytes, ringBytes, uint8_t(i));
            int32_t capacity = ringBytes;
            handedOver.push_back(block.get());
            QCOMPARE(output.handOverNextBuffer(block, capacity, picture), handedOver.back());
            QCOMPARE(capacity, ringBytes);
            givenBack.push_back(std::move(block));
            indices << output.currentBufferIndex();
        }
        QCOMPARE(indices, QList<int>({0, 1, 2, 3, 0, 1, 2, 3}));
        std::set<uint8_t*> ringsOwn;
        for (int i = 0; i < NdiOutput::kBufferCount; ++i)
            ringsOwn.insert(givenBack[size_t(i)].get());
        QCOMPARE(ringsOwn.size(), size_t(NdiOutput::kBufferCount));
        QVERIFY(!ringsOwn.count(nullptr));
        for (int i = 0; i < NdiOutput::kBufferCount; ++i)
            QCOMPARE(givenBack[size_t(i + NdiOutput::kBufferCount)].get(), handedOver[size_t(i)]);
    }

    void handOverExchangesBlocksOfEverySize_data()
    {
        QTest::addColumn<int>("blockCapacity");
        QTest::newRow("ring's size") << 64 * 36 * 2;
        QTest::newRow("larger pictures") << 128 * 72 * 2;
        QTest::newRow("smaller pictures") << 32 * 18 * 2;
    }

    // A picture's block always becomes the ring's next buffer, so that the ring follows a change
    // of picture size without a copy; its entry gets the buffer it replaced with that buffer's
    // size, by which the pool knows whether to keep it.
    void handOverExchangesBlocksOfEverySize()
    {
        QFETCH(int, blockCapacity);
        const int ringBytes = 64 * 36 * 2;
        NdiOutput output;
        output.allocBuffers(ringBytes);
        for (int i = 0; i < 2 * NdiOutput::kBufferCount; ++i) {
            std::unique_ptr<uint8_t[]> block = filledBlock(blockCapacity, blockCapacity, uint8_t(i));
            int32_t capacity = blockCapacity;
            uint8_t* const picture = block.get();
            uint8_t* const sent = output.handOverNextBuffer(block, capacity, {32, 18, 64, AV_PIX_FMT_UYVY422});
            QCOMPARE(sent, picture);
            QVERIFY(block && block.get() != picture);
            QCOMPARE(output.currentBufferIndex(), i % NdiOutput::kBufferCount);
            QCOMPARE(capacity, i < NdiOutput::kBufferCount ? ringBytes : blockCapacity);
            QCOMPARE(int(std::count(sent, sent + blockCapacity, uint8_t(i))), blockCapacity);
        }
    }

    void nothingIsHandedOverWithoutABlock()
    {
        NdiOutput output;
        output.allocBuffers(64);
        std::unique_ptr<uint8_t[]> block;
        int32_t capacity = 0;
        QCOMPARE(output.handOverNextBuffer(block, capacity, {8, 4, 16, AV_PIX_FMT_UYVY422}), nullptr);
        QCOMPARE(output.currentBufferIndex(), -1);
        QCOMPARE(capacity, 0);
    }

    void reallocationFreesTheOldBuffers()
    {
        LogCapture log;
        NdiOutput output;
        output.allocBuffers(320 * 180 * 2);
        QCOMPARE(log.count("-- FREE BUFF "), 0);
        writeHalves(output, AV_PIX_FMT_UYVY422, 320, 180, 640, kStoredRed, kStoredBlue);

        output.allocBuffers(640 * 360 * 3 / 2);
        const QStringList freed = log.lines().filter("-- FREE BUFF ");
        QCOMPARE(freed.size(), NdiOutput::kBufferCount);
        QCOMPARE(output.currentBufferIndex(), -1);
        QCOMPARE(output.currentPicture().layout, AV_PIX_FMT_NONE);
        // Every buffer is of the new size now, the one that held the old picture too.
        for (int i = 0; i < NdiOutput::kBufferCount; ++i) {
            std::unique_ptr<uint8_t[]> block(new uint8_t[16]);
            int32_t capacity = 16;
            QVERIFY(output.handOverNextBuffer(block, capacity, {8, 4, 8, AV_PIX_FMT_NV12}));
            QCOMPARE(capacity, 640 * 360 * 3 / 2);
        }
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
        QCOMPARE(preview.format(), QImage::Format_RGB32);
        const QString mismatch = halvesMismatch(preview, kRed, kBlue);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void previewFollowsANewPictureSize_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("stride");
        QTest::addColumn<bool>("publisherLeaves");
        QTest::newRow("smaller, as UYVY") << int(AV_PIX_FMT_UYVY422) << QSize(160, 90) << 320 << false;
        QTest::newRow("larger, padded rows") << int(AV_PIX_FMT_YUV420P) << QSize(424, 240) << 448 << false;
        QTest::newRow("larger, as NV12") << int(AV_PIX_FMT_NV12) << QSize(640, 360) << 640 << false;
        QTest::newRow("next connection") << int(AV_PIX_FMT_UYVY422) << QSize(160, 90) << 320 << true;
    }

    // Another size and layout, within a connection or in the next: the scaler must follow, and
    // read the picture with its own geometry (a wrong one shears or mixes the halves).
    void previewFollowsANewPictureSize()
    {
        QFETCH(int, layout);
        QFETCH(QSize, size);
        QFETCH(int, stride);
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
            storePicture(output, layout, size.width(), size.height(), stride, kStoredBlue, kStoredRed);
        } else {
            writeHalves(output, layout, size.width(), size.height(), stride, kStoredBlue, kStoredRed);
        }
        QVERIFY(output.getPreview(preview));
        const QString mismatch = halvesMismatch(preview, kBlue, kRed);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void previewWhileTheRingTurns_data()
    {
        QTest::addColumn<QSize>("otherSize");
        QTest::newRow("one size") << QSize(320, 180);
        QTest::newRow("sizes taking turns") << QSize(480, 270);
    }

    // The sending thread turns the ring while the window asks for previews; each picture comes
    // in a block of its own size, as the pool hands them over.
    void previewWhileTheRingTurns()
    {
        QFETCH(QSize, otherSize);
        NdiOutput output;
        output.setActive(true, true);
        storePicture(output, AV_PIX_FMT_NV12, 320, 180, 320, kStoredRed, kStoredBlue);
        // Every picture sent is red on the left, so any complete buffer previews red there.
        const std::vector<uint8_t> pictures[2] = {
            halves(AV_PIX_FMT_NV12, 320, 180, 320, kStoredRed, kStoredBlue),
            halves(AV_PIX_FMT_NV12, otherSize.width(), otherSize.height(), otherSize.width(), kStoredRed, kStoredBlue)};
        const PictureGeometry geometries[2] = {{320, 180, 320, AV_PIX_FMT_NV12},
                                               {otherSize.width(), otherSize.height(), otherSize.width(), AV_PIX_FMT_NV12}};
        std::thread sending([&output, &pictures, &geometries] {
            for (int i = 0; i < 1000; ++i)
                handOverPicture(output, pictures[i % 2].data(), pictures[i % 2].size(), geometries[i % 2]);
        });
        int shown = 0;
        for (int i = 0; i < 20; ++i) {
            QImage preview;
            shown += output.getPreview(preview) && near(preview.pixelColor(40, 180), kRed, 12) ? 1 : 0;
        }
        sending.join();
        QCOMPARE(shown, 20);
    }

    void previewAtTheSizeAsked_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a tile of eight, YV12") << int(AV_PIX_FMT_YUV420P) << QSize(124, 69);
        QTest::newRow("odd sides, NV12") << int(AV_PIX_FMT_NV12) << QSize(253, 141);
        QTest::newRow("another aspect, UYVY") << int(AV_PIX_FMT_UYVY422) << QSize(200, 200);
        QTest::newRow("larger than the picture") << int(AV_PIX_FMT_YUV420P) << QSize(1280, 720);
    }

    // The preview is made at the size asked, as RGB32 with every alpha byte 255 (a painter
    // may take it as premultiplied), and reads as the picture: halves and all.
    void previewAtTheSizeAsked()
    {
        QFETCH(int, layout);
        QFETCH(QSize, size);
        NdiOutput output;
        output.setActive(true, true);
        storePicture(output, layout, 320, 180, layout == AV_PIX_FMT_UYVY422 ? 640 : 320, kStoredRed, kStoredBlue);
        QImage preview;
        QVERIFY(output.getPreview(preview, size));
        QCOMPARE(preview.size(), size);
        QCOMPARE(preview.format(), QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(preview.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                QVERIFY2(qAlpha(row[x]) == 255, qPrintable(QString("alpha %1 at %2,%3").arg(qAlpha(row[x])).arg(x).arg(y)));
        }
        const QString mismatch = scaledHalvesMismatch(preview, kRed, kBlue);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The size asked may change from one call to the next (a tile resized), with the picture's
    // own format changing in between too.
    void previewFollowsTheSizeAsked()
    {
        NdiOutput output;
        output.setActive(true, true);
        storePicture(output, AV_PIX_FMT_YUV420P, 320, 180, 320, kStoredRed, kStoredBlue);
        QImage preview;
        for (const QSize& size : {QSize(124, 69), QSize(526, 296), QSize(124, 69), QSize(640, 360)}) {
            QVERIFY(output.getPreview(preview, size));
            QCOMPARE(preview.size(), size);
            const QString mismatch = scaledHalvesMismatch(preview, kRed, kBlue);
            QVERIFY2(mismatch.isEmpty(), qPrintable(QString("%1x%2: %3").arg(size.width()).arg(size.height()).arg(mismatch)));
        }
        writeHalves(output, AV_PIX_FMT_NV12, 424, 240, 448, kStoredBlue, kStoredRed);
        QVERIFY(output.getPreview(preview, QSize(200, 112)));
        QCOMPARE(preview.size(), QSize(200, 112));
        const QString mismatch = scaledHalvesMismatch(preview, kBlue, kRed);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // Without a size the preview is 640x360, as it always was.
        QVERIFY(output.getPreview(preview));
        QCOMPARE(preview.size(), QSize(NdiOutput::kPreviewWidth, NdiOutput::kPreviewHeight));
    }

    void noPreviewOfAnUnusableSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("empty") << QSize(0, 0);
        QTest::newRow("no height") << QSize(100, 0);
        QTest::newRow("negative") << QSize(-1, 50);
        QTest::newRow("invalid") << QSize();
        QTest::newRow("too wide") << QSize(NdiOutput::kPreviewMaxSide + 1, 100);
        QTest::newRow("too high") << QSize(100, NdiOutput::kPreviewMaxSide + 1);
    }

    void noPreviewOfAnUnusableSize()
    {
        QFETCH(QSize, size);
        NdiOutput output;
        output.setActive(true, true);
        storePicture(output, AV_PIX_FMT_YUV420P, 320, 180, 320, kStoredRed, kStoredBlue);
        QImage preview;
        QVERIFY(!output.getPreview(preview, size));
        QVERIFY(preview.isNull());
        // A usable size afterwards still gets its preview.
        QVERIFY(output.getPreview(preview, QSize(160, 90)));
        QCOMPARE(preview.size(), QSize(160, 90));
    }

    void noPreviewWithoutAUsablePicture_data()
    {
        QTest::addColumn<bool>("allocate");
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("publisherLeaves");
        QTest::addColumn<int>("declaredStride");
        QTest::newRow("before any picture") << false << false << false << 320;
        // The ring is sized with the first picture, which is handed over just before its send.
        QTest::newRow("buffers sized, nothing written") << true << false << false << 320;
        QTest::newRow("after the publisher left") << true << true << true << 320;
        // The geometry comes with each picture: one that does not fit its block is not read.
        QTest::newRow("stride wider than the block holds") << true << true << false << 640;
        QTest::newRow("stride narrower than a row") << true << true << false << 160;
    }

    void noPreviewWithoutAUsablePicture()
    {
        QFETCH(bool, allocate);
        QFETCH(bool, write);
        QFETCH(bool, publisherLeaves);
        QFETCH(int, declaredStride);
        const int blockBytes = storedBytes(AV_PIX_FMT_YUV420P, 320, 180);
        NdiOutput output;
        output.setActive(true, true);
        if (allocate)
            output.allocBuffers(blockBytes);
        if (write) {
            const std::vector<uint8_t> picture = halves(AV_PIX_FMT_YUV420P, 320, 180, 320, kStoredRed, kStoredBlue);
            handOverPicture(output, picture.data(), picture.size(), {320, 180, declaredStride, AV_PIX_FMT_YUV420P});
        }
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

QTEST_MAIN(TestNdiOutput)
#include "tst_ndioutput.moc"
