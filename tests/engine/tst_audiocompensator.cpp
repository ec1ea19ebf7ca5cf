// The sound's resampler: at a ratio it shortens or lengthens the sound by just that much, and
// what it gives out is the sound it was given, at the place it tells.
#include "audiocompensator.h"
#include "frmarray.h"

#include <QtTest>
#include <cmath>

namespace {
constexpr int kRate = 48000;
constexpr int kSamples = 1024;

// Stereo planar float whose samples hold their own position (in samples) over a span.
FrameEntry rampEntry(int64_t first, double span)
{
    FrameEntry entry;
    entry.sampleRate = kRate;
    entry.channels = 2;
    entry.samples = kSamples;
    entry.data.reset(new uint8_t[size_t(2 * kSamples) * sizeof(float)]);
    auto* samples = reinterpret_cast<float*>(entry.data.get());
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < kSamples; ++s)
            samples[c * kSamples + s] = float(double(first + s) / span);
    return entry;
}
}

class TestAudioCompensator : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheSoundAndItsPlace_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("as it is") << 1.0;
        QTest::newRow("0.5 % shorter") << 1.005;
        QTest::newRow("1 % longer") << 0.99;
    }

    void keepsTheSoundAndItsPlace()
    {
        QFETCH(double, ratio);
        constexpr double kSpan = 1 << 20;
        constexpr int kBlocks = 470;  // 10 s
        AudioCompensator compensator;
        int64_t in = 0, out = 0;
        double worstPlace = 0.0;
        for (int b = 0; b < kBlocks; ++b) {
            const int64_t heldBefore = compensator.heldBackSamples();
            const int n = compensator.process(rampEntry(in, kSpan), ratio);
            QVERIFY(n >= 0);
            // The first sample out is the sound that was held back, where it tells.
            if (n > 0 && b > 2) {
                const double expected = double(in - heldBefore);
                const double got = double(compensator.output()[0]) * kSpan;
                worstPlace = std::max(worstPlace, std::fabs(got - expected));
                QCOMPARE(compensator.output()[compensator.channelStride()], compensator.output()[0]);
            }
            in += kSamples;
            out += n;
        }
        // As long as the ratio asks, up to what is held back; in place to a quarter of a ms (the
        // resampler tells what it holds back in whole samples, not its phase between them).
        QVERIFY(std::fabs(double(out) - double(in) / ratio) < 64);
        QVERIFY2(worstPlace <= 12.0, qPrintable(QString::number(worstPlace)));
    }
};

QTEST_GUILESS_MAIN(TestAudioCompensator)
#include "tst_audiocompensator.moc"
