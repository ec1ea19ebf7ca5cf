#include "frmarray.h"
#include "logcapture.h"
#include "ndioutput.h"
#include "picturelayout.h"
#include "streamtiming.h"
#include "syntheticframes.h"
#include "videohandler.h"

#include <QtTest>

Q_DECLARE_METATYPE(AVPixelFormat)

class TestVideoConversion : public QObject
{
    Q_OBJECT

private slots:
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
        handler.configure(false, {30, 1}, {1, 1000}, &output, [&] { initialised = true; });

        const uint8_t values[3] = {0x51, 0xa2, 0};
        ff::FramePtr picture = SyntheticFrames::picture(AV_PIX_FMT_NV12, 128, 72, values, 32);
        picture->pts = 1000;
        picture->colorspace = AVCOL_SPC_BT709; // as the receivers decode it: nothing to convert
        LogCapture log;
        handler.handleVideoFrame(picture.get(), {30, 1});

        QVERIFY(initialised);
        QVERIFY(log.contains("WITHOUT color conversion."));
        QCOMPARE(uint32_t(handler.fourCC()), NDIlib_FourCC_video_type_NV12);
        QCOMPARE(output.layout(), int(AV_PIX_FMT_NV12));
        QCOMPARE(output.width(), 128);
        QCOMPARE(output.lineStride(), picture->linesize[0]);
        QCOMPARE(pool.blockSize(), 72 * picture->linesize[0] * 3 / 2);
        QCOMPARE(timing.lastVideoTime.load(), int64_t(1000));

        FrameEntry entry;
        QVERIFY(pool.popDue(entry, 1000));
        QCOMPARE(entry.duration, 1000.0 / 30);
        const int luma = 72 * picture->linesize[0];
        QCOMPARE(entry.size, luma * 3 / 2);
        QCOMPARE(entry.data[0], uint8_t(0x51));
        QCOMPARE(entry.data[luma - 1], uint8_t(0x51));
        QCOMPARE(entry.data[luma], uint8_t(0xa2));
        QCOMPARE(entry.data[entry.size - 1], uint8_t(0xa2));
        pool.release(entry);
    }

    void convertsOtherLayoutsThroughTheFilterGraph()
    {
        FRMArray pool(FRMArray::kVideo);
        StreamTiming timing;
        timing.startTime = 0;
        VideoHandler handler(pool, timing);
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
        QCOMPARE(entry.size, 36 * 128);
        QCOMPARE(entry.data[0], uint8_t(128));
        QCOMPARE(entry.data[1], uint8_t(128));
        QCOMPARE(entry.data[entry.size - 1], uint8_t(128));
        pool.release(entry);
    }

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
