// ndiwatch against a real NDI source of the real runtime, on loopback only: the source is found
// through extra IPs, and what arrives is measured as it was sent.
#include "fetchedndiruntime.h"
#include "ndifinder.h"
#include "ndireceiver.h"
#include "receivestatistics.h"
#include "testndisender.h"
#include "watchoptions.h"

#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Published by m_sender for the whole run, so receiveSettled, the finder test and the spawned
// program can all look it up by this name.
const char* kSourceName = "Watch Test";
// The same source, flashing and beeping once a second.
const char* kSyncSourceName = "Watch Sync";
// Passed to both senders. measuresWhatWasSent wants an A/V offset within 15 ms of it. The sync
// checks want a median skew of minus this and a p95 of this, which the "watch flashes and beeps"
// row also expects as -40.0 and 40.0.
constexpr int kVideoLeadMs = 40;
// Sines of 0.5 and 0.1 of full scale.
const std::vector<float> kAmplitudes{0.5f, 0.1f};
// Per channel, 20·log10 of the amplitude: 0.5 gives -6.02 dB and 0.1 gives -20 dB.
const double kPeakDb[] = {-6.02, -20.0};
// A sine's RMS is its peak over √2, 3.01 dB lower: -6.02 becomes -9.03 and -20 becomes -23.01.
const double kRmsDb[] = {-9.03, -23.01};

// Every finder, receiver and sender here shares the functions of the one fetched runtime.
const NdiFunctions& realRuntime()
{
    return fetchedNdiRuntime().functions;
}

// What a receiver decoding to BGRX reports of `pictures` pictures of the source `name`, after the
// first few (a connection's first frames come in a burst); none if the source or its frames fail.
// Each picture also goes to `look`.
std::optional<ReceiveReport> receiveSettled(const char* name, uint64_t pictures,
                                            const std::function<void(const NDIlib_video_frame_v2_t&)>& look = {})
{
    // The loopback address is given as an extra IP, so discovery finds the senders without
    // depending on the network.
    NdiFinder finder(realRuntime(), "127.0.0.1");
    // A source not seen within the wait makes the whole result nullopt.
    const std::optional<NdiSourceName> source = finder.find(name, 10000);
    if (!source)
        return std::nullopt;
    // Asking for BGRX/BGRA lets the centre check read each pixel as four bytes, B, G, R, X, and is
    // why the report's fourcc is BGRX.
    NdiReceiver receiver(realRuntime(), *source, NDIlib_recv_color_format_BGRX_BGRA);
    ReceiveStatistics statistics;
    // Both handlers capture statistics by reference, so reassigning it below clears what later
    // frames are added to.
    const NdiReceiver::Handlers handlers{
        [&](const NDIlib_video_frame_v2_t& frame) {
            statistics.addVideo(frame, ReceiveStatistics::Clock::now());
            if (look)
                look(frame);
        },
        [&](const NDIlib_audio_frame_v2_t& frame) { statistics.addAudio(frame, ReceiveStatistics::Clock::now()); }};
    // Two rounds: the first counts 10 pictures and throws them away; the second starts from fresh
    // statistics and counts `pictures`. For 60, 70 pictures arrive and the report covers the last
    // 60, about two seconds at 29.97.
    for (const uint64_t wanted : {uint64_t(10), pictures}) {
        statistics = ReceiveStatistics();
        // Only an error result gives up; any other result, such as no frame within 2000 ms, just
        // captures again.
        while (statistics.report().pictures < wanted)
            if (receiver.capture(2000, handlers) == NDIlib_frame_type_error)
                return std::nullopt;
    }
    return statistics.report();
}

} // namespace

// initTestCase starts both senders before any test and cleanupTestCase stops them, so in-process
// receivers and the spawned program see the same sources throughout.
class TestNdiWatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_sender = std::make_unique<TestNdiSender>(realRuntime(), kSourceName, kAmplitudes, kVideoLeadMs);
        QVERIFY(m_sender->isValid());
        // The trailing true makes this sender the flashing and beeping one.
        m_syncSender = std::make_unique<TestNdiSender>(realRuntime(), kSyncSourceName, kAmplitudes, kVideoLeadMs, true);
        QVERIFY(m_syncSender->isValid());
    }

    void cleanupTestCase()
    {
        // Sync sender first, then the plain one: the reverse of creation.
        m_syncSender.reset();
        m_sender.reset();
    }

    void findsTheSourceThroughExtraIps()
    {
        NdiFinder finder(realRuntime(), "127.0.0.1");
        const std::optional<NdiSourceName> source = finder.find(kSourceName, 10000);
        QVERIFY(source);
        // senderName() yields the part in brackets, while the full name has the usual "machine
        // (source)" form checked below.
        QCOMPARE(QString::fromStdString(source->senderName()), QString(kSourceName));
        QVERIFY(QString::fromStdString(source->name).endsWith(QString(" (%1)").arg(kSourceName)));
    }

    void measuresWhatWasSent()
    {
        uint32_t centre = 0;
        // Keeps only the centre of the last picture seen: row yres/2, column xres/2, four bytes a
        // pixel, packed as 0xRRGGBB from the B, G, R bytes.
        const auto centreOf = [&](const NDIlib_video_frame_v2_t& frame) {
            const uint8_t* pixel = frame.p_data + (frame.yres / 2) * frame.line_stride_in_bytes + (frame.xres / 2) * 4;
            centre = uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
        };
        const std::optional<ReceiveReport> received = receiveSettled(kSourceName, 60, centreOf);
        QVERIFY(received);
        const ReceiveReport& report = *received;
        QCOMPARE(report.xres, TestNdiSender::kWidth);
        QCOMPARE(report.yres, TestNdiSender::kHeight);
        QCOMPARE(report.fourcc, uint32_t(NDIlib_FourCC_video_type_BGRX));
        QCOMPARE(report.rateN, TestNdiSender::kRateN);
        QCOMPARE(report.rateD, TestNdiSender::kRateD);
        // 30000/1001 is 29.97; the measured rate may stray by under 2.
        QVERIFY2(qAbs(report.picturesPerSecond - 29.97) < 2.0, qPrintable(QString::number(report.picturesPerSecond)));
        QCOMPARE(report.sampleRate, TestNdiSender::kSampleRate);
        QCOMPARE(report.channels, 2);
        QCOMPARE(int(report.levels.size()), 2);
        for (int c = 0; c < 2; ++c) {
            QVERIFY2(qAbs(report.levels[size_t(c)].peakDb - kPeakDb[c]) < 0.5, qPrintable(QString::fromStdString(report.text())));
            QVERIFY2(qAbs(report.levels[size_t(c)].rmsDb - kRmsDb[c]) < 0.5, qPrintable(QString::fromStdString(report.text())));
        }
        // The offset is optional in the report and must have been measured here.
        QVERIFY(report.avOffsetMs);
        QVERIFY2(qAbs(*report.avOffsetMs - kVideoLeadMs) < 15, qPrintable(QString::fromStdString(report.text())));
        // Y 120, Cb 90, Cr 200 as BT.709: about R 250, G 91, B 41.
        QVERIFY2(qAbs(int(centre >> 16) - 250) < 8 && qAbs(int(centre >> 8 & 0xff) - 91) < 8
                     && qAbs(int(centre & 0xff) - 41) < 8,
                 qPrintable(QString::number(centre, 16)));
    }

    // The flashes' timecodes run kVideoLeadMs ahead of the beeps' onsets: the beeps come that
    // much before them, in pictures decoded to BGRX.
    void measuresTheSkewOfFlashesAndBeeps()
    {
        // Three seconds and a bit: three flashes.
        const std::optional<ReceiveReport> received = receiveSettled(kSyncSourceName, 100);
        QVERIFY(received);
        const ReceiveReport& report = *received;
        QVERIFY(report.flashBeep);
        QCOMPARE(report.fourcc, uint32_t(NDIlib_FourCC_video_type_BGRX));
        // 100 pictures at 29.97 last about 3.3 s, enough for three flashes.
        QVERIFY2(report.flashBeep->flashes >= 3, qPrintable(QString::fromStdString(report.text())));
        // Every flash must have found its beep.
        QCOMPARE(report.flashBeep->pairs, report.flashBeep->flashes);
        // Negative because the beeps come before the flashes; the skew is exact to 0.1 ms, being
        // taken from timecodes.
        QVERIFY2(qAbs(report.flashBeep->medianMs + kVideoLeadMs) < 0.1, qPrintable(QString::fromStdString(report.text())));
        QVERIFY2(qAbs(report.flashBeep->p95AbsMs - kVideoLeadMs) < 0.1, qPrintable(QString::fromStdString(report.text())));
    }

    void theProgramListsAndWatches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        // A listed line is expected as " (Watch Test)" followed by a tab.
        QTest::newRow("list") << QStringList{"--extra-ips", "127.0.0.1", "--wait", "3000", "--list"}
                              << QStringList{QString(" (%1)\t").arg(kSourceName)};
        QTest::newRow("watch") << QStringList{"--extra-ips", "127.0.0.1", "--seconds", "2", kSourceName}
                               << QStringList{"video: 640x360", "frame rate 30000/1001",
                                              "audio: 48000 Hz, 2 channels", "audio level ch2: peak -20",
                                              "A/V offset: +"};
        // Pictures in the runtime's fastest layout, UYVY.
        QTest::newRow("watch flashes and beeps")
            << QStringList{"--extra-ips", "127.0.0.1", "--seconds", "4", kSyncSourceName}
            << QStringList{"video: 640x360 UYVY", "flash/beep skew: median -40.0 ms", "p95 40.0 ms"};
    }

    void theProgramListsAndWatches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        QProcess watch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the program at the fetched runtime through the environment, not through linking.
        environment.insert("NDI_RUNTIME_DIR_V6", NDI_RUNTIME_LIB_DIR);
        watch.setProcessEnvironment(environment);
        watch.start(NDIWATCH_PROGRAM, arguments);
        // Thirty seconds covers the longest row, four seconds of watching plus discovery.
        QVERIFY(watch.waitForFinished(30000));
        const QString output = QString::fromUtf8(watch.readAllStandardOutput());
        // Standard output was already read, so a failure here can still be diagnosed.
        QCOMPARE(watch.exitCode(), 0);
        for (const QString& text : expected)
            QVERIFY2(output.contains(text), qPrintable(output));
    }

    void theProgramSaysWhatIsMissing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("runtime");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        // Exit code 2 is for a missing runtime or bad arguments; 1 is for a source that cannot be
        // found.
        QTest::newRow("no runtime") << QStringList{"--list"} << false << 2 << "no NDI runtime was found";
        // The 500 ms wait keeps this row short, since "Nobody" is never published.
        QTest::newRow("no such source") << QStringList{"--extra-ips", "127.0.0.1", "--wait", "500", "Nobody"} << true
                                        << 1 << "no source \"Nobody\"";
        QTest::newRow("neither list nor source") << QStringList{"--seconds", "2"} << true << 2 << "name a source";
        QTest::newRow("a number that is none") << QStringList{"--seconds", "x", "A"} << true << 2 << "\"--seconds\"";
    }

    void theProgramSaysWhatIsMissing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, runtime);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QProcess watch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With runtime false, the runtime directory points nowhere.
        environment.insert("NDI_RUNTIME_DIR_V6", runtime ? NDI_RUNTIME_LIB_DIR : "/nonexistent");
        // Set for every row, so the dynamic loader's search path gains no directory from the
        // test's environment.
        environment.insert("LD_LIBRARY_PATH", "/nonexistent");
        watch.setProcessEnvironment(environment);
        watch.start(NDIWATCH_PROGRAM, arguments);
        QVERIFY(watch.waitForFinished(30000));
        QCOMPARE(watch.exitCode(), exitCode);
        // Errors are looked for on standard error, not standard output.
        const QString errors = QString::fromUtf8(watch.readAllStandardError());
        QVERIFY2(errors.contains(error), qPrintable(errors));
    }

private:
    std::unique_ptr<TestNdiSender> m_sender;
    std::unique_ptr<TestNdiSender> m_syncSender;
};

// A QCoreApplication is enough: nothing here shows a window.
QTEST_GUILESS_MAIN(TestNdiWatch)
#include "tst_ndiwatch.moc"
