// Sound and picture in sync at a real receiver of the real NDI runtime, on loopback only: a real
// publisher flashes a white picture and starts a beep at the same instant once a second, and
// the receiver compares the flashes' timecodes with the beeps' onsets.
#include "ffmpegpublisher.h"
#include "ndiwatcher.h"
#include "realndiserver.h"

#include <QtTest>

namespace {

constexpr int kFindTimeoutMs = 10000;
constexpr int kPublishTimeoutMs = 30000;
// Long enough for the source to be found and settle, then kFlashesMeasured seconds measured.
constexpr double kMediaSeconds = 30;
constexpr size_t kFlashesMeasured = 18;
// After the last flash: past the pairing window, so that its beep is in too.
constexpr int kTailMs = int(FlashBeepSkew::kPairWindow / 10000) + 100;
constexpr size_t kPairsNeeded = 12;
constexpr double kMedianLimitMs = 20;
constexpr double kP95LimitMs = 35;

} // namespace

class TestAvSyncReal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_server = std::make_unique<RealNdiServer>("S", QStringList{"sync1"}); }
    void cleanupTestCase() { m_server.reset(); }

    void flashesAndBeepsArriveTogether_data()
    {
        QTest::addColumn<QString>("frameRate");
        QTest::addColumn<QString>("audioCodec");
        QTest::addColumn<int>("sampleRate");
        QTest::newRow("25 fps") << "25" << "aac" << 48000;
        QTest::newRow("29.97 fps") << "30000/1001" << "aac" << 48000;
        // Sound resampled to 48 kHz on its way: as much in step.
        QTest::newRow("25 fps, PCM at 44.1 kHz") << "25" << "pcm_s16le" << 44100;
    }

    void flashesAndBeepsArriveTogether()
    {
        QFETCH(QString, frameRate);
        QFETCH(QString, audioCodec);
        QFETCH(int, sampleRate);
        PublishOptions options = smallStream("sync1", kMediaSeconds);
        options.frameRate = frameRate;
        options.audioCodec = audioCodec;
        options.sampleRate = sampleRate;
        options.flashAndBeep = true;
        FfmpegPublisher publisher(options);
        publisher.start(m_server->port());

        const auto source = NdiWatcher::find(fetchedNdiRuntime().functions, "Korvel S-Line 1", kFindTimeoutMs);
        QVERIFY(source);
        NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
        // Figures of the settled stream only.
        QVERIFY2(watcher.settleOn(options.size, 50, kPublishTimeoutMs), publisher.errorOutput().constData());
        const auto measured = [&] {
            const std::optional<FlashBeepFigures> figures = watcher.report().flashBeep;
            return figures && figures->flashes >= kFlashesMeasured;
        };
        const bool enough = watcher.receiveUntil(measured, int(kFlashesMeasured + 8) * 1000);
        const QDeadlineTimer tail(kTailMs);
        watcher.receiveUntil([&] { return tail.hasExpired(); }, kTailMs + 1000);
        const ReceiveReport report = watcher.report();
        const QByteArray text = QByteArray::fromStdString(report.text());
        qInfo("%s", text.constData());
        QVERIFY2(enough, text.constData());
        QCOMPARE(report.xres, options.size.width());

        const FlashBeepFigures figures = *report.flashBeep;
        QVERIFY2(figures.pairs >= kPairsNeeded, text.constData());
        QVERIFY2(qAbs(figures.medianMs) <= kMedianLimitMs, text.constData());
        QVERIFY2(figures.p95AbsMs <= kP95LimitMs, text.constData());
    }

private:
    std::unique_ptr<RealNdiServer> m_server;
};

QTEST_MAIN(TestAvSyncReal)
#include "tst_avsyncreal.moc"
