/*
 * Tests the frame-rate helpers. `detect` snaps a measured or averaged rational to an exact usual
 * rate, or keeps an odd one, and `text` shows the result. `inUse` lets a manual rate override the
 * detected one. `frameStartNs` and `frameMs` turn a rate and a frame index into times. `ofStream`
 * picks between a stream's declared average rate and its base rate. Table rows feed `detect` and
 * `streamRate` through QFETCH.
 */
#include "ffmpegptr.h"
#include "framerate.h"

#include <QtTest>

// Registering AVRational with Qt's meta-type system lets it be a QTest column type and be read
// back with QFETCH.
Q_DECLARE_METATYPE(AVRational)

class TestFrameRate : public QObject
{
    Q_OBJECT
private slots:
    // Exact rates stay exact; averaged rates a hair off a usual rate are taken as it.
    void detect_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<int>("usedNum");
        QTest::addColumn<int>("usedDen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("29.97") << 30000 << 1001 << 30000 << 1001 << "29.97";
        QTest::newRow("59.94") << 60000 << 1001 << 60000 << 1001 << "59.94";
        QTest::newRow("23.976") << 24000 << 1001 << 24000 << 1001 << "23.976";
        // 989/33 is about 29.9697, a hair under 30000/1001 (about 29.97003), so it snaps to that;
        // 2997/100 is exactly 29.97 and snaps the same way.
        QTest::newRow("29.97 as an average") << 989 << 33 << 30000 << 1001 << "29.97";
        QTest::newRow("29.97 written short") << 2997 << 100 << 30000 << 1001 << "29.97";
        QTest::newRow("25") << 25 << 1 << 25 << 1 << "25";
        // 100/2 comes back reduced to 50/1.
        QTest::newRow("50 unreduced") << 100 << 2 << 50 << 1 << "50";
        QTest::newRow("24.99 as an average") << 2499 << 100 << 25 << 1 << "25";
        QTest::newRow("an odd rate kept") << 31 << 2 << 31 << 2 << "15.5";
        // Half a frame a second comes back as 0/1, the same as having no rate, and is shown as
        // "0".
        QTest::newRow("below one frame a second") << 1 << 2 << 0 << 1 << "0";
        QTest::newRow("no rate") << 0 << 0 << 0 << 1 << "0";
    }

    void detect()
    {
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(int, usedNum);
        QFETCH(int, usedDen);
        QFETCH(QString, shown);
        const AVRational used = FrameRate::detect({num, den});
        QCOMPARE(used.num, usedNum);
        QCOMPARE(used.den, usedDen);
        QCOMPARE(FrameRate::text(used), shown);
    }

    void manualRateWinsOverDetection()
    {
        // A manual 25 overrides a detected 29.97, while a manual 0 leaves the detected rate in
        // use.
        QCOMPARE(FrameRate::inUse(25, {30000, 1001}).num, 25);
        QCOMPARE(FrameRate::inUse(25, {30000, 1001}).den, 1);
        QCOMPARE(FrameRate::inUse(0, {30000, 1001}).num, 30000);
    }

    // An hour of 29.97 is 107892 frames and a fraction; the frame clock must not lose any of it.
    void frameStartsStayExactOverLongRuns()
    {
        // 30000 frames of 1001/30000 s are exactly 1001 s; one frame is 33366666.67 ns, expected
        // as 33366666.
        QCOMPARE(FrameRate::frameStartNs({30000, 1001}, 30000), int64_t(1001) * 1000000000);
        QCOMPARE(FrameRate::frameStartNs({30000, 1001}, 1), int64_t(33366666));
        // A year at 30/1 is 946,080,000 frames, which must come out as exactly 31,536,000 s in
        // nanoseconds.
        const int64_t aYear = int64_t(30) * 3600 * 24 * 365;
        QCOMPARE(FrameRate::frameStartNs({30, 1}, aYear), int64_t(3600) * 24 * 365 * 1000000000);
        QCOMPARE(FrameRate::frameMs({30000, 1001}), 1001.0 / 30);
    }

    // Discovery reads too few pictures for a trustworthy base rate: the rate the encoder declares
    // (FLV's metadata gives it as the average rate) comes first.
    void streamRate_data()
    {
        QTest::addColumn<AVRational>("base");
        QTest::addColumn<AVRational>("average");
        QTest::addColumn<AVRational>("expected");
        QTest::newRow("declared rate over a short estimate") << AVRational{359, 12} << AVRational{30, 1} << AVRational{30, 1};
        QTest::newRow("declared NTSC rate") << AVRational{25, 0} << AVRational{60000, 1001} << AVRational{60000, 1001};
        QTest::newRow("none declared") << AVRational{50, 1} << AVRational{0, 0} << AVRational{50, 1};
        QTest::newRow("none declared, zero numerator") << AVRational{24, 1} << AVRational{0, 1} << AVRational{24, 1};
        // With nothing known ofStream returns 0/0 as it is, whereas detect turns no rate into 0/1.
        QTest::newRow("nothing known") << AVRational{0, 0} << AVRational{0, 0} << AVRational{0, 0};
    }

    void streamRate()
    {
        QFETCH(AVRational, base);
        QFETCH(AVRational, average);
        QFETCH(AVRational, expected);
        // avformat_new_stream attaches the stream to the context, so it goes when the owning
        // context pointer is destroyed.
        ff::InputContextPtr context(avformat_alloc_context());
        AVStream* stream = avformat_new_stream(context.get(), nullptr);
        stream->r_frame_rate = base;
        stream->avg_frame_rate = average;
        QCOMPARE(FrameRate::ofStream(stream).num, expected.num);
        QCOMPARE(FrameRate::ofStream(stream).den, expected.den);
    }
};

QTEST_GUILESS_MAIN(TestFrameRate)
#include "tst_framerate.moc"
