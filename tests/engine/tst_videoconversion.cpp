/*
 * Checks the path from a decoded picture to NDI: which layout PictureLayout::choose picks for each
 * decoded format, how VideoHandler stores pictures in an FRMArray pool either as they are or
 * through a conversion filter graph, how it follows a change of picture format within one
 * connection, which pictures it discards by time and that it waits for a usable frame rate. Each
 * test sets up a pool and a StreamTiming with startTime 0, configures a VideoHandler, feeds it
 * synthetic frames whose planes are filled with fixed values, then pops entries from the pool and
 * checks their geometry, sizes and the bytes at the edges of each plane. Some tests also pass
 * entries to an NdiOutput or a StreamSender and read back what the sender recorded through
 * ndistandin::stats.
 */
#include "frmarray.h"
#include "logcapture.h"
#include "ndioutput.h"
#include "ndistandin.h"
#include "picturelayout.h"
#include "streamsender.h"
#include "streamtiming.h"
#include "syntheticframes.h"
#include "videohandler.h"

#include <QtTest>

// Registering these enums lets them serve as data-table columns and be read back with QFETCH.
Q_DECLARE_METATYPE(AVPixelFormat)
Q_DECLARE_METATYPE(AVColorSpace)

class TestVideoConversion : public QObject
{
    Q_OBJECT

private slots:
    // Planar 4:2:0 and NV12 pass through untouched; 4:2:2, 4:4:4 and full-range YUVJ420P are
    // converted to planar 4:2:0, and forcing UYVY converts from any format. The factor is bytes
    // per pixel: 1.5 for 4:2:0 (a full luma plane plus two quarter-size chroma planes, 1 + 0.25 +
    // 0.25) and 2.0 for packed UYVY.
    void choosesLayout_data()
    {
        QTest::addColumn<AVPixelFormat>("decoded");
        QTest::addColumn<bool>("forceUyvy");
        QTest::addColumn<bool>("convert");
        QTest::addColumn<AVPixelFormat>("pool");
        QTest::addColumn<uint32_t>("fourCC");
        QTest::addColumn<double>("factor");
        QTest::newRow("4:2:0 as is") << AV_PIX_FMT_YUV420P << false << false << AV_PIX_FMT_YUV420P << uint32_t(NDIlib_FourCC_video_type_YV12) << 1.5;
        QTest::newRow("nv12 as is") << AV_PIX_FMT_NV12 << false << false << AV_PIX_FMT_NV12 << uint32_t(NDIlib_FourCC_video_type_NV12) << 1.5;
        QTest::newRow("4:2:2 converted") << AV_PIX_FMT_YUV422P << false << true << AV_PIX_FMT_YUV420P << uint32_t(NDIlib_FourCC_video_type_YV12) << 1.5;
        QTest::newRow("4:4:4 converted") << AV_PIX_FMT_YUV444P << false << true << AV_PIX_FMT_YUV420P << uint32_t(NDIlib_FourCC_video_type_YV12) << 1.5;
        QTest::newRow("full range converted") << AV_PIX_FMT_YUVJ420P << false << true << AV_PIX_FMT_YUV420P << uint32_t(NDIlib_FourCC_video_type_YV12) << 1.5;
        QTest::newRow("forced uyvy from 4:2:0") << AV_PIX_FMT_YUV420P << true << true << AV_PIX_FMT_UYVY422 << uint32_t(NDIlib_FourCC_video_type_UYVY) << 2.0;
        QTest::newRow("forced uyvy from nv12") << AV_PIX_FMT_NV12 << true << true << AV_PIX_FMT_UYVY422 << uint32_t(NDIlib_FourCC_video_type_UYVY) << 2.0;
    }

    void choosesLayout()
    {
        QFETCH(AVPixelFormat, decoded);
        QFETCH(bool, forceUyvy);
        QFETCH(bool, convert);
        QFETCH(AVPixelFormat, pool);
        QFETCH(uint32_t, fourCC);
        QFETCH(double, factor);
        const PictureLayout layout = PictureLayout::choose(decoded, forceUyvy);
        QCOMPARE(layout.convert, convert);
        QCOMPARE(layout.poolFormat, pool);
        QCOMPARE(layout.fourCC, fourCC);
        QCOMPARE(layout.bytesPerPixel, factor);
    }

    // The four bytes of each constant, taken in the order they lie in memory, must spell the name
    // NDI uses for that format.
    void fourCCsReadAsNdiNamesThem()
    {
        const auto text = [](uint32_t fourCC) { return QByteArray(reinterpret_cast<const char*>(&fourCC), 4); };
        QCOMPARE(text(NDIlib_FourCC_video_type_YV12), QByteArray("YV12"));
        QCOMPARE(text(NDIlib_FourCC_video_type_UYVY), QByteArray("UYVY"));
    }

    // Hardware decoders hand over NV12: it must reach the pool untouched.
    void nv12PicturesStayNv12()
    {
        FRMArray pool(FRMArray::kVideo);
        StreamTiming timing;
        timing.startTime = 0;
        NdiOutput output;
        bool initialised = false;
        VideoHandler handler(pool, timing);
        // The callback only records that the handler finished initialising; the test checks it
        // after the first picture.
        handler.configure(false, {30, 1}, {1, 1000}, &output, [&] { initialised = true; });

        // NV12 has two planes, so only the luma value 0x51 and the interleaved chroma value 0xa2
        // are used and the third entry is ignored.
        const uint8_t values[3] = {0x51, 0xa2, 0};
        ff::FramePtr picture = SyntheticFrames::picture(AV_PIX_FMT_NV12, 128, 72, values, 32);
        picture->pts = 1000;
        picture->colorspace = AVCOL_SPC_BT709; // as the receivers decode it: nothing to convert
        LogCapture log;
        handler.handleVideoFrame(picture.get(), {30, 1});

        QVERIFY(initialised);
        QVERIFY(log.contains("WITHOUT color conversion."));
        QCOMPARE(uint32_t(handler.fourCC()), NDIlib_FourCC_video_type_NV12);
        // The block holds 72 luma rows plus half as many rows of interleaved chroma at the same
        // stride, so a stride of 128 gives 72 × 128 × 3 / 2 = 13824 bytes.
        QCOMPARE(pool.blockSize(), 72 * picture->linesize[0] * 3 / 2);
        QCOMPARE(timing.lastVideoTime.load(), int64_t(1000));

        FrameEntry entry;
        QVERIFY(pool.popDue(entry, 1000));
        QCOMPARE(entry.picture.layout, AV_PIX_FMT_NV12);
        QCOMPARE(entry.picture.width, 128);
        QCOMPARE(entry.picture.height, 72);
        QCOMPARE(entry.picture.lineStride, picture->linesize[0]);
        // The duration comes from the 30/1 frame rate: 1000 / 30 ≈ 33.3 ms.
        QCOMPARE(entry.duration, 1000.0 / 30);
        const int luma = 72 * picture->linesize[0];
        QCOMPARE(entry.size, luma * 3 / 2);
        // The first and last bytes of the luma region and of the chroma region show that both
        // planes were copied one after the other, with no gap or overlap between them.
        QCOMPARE(entry.data[0], uint8_t(0x51));
        QCOMPARE(entry.data[luma - 1], uint8_t(0x51));
        QCOMPARE(entry.data[luma], uint8_t(0xa2));
        QCOMPARE(entry.data[entry.size - 1], uint8_t(0xa2));
        // The output's ring was sized as the pool's blocks: it gives back a buffer of that size.
        QVERIFY(output.handOverNextBuffer(entry.data, entry.capacity, entry.picture));
        QCOMPARE(entry.capacity, pool.blockSize());
        // The entry must be released so that its block goes back to the pool.
        pool.release(entry);
    }

    void convertsOtherLayoutsThroughTheFilterGraph()
    {
        FRMArray pool(FRMArray::kVideo);
        StreamTiming timing;
        timing.startTime = 0;
        VideoHandler handler(pool, timing);
        // With true as the first argument, even a format that choose would convert to planar 4:2:0
        // ends up as UYVY; there is no output and no callback here.
        handler.configure(true, {25, 1}, {1, 1000}, nullptr, nullptr);

        // Mid grey with neutral chroma keeps its values through any conversion.
        const uint8_t values[3] = {128, 128, 128};
        ff::FramePtr picture = SyntheticFrames::picture(AV_PIX_FMT_YUV444P, 64, 36, values, 32);
        picture->pts = 40;
        LogCapture log;
        handler.handleVideoFrame(picture.get(), {25, 1});

        QVERIFY(log.contains("WILL USE COLOR-CONVERSION FILTER TO UYVY. Init filter:"));
        QVERIFY(log.contains("FILTER GRAPH:"));
        QCOMPARE(uint32_t(handler.fourCC()), NDIlib_FourCC_video_type_UYVY);
        FrameEntry entry;
        QVERIFY(pool.popDue(entry, 40));
        // UYVY packs 2 bytes per pixel, so 64 pixels make 128 bytes a row and 36 rows make 4608
        // bytes, which assumes no padding at the end of a row.
        QCOMPARE(entry.size, 36 * 128);
        // UYVY interleaves U, Y, V, Y, so the first bytes are chroma and luma, and every one of
        // them should still be 128.
        QCOMPARE(entry.data[0], uint8_t(128));
        QCOMPARE(entry.data[1], uint8_t(128));
        QCOMPARE(entry.data[entry.size - 1], uint8_t(128));
        pool.release(entry);
    }

    // Each row changes one thing after the first 64×36 planar 4:2:0 BT.709 picture. The stored
    // column is the layout expected in the pool: 4:2:2 is converted to planar 4:2:0, while NV12 is
    // kept as it is.
    void followsAChangeOfPictureFormat_data()
    {
        QTest::addColumn<AVPixelFormat>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<AVColorSpace>("colorspace");
        QTest::addColumn<AVPixelFormat>("stored");
        QTest::newRow("larger") << AV_PIX_FMT_YUV420P << QSize(320, 180) << AVCOL_SPC_BT709 << AV_PIX_FMT_YUV420P;
        QTest::newRow("smaller") << AV_PIX_FMT_YUV420P << QSize(32, 18) << AVCOL_SPC_BT709 << AV_PIX_FMT_YUV420P;
        QTest::newRow("4:2:0 to 4:2:2") << AV_PIX_FMT_YUV422P << QSize(64, 36) << AVCOL_SPC_BT709 << AV_PIX_FMT_YUV420P;
        QTest::newRow("colours to convert") << AV_PIX_FMT_YUV420P << QSize(64, 36) << AVCOL_SPC_SMPTE170M << AV_PIX_FMT_YUV420P;
        QTest::newRow("to NV12") << AV_PIX_FMT_NV12 << QSize(100, 50) << AVCOL_SPC_BT709 << AV_PIX_FMT_NV12;
    }

    // A picture of another size, pixel format or colours than the first sets up the picture path
    // anew within the connection: pictures queued before keep their geometry, the new ones are
    // stored as NDI will be told, pacing is not started again and the sender declares each
    // picture as it is.
    void followsAChangeOfPictureFormat()
    {
        QFETCH(AVPixelFormat, format);
        QFETCH(QSize, size);
        QFETCH(AVColorSpace, colorspace);
        QFETCH(AVPixelFormat, stored);
        FRMArray pool(FRMArray::kVideo);
        StreamTiming timing;
        timing.startTime = 0;
        NdiOutput output;
        // The output has to exist and be active so that the sender has a target whose statistics
        // can be read.
        QVERIFY(output.create("V", "Line 1"));
        output.setActive(true, false);
        int initialised = 0;
        VideoHandler handler(pool, timing);
        // Counting calls, not just flagging one, lets the test show that the format change does
        // not run initialisation a second time.
        handler.configure(false, {25, 1}, {1, 1000}, &output, [&] { ++initialised; });
        StreamSender sender;
        sender.configure(&output, {25, 1}, nullptr);

        // Neutral greys keep their values through any conversion.
        const uint8_t firstValues[3] = {100, 128, 128};
        const uint8_t secondValues[3] = {160, 128, 128};
        ff::FramePtr first = SyntheticFrames::picture(AV_PIX_FMT_YUV420P, 64, 36, firstValues, 32);
        first->colorspace = AVCOL_SPC_BT709;
        ff::FramePtr second = SyntheticFrames::picture(format, size.width(), size.height(), secondValues, 32);
        second->colorspace = colorspace;
        LogCapture log;
        first->pts = 40;
        handler.handleVideoFrame(first.get(), {25, 1});
        // The block size is read before the change because new pictures may resize the blocks,
        // while the first entry keeps its old capacity.
        const int firstBlockSize = pool.blockSize();
        // Sending the changed picture twice shows that only the first one triggers a format change
        // and the second follows the new path.
        for (int64_t pts : {80, 120}) {
            second->pts = pts;
            handler.handleVideoFrame(second.get(), {25, 1});
        }

        QCOMPARE(initialised, 1);
        QCOMPARE(log.count("PICTURE FORMAT CHANGE:"), 1);
        QCOMPARE(handler.width(), size.width());
        QCOMPARE(handler.height(), size.height());
        QCOMPARE(uint32_t(handler.fourCC()), PictureLayout::fourCCOf(stored));
        QCOMPARE(pool.count(), 3);
        QCOMPARE(pool.drops(), int64_t(0));

        // Expected geometry per popped entry, in queue order: the first picture keeps its old size
        // and layout, and both later ones take the new ones.
        const QSize sizes[3] = {QSize(64, 36), size, size};
        const AVPixelFormat layouts[3] = {AV_PIX_FMT_YUV420P, stored, stored};
        for (int i = 0; i < 3; ++i) {
            FrameEntry entry;
            // All three pictures are due by time 120, so they come out in the order they were
            // queued.
            QVERIFY(pool.popDue(entry, 120));
            const PictureGeometry picture = entry.picture;
            QCOMPARE(QSize(picture.width, picture.height), sizes[i]);
            QCOMPARE(picture.layout, layouts[i]);
            const int luma = picture.lineStride * picture.height;
            // Planar 4:2:0 and NV12 both take one and a half luma planes, so the same formula
            // checks every row.
            QCOMPARE(entry.size, luma * 3 / 2);
            QVERIFY(entry.size <= entry.capacity);
            QCOMPARE(entry.capacity, i == 0 ? firstBlockSize : pool.blockSize());
            QCOMPARE(entry.data[0], i == 0 ? firstValues[0] : secondValues[0]);
            QCOMPARE(entry.data[luma - 1], i == 0 ? firstValues[0] : secondValues[0]);
            QCOMPARE(entry.data[entry.size - 1], uint8_t(128));

            // After each send the sender's totals must match this entry's own size, stride and
            // FourCC, so each picture is declared as it is stored.
            sender.sendVideo(entry, i);
            const ndistandin::SenderStats sent = ndistandin::stats(output.sender()).value();
            QCOMPARE(sent.video_frames, uint64_t(i + 1));
            QCOMPARE(sent.xres, picture.width);
            QCOMPARE(sent.yres, picture.height);
            QCOMPARE(sent.line_stride, picture.lineStride);
            QCOMPARE(sent.fourcc, PictureLayout::fourCCOf(picture.layout));
            pool.release(entry);
        }
    }

    // At 25 fps a frame lasts 40 ms, so with the clock at 1000 a pts of 920 is two frames back and
    // is discarded, while 921 is kept. Only that one picture is stored, and neither discard counts
    // in drops().
    void dropsPicturesPacingHasPassed()
    {
        FRMArray pool(FRMArray::kVideo);
        StreamTiming timing;
        timing.startTime = 0;
        timing.clock = 1000;
        VideoHandler handler(pool, timing);
        handler.configure(false, {25, 1}, {1, 1000}, nullptr, nullptr);
        const uint8_t values[3] = {16, 128, 128};
        ff::FramePtr picture = SyntheticFrames::picture(AV_PIX_FMT_YUV420P, 64, 36, values, 32);

        picture->pts = 920;  // exactly clock - 2 frames: too old
        handler.handleVideoFrame(picture.get(), {25, 1});
        picture->pts = 921;
        handler.handleVideoFrame(picture.get(), {25, 1});
        picture->pts = AV_NOPTS_VALUE;  // no time: cannot be placed
        handler.handleVideoFrame(picture.get(), {25, 1});

        QCOMPARE(pool.count(), 1);
        QCOMPARE(pool.headTime(), int64_t(921));
        QCOMPARE(pool.drops(), int64_t(0));
    }

    // A frame rate of 0 cannot pace pictures, so the handler logs it, stays uninitialised and
    // stores nothing.
    void waitsForAUsableFrameRate()
    {
        FRMArray pool(FRMArray::kVideo);
        StreamTiming timing;
        timing.startTime = 0;
        VideoHandler handler(pool, timing);
        handler.configure(false, {0, 1}, {1, 1000}, nullptr, nullptr);
        const uint8_t values[3] = {16, 128, 128};
        ff::FramePtr picture = SyntheticFrames::picture(AV_PIX_FMT_YUV420P, 64, 36, values, 32);
        LogCapture log;
        handler.handleVideoFrame(picture.get(), {0, 0});
        QVERIFY(log.contains("BAD FPS"));
        QVERIFY(!handler.isInitialised());
        QCOMPARE(pool.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVideoConversion)
#include "tst_videoconversion.moc"
