#include "ffmpegptr.h"
#include "framerate.h"

#include <QtTest>

class TestFrameRate : public QObject
{
    Q_OBJECT
private slots:
    void detect_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<int>("fps");
        QTest::newRow("29.97") << 30000 << 1001 << 30;
        QTest::newRow("30") << 30 << 1 << 30;
        QTest::newRow("59.94") << 60000 << 1001 << 60;
        QTest::newRow("60") << 60 << 1 << 60;
        QTest::newRow("23.976") << 24000 << 1001 << 23;
        QTest::newRow("24") << 24 << 1 << 24;
        QTest::newRow("25") << 25 << 1 << 25;
        QTest::newRow("50") << 50 << 1 << 50;
        QTest::newRow("just above 29") << 2901 << 100 << 30;
        QTest::newRow("29 itself is truncated") << 29 << 1 << 29;
        QTest::newRow("32 itself is truncated") << 32 << 1 << 32;
        QTest::newRow("57 itself is truncated") << 57 << 1 << 57;
        QTest::newRow("below one frame a second") << 1 << 2 << 0;
        QTest::newRow("no rate") << 0 << 0 << 0;
    }

    void detect()
    {
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(int, fps);
        QCOMPARE(FrameRate::detect({num, den}), fps);
    }

    void manualRateWinsOverDetection()
    {
        QCOMPARE(FrameRate::inUse(25, {30000, 1001}), 25);
        QCOMPARE(FrameRate::inUse(0, {30000, 1001}), 30);
    }

    void averageRateWhenBaseRateHasNoDenominator()
    {
        ff::InputContextPtr context(avformat_alloc_context());
        AVStream* stream = avformat_new_stream(context.get(), nullptr);
        stream->r_frame_rate = {25, 0};
        stream->avg_frame_rate = {60000, 1001};
        QCOMPARE(FrameRate::ofStream(stream).num, 60000);
        QCOMPARE(FrameRate::ofStream(stream).den, 1001);

        stream->r_frame_rate = {50, 1};
        QCOMPARE(FrameRate::ofStream(stream).num, 50);
    }
};

QTEST_GUILESS_MAIN(TestFrameRate)
#include "tst_framerate.moc"
