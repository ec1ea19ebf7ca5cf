// Every sound format a publisher sends in FLV reaches the line's NDI source, with its pictures:
// at 48 kHz, with the publisher's channels and its tone. Sound that cannot be played leaves the
// line sending its pictures, and its tile says why.
#include "ffmpegpublisher.h"
#include "flvsoundfixture.h"
#include "freeport.h"
#include "logcapture.h"
#include "ndistandin.h"
#include "probedline.h"
#include "server.h"
#include "signalrecorder.h"
#include "soundtap.h"
#include "streammanager.h"
#include "streamctrl.h"
#include "testlines.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {
constexpr int kStreamTimeoutMs = 30000;
// Sound measured after its first half second out, for this long.
constexpr int64_t kSettleSamples = 24000;
constexpr int64_t kMeasuredSamples = 72000;

// The encoders this ffmpeg program has, as `ffmpeg -encoders` lists them.
QStringList audioEncoders()
{
    static const QStringList encoders = [] {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-encoders"});
        ffmpeg.waitForFinished(30000);
        QStringList names;
        for (const QString& line : QString::fromUtf8(ffmpeg.readAllStandardOutput()).split('\n')) {
            const QStringList words = line.simplified().split(' ');
            if (words.size() >= 2 && words[0].startsWith('A'))
                names << words[1];
        }
        return names;
    }();
    return encoders;
}

ndistandin::SenderStats statsOf(const NdiOutput& output)
{
    return ndistandin::stats(output.sender()).value_or(ndistandin::SenderStats{});
}
}

class TestSoundFormats : public QObject
{
    Q_OBJECT
private slots:
    void reachesNdi_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("tone");
        QTest::addColumn<double>("delay");
        QTest::newRow("PCM s16 44.1 kHz stereo") << "pcm_s16le" << 44100 << 2 << 1000 << 0.0;
        QTest::newRow("MP3 44.1 kHz stereo") << "libmp3lame" << 44100 << 2 << 440 << 0.0;
        QTest::newRow("AAC 22.05 kHz mono") << "aac" << 22050 << 1 << 1000 << 0.0;
        QTest::newRow("AAC 44.1 kHz stereo") << "aac" << 44100 << 2 << 1500 << 0.0;
        QTest::newRow("AAC 8 kHz mono") << "aac" << 8000 << 1 << 600 << 0.0;
        QTest::newRow("PCM s16 11.025 kHz mono") << "pcm_s16le" << 11025 << 1 << 800 << 0.0;
        QTest::newRow("PCM s16 22.05 kHz stereo") << "pcm_s16le" << 22050 << 2 << 1000 << 0.0;
        QTest::newRow("PCM u8 22.05 kHz stereo") << "pcm_u8" << 22050 << 2 << 700 << 0.0;
        QTest::newRow("ADPCM 22.05 kHz stereo") << "adpcm_swf" << 22050 << 2 << 1000 << 0.0;
        QTest::newRow("Nellymoser 16 kHz mono") << "nellymoser" << 16000 << 1 << 1000 << 0.0;
        QTest::newRow("Speex 16 kHz mono") << "libspeex" << 16000 << 1 << 500 << 0.0;
        QTest::newRow("G.711 A-law 8 kHz mono") << "pcm_alaw" << 8000 << 1 << 1000 << 0.0;
        // MP3 has no header: its stream shows up only with its first frame, well after discovery.
        QTest::newRow("MP3 starting 1.5 s late") << "libmp3lame" << 44100 << 2 << 440 << 1.5;
        // AAC's header comes at once; its frames only after the line has begun without them.
        QTest::newRow("AAC starting 1.5 s late") << "aac" << 44100 << 2 << 1000 << 1.5;
    }

    void reachesNdi()
    {
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, tone);
        QFETCH(double, delay);
        if (!audioEncoders().contains(codec))
            QSKIP(qPrintable("this ffmpeg has no " + codec + " encoder"));
        SoundTap tap;
        ProbedLine line("key");
        PublishOptions options = smallStream("key", 20);
        options.audioCodec = codec;
        options.sampleRate = rate;
        options.audioChannels = channels;
        options.toneFrequency = tone;
        options.audioDelay = delay;
        FfmpegPublisher publisher(options);
        publisher.start(line.publicPort());

        const NdiOutput& output = line.output();
        QTRY_VERIFY_WITH_TIMEOUT(tap.samples(output.sender()) >= kSettleSamples + kMeasuredSamples
                                     || !publisher.isRunning(),
                                 kStreamTimeoutMs);
        QVERIFY2(tap.samples(output.sender()) >= kSettleSamples + kMeasuredSamples, publisher.errorOutput().constData());
        QVERIFY(statsOf(output).video_frames > 25);
        QCOMPARE(line.manager().soundProblem(), SoundProblem::None);

        const SoundTap::Sound sound = tap.sound(output.sender());
        QCOMPARE(sound.sampleRate, 48000);
        QCOMPARE(sound.channels, channels);
        QVERIFY(!sound.formatChanged);
        for (int c = 0; c < channels; ++c) {
            const std::vector<float>& samples = sound.channelSamples[size_t(c)];
            const size_t from = size_t(kSettleSamples);
            const size_t to = from + size_t(kMeasuredSamples);
            const double frequency = SoundTap::toneFrequency(samples, from, to, 48000);
            const double level = SoundTap::level(samples, from, to);
            qInfo() << "channel" << c << "tone" << frequency << "Hz, level" << level;
            QVERIFY2(std::fabs(frequency - tone) < tone * 0.01, qPrintable(QString::number(frequency)));
            // The sine source's eighth of full scale, give or take what the codec makes of it.
            QVERIFY2(level > 0.03, qPrintable(QString::number(level)));
        }
    }

    // Sound there is no decoder for, and sound that never decodes: the pictures go out on their
    // own, and the tile says why; the log has the details, the user gets no message.
    void unplayableSoundLeavesPictures_data()
    {
        QTest::addColumn<int>("header");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QString>("tileText");
        QTest::addColumn<QString>("logText");
        QTest::newRow("no decoder") << int(FlvSoundFixture::kDeviceSpecificSound) << QByteArray()
                                    << "no sound: unsupported" << "no decoder for its format";
        QTest::newRow("nothing decodes") << int(FlvSoundFixture::kAacSound) << FlvSoundFixture::aacRawFrame()
                                         << "no sound: none decodable" << "no sound frame decoded";
    }

    void unplayableSoundLeavesPictures()
    {
        QFETCH(int, header);
        QFETCH(QByteArray, prefix);
        QFETCH(QString, tileText);
        QFETCH(QString, logText);
        QTemporaryDir folder;
        const QString file = folder.filePath("stream.flv");
        QString error;
        QVERIFY2(FlvSoundFixture::write(file, 30, uint8_t(header), prefix, &error), qPrintable(error));

        LogCapture log;
        TestLines lines({"key"});
        const int instance = freeInstanceIndex();
        QVERIFY(instance >= 0);
        const quint16 port = freeLoopbackPort();
        auto server = startedServer(instance, "U", lines, port);
        SignalRecorder notifications(server.get(), &Server::notification);
        PublishOptions options;
        options.streamName = "key";
        options.inputFile = file;
        FfmpegPublisher publisher(options);
        publisher.start(port);

        const NdiOutput* output = server->ndiSender(0);
        QTRY_VERIFY_WITH_TIMEOUT(statsOf(*output).video_frames > 50 || !publisher.isRunning(), kStreamTimeoutMs);
        QVERIFY2(statsOf(*output).video_frames > 50, publisher.errorOutput().constData());
        QCOMPARE(statsOf(*output).audio_frames, uint64_t(0));

        Line& line = lines[0];
        const StreamCtrl tile(line);
        QVERIFY2(line.status().statisticsText().contains(tileText), qPrintable(line.status().statisticsText()));
        // On the tile itself, at its next statistics.
        QLabel* state = tile.findChild<QLabel*>("lblState");
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->text().contains(tileText), 2 * Line::kStatIntervalMs);
        // The status record peers read keeps exactly its members.
        QCOMPARE(line.statusRecord().keys().size(), 17);
        QVERIFY(log.contains("-- SOUND UNAVAILABLE, PICTURES ONLY: " + logText));
        QCOMPARE(notifications.count(), 0);

        // And the pictures keep going.
        const uint64_t sent = statsOf(*output).video_frames;
        QTRY_VERIFY_WITH_TIMEOUT(statsOf(*output).video_frames > sent + 25, 5000);
    }
};

QTEST_MAIN(TestSoundFormats)
#include "tst_soundformats.moc"
