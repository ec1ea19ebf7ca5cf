// Sound of any format, rate and channel count to the pool's 48 kHz planar float: as long as it
// was, at its frequencies, in pieces that fit the pool, each stamped with its first sample's
// time, so that consecutive pieces follow on and a sound keeps its place.
#include "frmarray.h"
#include "soundconverter.h"
#include "soundtap.h"

#include <QtTest>
#include <cmath>
#include <numeric>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

Q_DECLARE_METATYPE(AVSampleFormat)

namespace {
constexpr int kBlockBytes = 163840;
constexpr double kAmplitude = 0.5;

// Channel c carries a sine of this frequency, below the Nyquist frequency of 8 kHz sound.
double channelFrequency(int c)
{
    return 300.0 * (c + 1);
}

void store(AVSampleFormat format, uint8_t* at, double v)
{
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        *at = uint8_t(std::lround(128.0 + v * 127.0));
        break;
    case AV_SAMPLE_FMT_S16:
        *reinterpret_cast<int16_t*>(at) = int16_t(std::lround(v * 32767.0));
        break;
    case AV_SAMPLE_FMT_S32:
        *reinterpret_cast<int32_t*>(at) = int32_t(std::llround(v * 2147483647.0));
        break;
    case AV_SAMPLE_FMT_FLT:
        *reinterpret_cast<float*>(at) = float(v);
        break;
    case AV_SAMPLE_FMT_DBL:
        *reinterpret_cast<double*>(at) = v;
        break;
    default:
        break;
    }
}

// `samples` samples from sample `first` on of each channel's sine; silent before `onset` (in
// samples), where a cosine starts at its peak.
ff::FramePtr sineFrame(AVSampleFormat format, int channels, int rate, int64_t first, int samples, int64_t onset = 0)
{
    ff::FramePtr frame = ff::makeFrame();
    frame->format = format;
    av_channel_layout_default(&frame->ch_layout, channels);
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    av_frame_get_buffer(frame.get(), 0);
    const int bytes = av_get_bytes_per_sample(format);
    const bool planar = av_sample_fmt_is_planar(format);
    for (int c = 0; c < channels; ++c) {
        for (int s = 0; s < samples; ++s) {
            const int64_t n = first + s;
            const double v = n < onset ? 0.0 : kAmplitude * std::cos(2 * M_PI * channelFrequency(c) * double(n - onset) / rate);
            uint8_t* at = planar ? frame->extended_data[c] + size_t(s) * bytes
                                 : frame->extended_data[0] + (size_t(s) * channels + c) * bytes;
            store(format, at, v);
        }
    }
    return frame;
}

// All that came out, channel by channel, with each piece's time and length.
struct Collected
{
    std::vector<std::vector<float>> channels;
    std::vector<double> times;
    std::vector<int> lengths;
    QStringList problems;

    SoundConverter::Output output(int expectedChannels)
    {
        return [this, expectedChannels](const AVFrame* piece, double timeMs) {
            if (piece->format != AV_SAMPLE_FMT_FLTP || piece->sample_rate != SoundConverter::kOutputRate)
                problems << "not 48 kHz planar float";
            if (piece->ch_layout.nb_channels != expectedChannels)
                problems << QString("%1 channels").arg(piece->ch_layout.nb_channels);
            if (int64_t(piece->nb_samples) * piece->ch_layout.nb_channels * 4 > kBlockBytes)
                problems << QString("a piece of %1 samples does not fit a block").arg(piece->nb_samples);
            channels.resize(size_t(piece->ch_layout.nb_channels));
            for (int c = 0; c < piece->ch_layout.nb_channels; ++c) {
                const auto* plane = reinterpret_cast<const float*>(piece->extended_data[c]);
                channels[size_t(c)].insert(channels[size_t(c)].end(), plane, plane + piece->nb_samples);
            }
            times.push_back(timeMs);
            lengths.push_back(piece->nb_samples);
        };
    }

    int64_t length() const { return channels.empty() ? 0 : int64_t(channels[0].size()); }

    // The largest distance in ms of a piece's time from where the one before it ended.
    double worstGap() const
    {
        double worst = 0.0;
        for (size_t i = 1; i < times.size(); ++i)
            worst = std::max(worst, std::fabs(times[i] - (times[i - 1] + lengths[i - 1] * 1000.0 / 48000)));
        return worst;
    }

    // The time of output sample `index` by its piece's stamp.
    double timeOf(int64_t index) const
    {
        for (size_t i = 0; i < times.size(); ++i) {
            if (index < lengths[i])
                return times[i] + double(index) * 1000.0 / 48000;
            index -= lengths[i];
        }
        return -1.0;
    }
};

// Converts `seconds` of sine from time 0 in frames of `frameSamples`, and what is held back.
Collected convertSine(AVSampleFormat format, int channels, int rate, double seconds, int frameSamples, int64_t onset = 0)
{
    SoundConverter converter(kBlockBytes);
    Collected out;
    const auto total = int64_t(std::llround(seconds * rate));
    for (int64_t first = 0; first < total; first += frameSamples) {
        const int n = int(std::min<int64_t>(frameSamples, total - first));
        const ff::FramePtr frame = sineFrame(format, channels, rate, first, n, onset);
        if (!converter.convert(frame.get(), double(first) * 1000.0 / rate, out.output(channels)))
            out.problems << converter.error();
    }
    if (!converter.flush(out.output(channels)))
        out.problems << converter.error();
    return out;
}
}

class TestSoundConverter : public QObject
{
    Q_OBJECT
private slots:
    void convertsEveryFormat_data()
    {
        QTest::addColumn<AVSampleFormat>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000})
            for (const AVSampleFormat format : {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S32})
                for (const int channels : {1, 2, 6})
                    QTest::addRow("%s %d Hz %d ch", av_get_sample_fmt_name(format), rate, channels)
                        << format << channels << rate;
    }

    void convertsEveryFormat()
    {
        QFETCH(AVSampleFormat, format);
        QFETCH(int, channels);
        QFETCH(int, rate);
        constexpr double kSeconds = 2.0;
        const Collected out = convertSine(format, channels, rate, kSeconds, 1152);
        QVERIFY2(out.problems.isEmpty(), qPrintable(out.problems.join(", ")));
        QCOMPARE(int(out.channels.size()), channels);
        // As long as the input, to a few samples.
        QVERIFY2(std::llabs(out.length() - int64_t(kSeconds * 48000)) <= 3, qPrintable(QString::number(out.length())));
        // The first sample where the input's first was, the rest following on.
        QVERIFY2(std::fabs(out.times.front()) < 0.02, qPrintable(QString::number(out.times.front())));
        QVERIFY2(out.worstGap() < 0.02, qPrintable(QString::number(out.worstGap())));
        // Each channel at its own frequency: none mixed into another, none moved.
        for (int c = 0; c < channels; ++c) {
            const std::vector<float>& samples = out.channels[size_t(c)];
            const double frequency = SoundTap::toneFrequency(samples, 4800, samples.size() - 4800, 48000);
            QVERIFY2(std::fabs(frequency - channelFrequency(c)) < channelFrequency(c) * 0.001,
                     qPrintable(QString("channel %1 at %2 Hz").arg(c).arg(frequency)));
            const double level = SoundTap::level(samples, 4800, samples.size() - 4800);
            QVERIFY2(std::fabs(level - kAmplitude / std::sqrt(2.0)) < 0.01, qPrintable(QString::number(level)));
        }
    }

    // A tone that starts mid-stream comes out where its stamp says, however much the resampler
    // holds back: within a sample of the input, far less than its filter's delay.
    void soundKeepsItsPlace_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("frameSamples");
        for (const int rate : {8000, 11025, 22050, 44100, 48000})
            for (const int frameSamples : {160, 1024, 4096})
                QTest::addRow("%d Hz, frames of %d", rate, frameSamples) << rate << frameSamples;
    }

    void soundKeepsItsPlace()
    {
        QFETCH(int, rate);
        QFETCH(int, frameSamples);
        const int64_t onset = rate / 2 + 37;
        const Collected out = convertSine(AV_SAMPLE_FMT_S16, 2, rate, 1.0, frameSamples, onset);
        QVERIFY2(out.problems.isEmpty(), qPrintable(out.problems.join(", ")));
        const std::vector<float>& left = out.channels[0];
        const auto loud = std::find_if(left.begin(), left.end(), [](float v) { return std::fabs(v) >= kAmplitude / 2; });
        QVERIFY(loud != left.end());
        const double heard = out.timeOf(loud - left.begin());
        const double sent = double(onset) * 1000.0 / rate;
        qInfo() << "onset sent at" << sent << "ms, heard at" << heard << "ms";
        QVERIFY2(std::fabs(heard - sent) <= 1000.0 / rate + 1000.0 / 48000,
                 qPrintable(QString("%1 ms off").arg(heard - sent)));
    }

    // Frames far longer than a block (six channels at a low rate) go out in pieces that fit.
    void longFramesGoInPieces()
    {
        SoundConverter converter(kBlockBytes);
        FRMArray pool(FRMArray::kAudio);
        pool.allocate(4, kBlockBytes);
        int64_t pushed = 0;
        int pieces = 0;
        const auto output = [&](const AVFrame* piece, double timeMs) {
            QVERIFY(pool.push(piece, int64_t(std::llround(timeMs)), 0.0));
            pushed += piece->nb_samples;
            ++pieces;
        };
        for (int i = 0; i < 3; ++i) {
            const ff::FramePtr frame = sineFrame(AV_SAMPLE_FMT_S16, 6, 8000, int64_t(i) * 8000, 8000);
            QVERIFY(converter.convert(frame.get(), i * 1000.0, output));
        }
        QVERIFY(converter.flush(output));
        QCOMPARE(pool.drops(), int64_t(0));
        QVERIFY(pieces >= 3 * 48000 * 6 * 4 / kBlockBytes);
        QVERIFY(std::llabs(pushed - 3 * 48000) <= 3);
        QCOMPARE(pool.count(), pieces);
    }

    // A new rate, format or layout mid-stream: a new resampler, after the old one gave out what
    // it held, and the sound goes on without a gap or an overlap.
    void followsChangesMidStream()
    {
        struct Part
        {
            AVSampleFormat format;
            int rate;
            int channels;
        };
        const std::vector<Part> parts{{AV_SAMPLE_FMT_S16, 44100, 2},
                                      {AV_SAMPLE_FMT_FLTP, 48000, 2},
                                      {AV_SAMPLE_FMT_U8, 22050, 2},
                                      {AV_SAMPLE_FMT_S16, 16000, 1}};
        SoundConverter converter(kBlockBytes);
        Collected out;
        std::vector<int> channelsOut;
        double at = 0.0;
        for (const Part& part : parts) {
            for (int64_t first = 0; first < part.rate; first += 1024) {
                // Each part's sine goes on from where the one before ended.
                const int64_t offset = std::llround(at * part.rate / 1000.0);
                const ff::FramePtr frame = sineFrame(part.format, part.channels, part.rate, offset + first,
                                                     int(std::min<int64_t>(1024, part.rate - first)));
                const double time = at + double(first) * 1000.0 / part.rate;
                QVERIFY2(converter.convert(frame.get(), time,
                                           [&](const AVFrame* piece, double timeMs) {
                                               channelsOut.push_back(piece->ch_layout.nb_channels);
                                               out.output(piece->ch_layout.nb_channels)(piece, timeMs);
                                           }),
                         qPrintable(converter.error()));
            }
            at += 1000.0;
        }
        QVERIFY(converter.flush(out.output(1)));
        QVERIFY2(out.problems.isEmpty(), qPrintable(out.problems.join(", ")));
        QCOMPARE(channelsOut.front(), 2);
        QCOMPARE(channelsOut.back(), 1);
        QVERIFY2(out.worstGap() < 0.05, qPrintable(QString::number(out.worstGap())));
        const int64_t total = std::accumulate(out.lengths.begin(), out.lengths.end(), int64_t(0));
        QVERIFY2(std::llabs(total - 4 * 48000) <= 12, qPrintable(QString::number(total)));
        const std::vector<float>& left = out.channels[0];
        for (int second = 0; second < 4; ++second) {
            const double frequency = SoundTap::toneFrequency(left, size_t(second * 48000 + 4800),
                                                             size_t(second * 48000 + 43200), 48000);
            QVERIFY2(std::fabs(frequency - channelFrequency(0)) < 1.0, qPrintable(QString::number(frequency)));
        }
    }

    void refusesWhatCannotBeConverted_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("no rate") << int(AV_SAMPLE_FMT_S16) << 0 << 2;
        QTest::newRow("no sample format") << int(AV_SAMPLE_FMT_NONE) << 44100 << 2;
        QTest::newRow("no channels") << int(AV_SAMPLE_FMT_S16) << 44100 << 0;
    }

    void refusesWhatCannotBeConverted()
    {
        QFETCH(int, format);
        QFETCH(int, rate);
        QFETCH(int, channels);
        ff::FramePtr frame = ff::makeFrame();
        frame->format = format;
        frame->sample_rate = rate;
        if (channels > 0)
            av_channel_layout_default(&frame->ch_layout, channels);
        frame->nb_samples = 1024;
        // Samples it would read, were it to read any.
        std::vector<uint8_t> samples(1024 * 8 * 8);
        frame->data[0] = samples.data();
        frame->extended_data = frame->data;
        SoundConverter converter(kBlockBytes);
        int pieces = 0;
        QVERIFY(!converter.convert(frame.get(), 0.0, [&](const AVFrame*, double) { ++pieces; }));
        QVERIFY(!converter.error().isEmpty());
        QCOMPARE(pieces, 0);
        frame->data[0] = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestSoundConverter)
#include "tst_soundconverter.moc"
