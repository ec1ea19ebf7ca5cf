#include "frmarray.h"
#include "latencyprobe.h"
#include "logcapture.h"
#include "mediasink.h"
#include "ndioutput.h"
#include "ndistandin.h"
#include "pacer.h"
#include "streamsender.h"
#include "streamtiming.h"
#include "syntheticframes.h"
#include "videohandler.h"

#include <QtTest>
#include <climits>

namespace {

constexpr double kFrameMs = 1000.0 / 30;
constexpr int kAudioSamples = 1024;
constexpr double kAudioMs = kAudioSamples * 1000.0 / 48000;

struct RecordingSink : MediaSink
{
    void sendAudio(const FrameEntry& entry) override { audio.append(entry.time); }
    void sendVideo(FrameEntry& entry) override { video.append(entry.time); }
    QList<int64_t> audio;
    QList<int64_t> video;
};

struct StepProbe : LatencyProbe
{
    void packetRead(int64_t) override {}
    void pictureSent(int64_t) override {}
    void paced(int64_t audioMs, int64_t videoMs) override { steps.append({audioMs, videoMs}); }
    QList<QPair<int64_t, int64_t>> steps;
};

// A line's two pools fed with synthetic 30 fps pictures and 1024-sample stereo audio.
struct Line
{
    Line(int startDelay, int maxDelay, MediaSink* sendTo = nullptr) : pacer(video, audio, timing, sendTo ? *sendTo : sink)
    {
        video.allocate(10, pictureBytes());
        audio.allocate(10, 163840);
        pacer.configure(startDelay, maxDelay);
        pacer.setFrameDuration(kFrameMs);
    }

    static int pictureBytes() { return picture()->height * picture()->linesize[0] * 3 / 2; }
    static const AVFrame* picture()
    {
        static const uint8_t values[3] = {16, 128, 128};
        static ff::FramePtr frame = SyntheticFrames::picture(AV_PIX_FMT_YUV420P, 64, 36, values, 32);
        return frame.get();
    }

    // Both media have arrived: the first step starts pacing and flushes what is older.
    void start()
    {
        feed(40);
        pacer.pace();
    }

    // Queues media up to `untilMs` as the decoding threads would.
    void feed(double untilMs)
    {
        static ff::FramePtr sound = SyntheticFrames::audio(AV_SAMPLE_FMT_FLTP, 2, kAudioSamples, 48000);
        for (; nextPicture * kFrameMs < untilMs; ++nextPicture) {
            const auto t = int64_t(nextPicture * kFrameMs) + 1;
            video.push(picture(), t, kFrameMs);
            timing.lastVideoTime = t;
        }
        for (; nextAudio * kAudioMs < untilMs; ++nextAudio) {
            const auto t = int64_t(nextAudio * kAudioMs) + 1;
            audio.push(sound.get(), t, 0.0);
            timing.lastAudioTime = t;
        }
    }

    FRMArray video{FRMArray::kVideo};
    FRMArray audio{FRMArray::kAudio};
    StreamTiming timing;
    RecordingSink sink;
    Pacer pacer;
    int nextPicture = 0;
    int nextAudio = 0;
};

} // namespace

class TestPacer : public QObject
{
    Q_OBJECT

private slots:
    void waitsForBothMedia()
    {
        Line line(0, INT_MAX);
        LogCapture log;
        line.timing.lastVideoTime = 40;
        QCOMPARE(line.pacer.pace(), Pacer::Step::Done);
        QVERIFY(log.contains("S 10:"));
        QCOMPARE(line.timing.clock.load(), int64_t(-1));

        // Starting flushes what is older than the later of the two media.
        line.feed(500);
        const int64_t start = std::min(line.timing.lastVideoTime.load(), line.timing.lastAudioTime.load());
        QCOMPARE(line.pacer.pace(), Pacer::Step::BackOff);
        QVERIFY(log.contains("LAST PTS BEFORE FLUSH:"));
        QCOMPARE(line.timing.clock.load(), start);
        QVERIFY(line.video.headTime() >= start);
        QVERIFY(line.audio.headTime() >= start);
        QCOMPARE(line.video.drops(), int64_t(0));
        QVERIFY(line.sink.video.isEmpty());
    }

    // While the decoders catch up after stream discovery, the backlog is let go, not counted.
    void dropBacklog_data()
    {
        QTest::addColumn<bool>("withAudio");
        QTest::newRow("with audio") << true;
        QTest::newRow("video only") << false;
    }

    void dropBacklog()
    {
        QFETCH(bool, withAudio);
        Line line(0, INT_MAX);
        line.feed(800);
        if (!withAudio) {
            line.audio.reset();
            line.timing.lastAudioTime = -1;
        }
        const int64_t lastVideo = line.timing.lastVideoTime.load();
        const int64_t latest = withAudio ? std::min(lastVideo, line.timing.lastAudioTime.load()) : lastVideo;
        const int64_t audioDrops = line.audio.drops();
        line.pacer.dropBacklog(withAudio);
        QCOMPARE(line.video.headTime(), lastVideo);
        QCOMPARE(line.video.count(), 1);
        QVERIFY(!withAudio || line.audio.headTime() >= latest);
        QCOMPARE(line.video.drops(), int64_t(0));
        QCOMPARE(line.audio.drops(), audioDrops);
        QVERIFY(!line.pacer.isStarted());
        QVERIFY(line.sink.video.isEmpty());
    }

    void holdsTheStartDelay()
    {
        Line line(2000, INT_MAX);
        line.start();
        line.feed(1990);
        for (int i = 0; i < 5; ++i)
            line.pacer.pace();
        QVERIFY(line.sink.video.isEmpty());
        QVERIFY(line.sink.audio.isEmpty());

        line.feed(2100);
        QVERIFY(line.video.total() >= 2000 && line.audio.total() > 2000);
        line.pacer.pace();
        QCOMPARE(line.sink.video.size(), 1);
        QVERIFY(!line.sink.audio.isEmpty());
    }

    void emptiesBothPoolsPastTheMaximumDelay()
    {
        Line line(0, 3000);
        line.start();
        line.feed(3100);
        const int pictures = line.video.count();
        const int64_t underruns = line.pacer.underruns();
        LogCapture log;
        QCOMPARE(line.pacer.pace(), Pacer::Step::Done);
        QVERIFY(log.contains("-- RESET BUFFERS"));
        QCOMPARE(line.video.count(), 0);
        QCOMPARE(line.audio.count(), 0);
        QCOMPARE(line.video.drops(), int64_t(pictures));
        QVERIFY(line.sink.video.isEmpty());
        QCOMPARE(line.pacer.bufferResets(), int64_t(1));
        QCOMPARE(line.pacer.underruns(), underruns);

        // Output resumes once both pools hold the minimum fill again.
        line.feed(3150);
        QCOMPARE(line.pacer.pace(), Pacer::Step::BackOff);
        QVERIFY(line.sink.video.isEmpty());
        QCOMPARE(line.pacer.underruns(), underruns + 1);
        // The first full step finds nothing due by the old clock and moves it to the oldest
        // media; the next one sends.
        line.feed(3300);
        QCOMPARE(line.pacer.pace(), Pacer::Step::Done);
        QCOMPARE(line.timing.clock.load(), std::min(line.video.headTime(), line.audio.headTime()));
        QCOMPARE(line.pacer.pace(), Pacer::Step::Done);
        QCOMPARE(line.sink.video.size(), 1);
    }

    // Each step sends one picture and the audio due by its time, so the two stay together.
    void sendsOnePictureAndItsAudioPerStep()
    {
        Line line(0, INT_MAX);
        line.start();
        line.feed(400);
        for (int step = 0; step < 90; ++step) {
            line.feed(400 + (step + 1) * kFrameMs);
            const int audioBefore = line.sink.audio.size();
            const int videoBefore = line.sink.video.size();
            QCOMPARE(line.pacer.pace(), Pacer::Step::Done);
            QCOMPARE(line.sink.video.size(), videoBefore + 1);
            const int audioSent = line.sink.audio.size() - audioBefore;
            if (step > 0) {
                QVERIFY2(audioSent >= 1 && audioSent <= 2, qPrintable(QString::number(audioSent)));
                QVERIFY(line.sink.audio.last() <= line.sink.video.last() + Pacer::kDueTolerance + int64_t(kFrameMs));
            }
        }
        QCOMPARE(line.video.drops(), int64_t(0));
    }

    // A measurement sees each step past the start delay: what it handed on, or nothing when it
    // emptied the pools or backed off.
    void probeFollowsEachStepWithAudio()
    {
        Line line(200, INT_MAX);
        StepProbe probe;
        line.pacer.setProbe(&probe);
        line.start();
        line.feed(150);
        line.pacer.pace();
        QVERIFY(probe.steps.isEmpty());

        line.feed(400);
        for (int step = 0; step < 4; ++step) {
            const int audioBefore = line.sink.audio.size();
            QCOMPARE(line.pacer.pace(), Pacer::Step::Done);
            const int64_t audio = line.sink.audio.size() > audioBefore ? line.sink.audio.last() : -1;
            QCOMPARE(probe.steps.size(), step + 1);
            QCOMPARE(probe.steps.last(), qMakePair(audio, line.sink.video.last()));
        }
        QVERIFY(probe.steps.last().first >= 0);

        line.pacer.requestBufferReset();
        QCOMPARE(line.pacer.pace(), Pacer::Step::Done);
        QCOMPARE(line.pacer.pace(), Pacer::Step::BackOff);
        QCOMPARE(probe.steps.mid(4), (QList<QPair<int64_t, int64_t>>{{-1, -1}, {-1, -1}}));
        QCOMPARE(line.pacer.bufferResets(), int64_t(1));
        QCOMPARE(line.pacer.underruns(), int64_t(1));
    }

    // With NDI off the line keeps playing out its buffer, but nothing reaches the network.
    void ndiOffDrainsWithoutSending()
    {
        NdiOutput output;
        QVERIFY(output.create("P", "Line 1", QString()));
        output.setActive(true, true);
        StreamTiming handlerTiming;
        FRMArray firstPicture(FRMArray::kVideo);
        VideoHandler video(firstPicture, handlerTiming);
        video.configure(false, 30, {1, 1000}, &output, nullptr);
        ff::FramePtr picture = ff::makeFrame();
        av_frame_ref(picture.get(), Line::picture());
        video.handleVideoFrame(picture.get(), {30, 1});
        StreamSender sender(video);
        sender.configure(&output, 30, nullptr);

        Line line(0, INT_MAX, &sender);
        line.start();
        line.feed(600);
        sender.setNdiOff(true);
        const int queued = line.video.count();
        for (int i = 0; i < 5; ++i)
            line.pacer.pace();
        QCOMPARE(line.video.count(), queued - 5);
        const auto quiet = ndistandin::stats(output.sender()).value();
        QCOMPARE(quiet.video_frames, uint64_t(0));
        QCOMPARE(quiet.audio_frames, uint64_t(0));
        QVERIFY(output.currentBufferIndex() >= 0);

        sender.setNdiOff(false);
        line.pacer.pace();
        const auto sent = ndistandin::stats(output.sender()).value();
        QCOMPARE(sent.video_frames, uint64_t(1));
        QVERIFY(sent.audio_frames >= 1);
        QCOMPARE(sent.fourcc, uint32_t(NDIlib_FourCC_video_type_YV12));
        QCOMPARE(sent.xres, Line::picture()->width);
        QCOMPARE(sent.frame_rate_n, 30);
    }

    void videoOnlyKeepsAtMostTheMaximumDelay()
    {
        Line line(0, 1000);
        line.feed(2000);
        line.audio.reset();
        const int pictures = line.video.count();
        line.pacer.videoOnlyStep();
        QCOMPARE(line.sink.video.size(), 1);
        QVERIFY(line.video.total() <= 1000);
        QVERIFY(line.video.total() > 1000 - kFrameMs);
        QCOMPARE(line.video.drops(), int64_t(pictures - 1 - line.video.count()));
    }

    void videoOnlyResetEmptiesThePool()
    {
        Line line(0, INT_MAX);
        line.feed(500);
        line.pacer.videoOnlyStep();
        const int queued = line.video.count();
        line.pacer.requestBufferReset();
        LogCapture log;
        line.pacer.videoOnlyStep();
        QCOMPARE(line.video.count(), 0);
        QCOMPARE(line.video.drops(), int64_t(queued));
        QCOMPARE(line.sink.video.size(), 1);
        QVERIFY(log.contains(QString("-- RESET BUFFERS %1").arg(queued)));
        QCOMPARE(line.pacer.bufferResets(), int64_t(1));
    }

    void videoOnlyHoldsTheStartDelay()
    {
        Line line(1000, INT_MAX);
        line.feed(900);
        line.pacer.videoOnlyStep();
        line.pacer.videoOnlyStep();
        QVERIFY(line.sink.video.isEmpty());
        line.feed(1100);
        line.pacer.videoOnlyStep();
        QCOMPARE(line.sink.video.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPacer)
#include "tst_pacer.moc"
