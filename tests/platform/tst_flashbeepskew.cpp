// A/V skew by flashes and beeps, on frames made here as a receiver would hand them over: 25
// pictures a second with a flash at each whole second, and 48 kHz sound with a burst per second
// at a chosen offset from its flash.
#include "flashbeepskew.h"
#include "receivestatistics.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kBaseTimecode = 16'000'000'000'000; // past 32 bits, as a day's timecodes are
constexpr int kFps = 25;
constexpr int kSampleRate = 48000;
constexpr int kSeconds = 6;
constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kRowPadding = 1000; // filled bright: a reader that ignores the stride sees flashes
constexpr int kBeepSamples = kSampleRate / 20;
const double kNoBeep = std::numeric_limits<double>::quiet_NaN();

struct Stream
{
    NDIlib_FourCC_video_type_e fourcc = NDIlib_FourCC_video_type_BGRX;
    int flashPictures = 1;
    // Per whole second from 0: the beep's onset less the flash's, ms; kNoBeep for none.
    QVector<double> beepOffsetsMs;
    int audioFrameSamples = 1600;
    int audioPhase = 0; // the sample of the stream at which the first audio frame starts
};

void sendPictures(const Stream& stream, const std::function<void(const NDIlib_video_frame_v2_t&)>& add)
{
    const bool rgb = stream.fourcc != NDIlib_FourCC_video_type_UYVY;
    const int stride = kWidth * (rgb ? 4 : 2) + kRowPadding;
    std::vector<uint8_t> data(size_t(stride * kHeight));
    for (int n = 0; n < kFps * kSeconds; ++n) {
        const bool flash = n % kFps < stream.flashPictures;
        std::fill(data.begin(), data.end(), 255);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth * (rgb ? 4 : 2); ++x) {
                // UYVY: chroma neutral, luma in video range.
                const uint8_t luma = rgb ? (flash ? 255 : 0) : (flash ? 235 : 16);
                data[size_t(y * stride + x)] = rgb || x % 2 ? luma : 128;
            }
        NDIlib_video_frame_v2_t frame{};
        frame.xres = kWidth;
        frame.yres = kHeight;
        frame.FourCC = stream.fourcc;
        frame.frame_rate_N = kFps;
        frame.frame_rate_D = 1;
        frame.timecode = kBaseTimecode + int64_t(n) * 10'000'000 / kFps;
        frame.p_data = data.data();
        frame.line_stride_in_bytes = stride;
        add(frame);
    }
}

// The right channel carries the bursts; the left a steady hum below the beep level.
float beepSample(const Stream& stream, int64_t sample)
{
    for (int second = 0; second < stream.beepOffsetsMs.size(); ++second) {
        if (std::isnan(stream.beepOffsetsMs[second]))
            continue;
        const int64_t onset = int64_t(second) * kSampleRate + std::llround(stream.beepOffsetsMs[second] * kSampleRate / 1000);
        if (sample >= onset && sample < onset + kBeepSamples)
            return float(0.5 * std::cos(2 * M_PI * 1000 * double(sample - onset) / kSampleRate));
    }
    return 0;
}

void sendSound(const Stream& stream, const std::function<void(const NDIlib_audio_frame_v2_t&)>& add)
{
    const int channelStride = stream.audioFrameSamples + 8; // planes need not be packed
    std::vector<float> data(size_t(2 * channelStride));
    for (int64_t start = stream.audioPhase; start < int64_t(kSeconds) * kSampleRate; start += stream.audioFrameSamples) {
        for (int i = 0; i < stream.audioFrameSamples; ++i) {
            data[size_t(i)] = float(0.05 * std::sin(2 * M_PI * 300 * double(start + i) / kSampleRate));
            data[size_t(channelStride + i)] = beepSample(stream, start + i);
        }
        NDIlib_audio_frame_v2_t frame{};
        frame.sample_rate = kSampleRate;
        frame.no_channels = 2;
        frame.no_samples = stream.audioFrameSamples;
        frame.timecode = kBaseTimecode + (start * 10'000'000 + kSampleRate / 2) / kSampleRate;
        frame.p_data = data.data();
        frame.channel_stride_in_bytes = channelStride * int(sizeof(float));
        add(frame);
    }
}

// Sound first, then pictures: the order in which they arrive does not matter.
void send(const Stream& stream, FlashBeepSkew& skew)
{
    sendSound(stream, [&](const NDIlib_audio_frame_v2_t& frame) { skew.addAudio(frame); });
    sendPictures(stream, [&](const NDIlib_video_frame_v2_t& frame) { skew.addVideo(frame); });
}

Stream withOffsets(const QVector<double>& offsetsMs)
{
    Stream stream;
    stream.beepOffsetsMs = offsetsMs;
    return stream;
}

Stream allOffsets(double ms)
{
    return withOffsets(QVector<double>(kSeconds, ms));
}

} // namespace

Q_DECLARE_METATYPE(Stream)

class TestFlashBeepSkew : public QObject
{
    Q_OBJECT
private slots:
    // The flash and the beep at second 0 are already on when reception starts: neither counts.
    void measuresTheSkew_data()
    {
        QTest::addColumn<Stream>("stream");
        QTest::addColumn<int>("flashes");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<double>("medianMs");
        QTest::addColumn<double>("medianAbsMs");
        QTest::addColumn<double>("p95AbsMs");

        QTest::newRow("aligned") << allOffsets(0) << 5 << 5 << 5 << 0.0 << 0.0 << 0.0;
        QTest::newRow("beep 20 ms late") << allOffsets(20) << 5 << 5 << 5 << 20.0 << 20.0 << 20.0;
        QTest::newRow("beep 40 ms early") << allOffsets(-40) << 5 << 5 << 5 << -40.0 << 40.0 << 40.0;
        QTest::newRow("a beep missing") << withOffsets({0, 0, 0, kNoBeep, 0, 0}) << 5 << 4 << 4 << 0.0 << 0.0 << 0.0;
        // Sorted: -30 -15 5 10 20; sizes 5 10 15 20 30.
        QTest::newRow("spread") << withOffsets({0, -30, 10, 20, 5, -15}) << 5 << 5 << 5 << 5.0 << 15.0 << 30.0;
        Stream uyvy = allOffsets(20);
        uyvy.fourcc = NDIlib_FourCC_video_type_UYVY;
        QTest::newRow("UYVY pictures") << uyvy << 5 << 5 << 5 << 20.0 << 20.0 << 20.0;
        Stream longFlash = allOffsets(0);
        longFlash.flashPictures = 2;
        QTest::newRow("flash of two pictures") << longFlash << 5 << 5 << 5 << 0.0 << 0.0 << 0.0;
        // Frames of 1000 samples from sample 500: each onset half way into its frame.
        Stream midFrame = allOffsets(0);
        midFrame.audioFrameSamples = 1000;
        midFrame.audioPhase = 500;
        QTest::newRow("onset mid audio frame") << midFrame << 5 << 5 << 5 << 0.0 << 0.0 << 0.0;
    }

    void measuresTheSkew()
    {
        QFETCH(Stream, stream);
        QFETCH(int, flashes);
        QFETCH(int, beeps);
        QFETCH(int, pairs);
        QFETCH(double, medianMs);
        QFETCH(double, medianAbsMs);
        QFETCH(double, p95AbsMs);
        FlashBeepSkew skew;
        send(stream, skew);
        const std::optional<FlashBeepFigures> figures = skew.figures();
        QVERIFY(figures);
        QCOMPARE(int(figures->flashes), flashes);
        QCOMPARE(int(figures->beeps), beeps);
        QCOMPARE(int(figures->pairs), pairs);
        // Timecodes are whole 100 ns units: within 0.1 µs of the sample.
        const double tolerance = 0.0001;
        QVERIFY2(qAbs(figures->medianMs - medianMs) < tolerance, qPrintable(QString::number(figures->medianMs)));
        QVERIFY2(qAbs(figures->medianAbsMs - medianAbsMs) < tolerance, qPrintable(QString::number(figures->medianAbsMs)));
        QVERIFY2(qAbs(figures->p95AbsMs - p95AbsMs) < tolerance, qPrintable(QString::number(figures->p95AbsMs)));
    }

    void aSteadySourceHasNoFigures()
    {
        Stream steady;
        steady.flashPictures = kFps; // always bright
        FlashBeepSkew skew;
        send(steady, skew); // no bursts: only the hum
        QVERIFY(!skew.figures());
    }

    void theReportCarriesTheFigures()
    {
        ReceiveStatistics statistics;
        const auto now = ReceiveStatistics::Clock::now();
        const Stream spread = withOffsets({0, -30, 10, 20, 5, -15});
        sendSound(spread, [&](const NDIlib_audio_frame_v2_t& frame) { statistics.addAudio(frame, now); });
        sendPictures(spread, [&](const NDIlib_video_frame_v2_t& frame) { statistics.addVideo(frame, now); });
        const ReceiveReport report = statistics.report();
        QVERIFY(report.flashBeep);
        QCOMPARE(int(report.flashBeep->pairs), 5);
        QVERIFY(qAbs(report.flashBeep->p95AbsMs - 30.0) < 0.0001);
        const QString text = QString::fromStdString(report.text());
        QVERIFY2(text.contains("flash/beep: 5 flashes, 5 beeps, 5 pairs\n"), qPrintable(text));
        QVERIFY2(text.contains("flash/beep skew: median +5.0 ms (beep onset less flash), |skew| median 15.0 ms, p95 30.0 ms\n"),
                 qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestFlashBeepSkew)
#include "tst_flashbeepskew.moc"
