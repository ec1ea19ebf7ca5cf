// Publishers whose timestamps jump in the middle of a connection keep streaming: pictures go on
// after at most a short gap, no buffer reset follows, and the sound stays with its pictures.
#include "ffmpegpublisher.h"
#include "flvreplaypublisher.h"
#include "latencyprobe.h"
#include "probedline.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <mutex>

namespace {

constexpr int kSeconds = 8;
constexpr int kFps = 25;
constexpr int64_t kJumpAtMs = 4000;
constexpr int64_t kWrap = int64_t(1) << 32;
constexpr int kStreamTimeoutMs = 30000;
// The most a step's last sound may lie from its last picture: a picture and a sound frame.
constexpr int64_t kAvTolerance = 1000 / kFps + 25;

// What the line hands on: every picture's media time, and each step's last sound and picture.
class SentMedia : public LatencyProbe
{
public:
    void packetRead(int64_t) override {}
    void pictureSent(int64_t mediaMs) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pictures.push_back(mediaMs);
    }
    void paced(int64_t audioMs, int64_t videoMs) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (audioMs >= 0 && videoMs >= 0)
            m_avSteps.emplace_back(audioMs, videoMs);
    }
    std::vector<int64_t> pictures() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pictures;
    }
    std::vector<std::pair<int64_t, int64_t>> avSteps() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_avSteps;
    }

private:
    mutable std::mutex m_lock;
    std::vector<int64_t> m_pictures;
    std::vector<std::pair<int64_t, int64_t>> m_avSteps;
};

// Pictures to the end, but for the start delay and the start-up (a line that stopped at the
// jump would have sent half of them), in order; no buffer reset; the sound with its pictures.
void verifyStreamedThrough(const SentMedia& sent, const StreamManager& manager)
{
    const std::vector<int64_t> pictures = sent.pictures();
    QVERIFY2(pictures.size() >= size_t(kSeconds * kFps * 85 / 100), qPrintable(QString::number(pictures.size())));
    for (size_t i = 1; i < pictures.size(); ++i)
        QVERIFY2(pictures[i] > pictures[i - 1], qPrintable(QString("%1 after %2").arg(pictures[i]).arg(pictures[i - 1])));
    QCOMPARE(manager.pacer().bufferResets(), int64_t(0));
    for (const auto& [audioMs, videoMs] : sent.avSteps())
        QVERIFY2(std::llabs(audioMs - videoMs) <= kAvTolerance,
                 qPrintable(QString("sound %1 ms, picture %2 ms").arg(audioMs).arg(videoMs)));
}

StreamSettings bufferedSettings()
{
    StreamSettings settings;
    settings.startDelay = 100;
    settings.maxDelay = 1000;
    return settings;
}

} // namespace

Q_DECLARE_METATYPE(FlvReplayPublisher::Stamper)

class TestTimestampJumps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_sample = m_dir.filePath("sample.flv");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                QString("testsrc2=size=320x180:rate=%1").arg(kFps), "-f", "lavfi", "-i",
                                "sine=frequency=1000:sample_rate=48000", "-t", QString::number(kSeconds), "-c:v",
                                "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g",
                                QString::number(kFps), "-c:a", "aac", "-f", "flv", m_sample});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
    }

    void streamingGoesOnAcrossTheJump_data()
    {
        QTest::addColumn<FlvReplayPublisher::Stamper>("stamper");
        const auto from = [](int64_t shift) {
            return FlvReplayPublisher::Stamper([shift](int64_t ms) { return ms < kJumpAtMs ? ms : ms + shift; });
        };
        QTest::newRow("encoder restarts from zero") << from(-kJumpAtMs);
        QTest::newRow("an hour forward") << from(3600 * 1000);
        QTest::newRow("two seconds back") << from(-2000);
        QTest::newRow("32-bit wrap") << FlvReplayPublisher::Stamper([](int64_t ms) { return (ms + kWrap - kJumpAtMs) % kWrap; });
    }

    void streamingGoesOnAcrossTheJump()
    {
        QFETCH(FlvReplayPublisher::Stamper, stamper);
        SentMedia sent;
        ProbedLine line("jumps", bufferedSettings(), &sent);
        StreamManager& manager = line.manager();
        QTRY_VERIFY(manager.isWaitingForPublisher());

        FlvReplayPublisher publisher(m_sample, "jumps", stamper);
        QVERIFY(publisher.start(line.publicPort()));
        QVERIFY(publisher.waitForFinished(kStreamTimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(!manager.isRunning(), kStreamTimeoutMs);
        verifyStreamedThrough(sent, manager);
    }

    // The ffmpeg program as a muxer that leaps an hour ahead in the middle of the stream.
    void aRealPublisherLeapsAhead()
    {
        SentMedia sent;
        ProbedLine line("jumps", bufferedSettings(), &sent);
        QTRY_VERIFY(line.manager().isWaitingForPublisher());
        PublishOptions options = smallStream("jumps", kSeconds);
        options.leapAt = kJumpAtMs / 1000.0;
        options.leapSeconds = 3600;
        FfmpegPublisher publisher(options);
        publisher.start(line.publicPort());
        QVERIFY2(publisher.waitForFinished(kStreamTimeoutMs + kSeconds * 1000), publisher.errorOutput().constData());
        QTRY_VERIFY_WITH_TIMEOUT(!line.manager().isRunning(), kStreamTimeoutMs);
        verifyStreamedThrough(sent, line.manager());
    }

private:
    QTemporaryDir m_dir;
    QString m_sample;
};

QTEST_GUILESS_MAIN(TestTimestampJumps)
#include "tst_timestampjumps.moc"
