// Pictures the NDI receivers would decode in the wrong colours are converted to BT.709 in
// limited range before they are sent; the others pass as they are.
#include "frmarray.h"
#include "logcapture.h"
#include "picturelayout.h"
#include "receivercolours.h"
#include "streamtiming.h"
#include "syntheticframes.h"
#include "videohandler.h"

#include <QtTest>

// Both enums are QTest data columns, so each has to be a registered metatype.
Q_DECLARE_METATYPE(AVPixelFormat)
Q_DECLARE_METATYPE(AVColorSpace)

class TestReceiverColours : public QObject
{
    Q_OBJECT

private slots:
    void filterForThePicture_data()
    {
        QTest::addColumn<AVPixelFormat>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<AVColorSpace>("tag");
        QTest::addColumn<bool>("fullRangeTag");
        QTest::addColumn<QString>("filter");
        // The expected filter for 525-line BT.601 input. Every filter in the table ends in BT.709
        // at tv range, and irange switches to pc only for full-range input.
        const QString bt601 = "colorspace=iall=bt601-6-525:all=bt709:irange=tv:range=tv:fast=1";
        const auto yuv = AV_PIX_FMT_YUV420P;
        const auto none = AVCOL_SPC_UNSPECIFIED;
        QTest::newRow("HD tagged BT.709") << yuv << QSize(1280, 720) << AVCOL_SPC_BT709 << false << "";
        QTest::newRow("SD tagged BT.709") << yuv << QSize(640, 360) << AVCOL_SPC_BT709 << false << "";
        QTest::newRow("HD untagged") << yuv << QSize(1280, 720) << none << false << "";
        QTest::newRow("1920 wide untagged") << yuv << QSize(1920, 1080) << none << false << "";
        // Untagged pictures are judged by their size: 1280x720 and 1920x1080 pass, but 1024x576
        // gets BT.601 even though it is wide.
        QTest::newRow("576 high, wide, untagged") << yuv << QSize(1024, 576) << none << false << bt601;
        QTest::newRow("SD untagged") << yuv << QSize(640, 360) << none << false << bt601;
        QTest::newRow("SD tagged SMPTE 170M") << yuv << QSize(640, 360) << AVCOL_SPC_SMPTE170M << false << bt601;
        QTest::newRow("HD tagged BT.470BG") << yuv << QSize(1280, 720) << AVCOL_SPC_BT470BG << false
                                            << "colorspace=iall=bt601-6-625:all=bt709:irange=tv:range=tv:fast=1";
        // Full range is detected either from a J pixel format or from a JPEG range tag on a normal
        // format. BT.470BG maps to the 625-line BT.601 variant instead.
        QTest::newRow("SD full range, by format") << AV_PIX_FMT_YUVJ420P << QSize(640, 360) << none << false
                                                  << "colorspace=iall=bt601-6-525:all=bt709:irange=pc:range=tv:fast=1";
        QTest::newRow("HD BT.709 full range, by tag") << yuv << QSize(1280, 720) << AVCOL_SPC_BT709 << true
                                                      << "colorspace=iall=bt709:all=bt709:irange=pc:range=tv:fast=1";
        QTest::newRow("HD BT.2020") << yuv << QSize(1920, 1080) << AVCOL_SPC_BT2020_NCL << false
                                    << "colorspace=iall=bt2020:all=bt709:irange=tv:range=tv:fast=1";
        QTest::newRow("nv12 untagged SD") << AV_PIX_FMT_NV12 << QSize(640, 360) << none << false << bt601;
    }

    void filterForThePicture()
    {
        QFETCH(AVPixelFormat, format);
        QFETCH(QSize, size);
        QFETCH(AVColorSpace, tag);
        QFETCH(bool, fullRangeTag);
        QFETCH(QString, filter);
        // The frame carries no pixel data, only format, size and tags, so the filter is chosen
        // from metadata alone.
        ff::FramePtr frame = ff::makeFrame();
        frame->format = format;
        frame->width = size.width();
        frame->height = size.height();
        frame->colorspace = tag;
        frame->color_range = fullRangeTag ? AVCOL_RANGE_JPEG : AVCOL_RANGE_UNSPECIFIED;
        QCOMPARE(QString::fromStdString(receiverColourFilter(frame.get())), filter);
    }

    void recolouringRulesOutPassingThrough_data()
    {
        QTest::addColumn<AVPixelFormat>("decoded");
        QTest::addColumn<bool>("forceUyvy");
        QTest::addColumn<AVPixelFormat>("pool");
        QTest::addColumn<uint32_t>("fourCC");
        QTest::newRow("4:2:0") << AV_PIX_FMT_YUV420P << false << AV_PIX_FMT_YUV420P << uint32_t(NDIlib_FourCC_video_type_YV12);
        QTest::newRow("nv12") << AV_PIX_FMT_NV12 << false << AV_PIX_FMT_YUV420P << uint32_t(NDIlib_FourCC_video_type_YV12);
        QTest::newRow("forced uyvy") << AV_PIX_FMT_NV12 << true << AV_PIX_FMT_UYVY422 << uint32_t(NDIlib_FourCC_video_type_UYVY);
    }

    void recolouringRulesOutPassingThrough()
    {
        QFETCH(AVPixelFormat, decoded);
        QFETCH(bool, forceUyvy);
        QFETCH(AVPixelFormat, pool);
        QFETCH(uint32_t, fourCC);
        // With recolouring required, every row must convert. NV12 is then stored as YUV420P and
        // sent as YV12, and forced UYVY is stored as UYVY422.
        const PictureLayout layout = PictureLayout::choose(decoded, forceUyvy, true);
        QVERIFY(layout.convert);
        QCOMPARE(layout.poolFormat, pool);
        QCOMPARE(layout.fourCC, fourCC);
    }

    // A BT.601 colour comes out as the same colour in BT.709: Y 120, Cb 90, Cr 200 is about
    // R 236, G 78, B 44, which BT.709 writes as Y 109, Cb 98, Cr 199.
    void convertsTheMatrixOfStoredPictures()
    {
        FRMArray pool(FRMArray::kVideo);
        StreamTiming timing;
        timing.startTime = 0;
        VideoHandler handler(pool, timing);
        // No output is given, and UYVY is not forced, so the picture is stored as YV12 and read
        // straight from the pool.
        handler.configure(false, {25, 1}, {1, 1000}, nullptr, nullptr);
        const uint8_t values[3] = {120, 90, 200};
        ff::FramePtr picture = SyntheticFrames::picture(AV_PIX_FMT_YUV420P, 64, 36, values, 32);
        // The SMPTE 170M tag alone marks the picture as BT.601, which sends it through the
        // conversion.
        picture->colorspace = AVCOL_SPC_SMPTE170M;
        picture->pts = 40;
        LogCapture log;
        handler.handleVideoFrame(picture.get(), {25, 1});

        QVERIFY(log.contains("COLORS TO BT.709:"));
        QCOMPARE(uint32_t(handler.fourCC()), NDIlib_FourCC_video_type_YV12);
        FrameEntry entry;
        // The picture's pts of 40 makes it due at 40, so exactly this entry is popped.
        QVERIFY(pool.popDue(entry, 40));
        const int stride = entry.picture.lineStride;
        // With half-width, half-height chroma planes each is luma/4 bytes, so V starts at luma and
        // U at luma + luma/4. At a stride of 64 that is 2304 and 2880.
        const int luma = stride * 36;
        // Stored as Y, then V, then U.
        QVERIFY2(qAbs(int(entry.data[0]) - 109) <= 2, qPrintable(QString::number(entry.data[0])));
        QVERIFY2(qAbs(int(entry.data[luma]) - 199) <= 2, qPrintable(QString::number(entry.data[luma])));
        QVERIFY2(qAbs(int(entry.data[luma + luma / 4]) - 98) <= 2, qPrintable(QString::number(entry.data[luma + luma / 4])));
        // Returns the entry's storage to the pool once it has been read.
        pool.release(entry);
    }
};

// The test needs no application object, so none is created.
QTEST_APPLESS_MAIN(TestReceiverColours)
#include "tst_receivercolours.moc"
