#include "frmarray.h"
#include "latencyprobe.h"
#include "logcapture.h"
#include "mediasink.h"
#include "median.h"
#include "ndioutput.h"
#include "ndistandin.h"
#include "pacer.h"
#include "pacingsimulation.h"
#include "streamsender.h"
#include "streamtiming.h"
#include "syntheticframes.h"
#include "videohandler.h"

#include <QtTest>
#include <climits>
#include <cmath>

Q_DECLARE_METATYPE(AVRational)

namespace {

constexpr double kFrameMs = 1000.0 / 30;
constexpr int64_t kFrameNs = 33333333;
constexpr int kAudioSamples = 1024;
constexpr double kAudioMs = kAudioSamples * 1000.0 / 48000;

struct RecordingSink : MediaSink
{
    void sendAudio(const AudioBlock& block) override { audioSamples += block.samples; }
    void sendVideo(FrameEntry& entry, int64_t) override { video.append(entry.time); }
    void repeatVideo(int64_t) override { ++repeats; }
    int64_t audioSamples = 0;
    QList<int64_t> video;
    int repeats = 0;
};

struct StepProbe : LatencyProbe
{
    void packetRead(int64_t) override {}
    void pictureSent(int64_t) override {}
    void paced(int64_t audioMs, int64_t videoMs) override { steps.append({audioMs, videoMs}); }
    QList<QPair<int64_t, int64_t>> steps;
};

// A line's two pools fed by hand with 30 fps pictures and 1024-sample stereo audio, paced on a
// clock of the test's own.
struct Line
{
    Line(int startDelay, int maxDelay, bool withAudio = true, MediaSink* sendTo = nullptr)
        : pacer(video, audio, timing, sendTo ? *sendTo : sink)
    {
        video.allocate(10, pictureBytes());
        audio.allocate(10, 163840);
        pacer.configure(startDelay, maxDelay);
        pacer.setMedia({30, 1}, withAudio);
    }

    static int pictureBytes() { return picture()->height * picture()->linesize[0] * 3 / 2; }
    static const AVFrame* picture()
    {
        static const uint8_t values[3] = {16, 128, 128};
        static ff::FramePtr frame = SyntheticFrames::picture(AV_PIX_FMT_YUV420P, 64, 36, values, 32);
        return frame.get();
    }

    // Queues media up to `untilMs` as the decoding threads would.
    void feed(double untilMs, bool withAudio = true)
    {
        static ff::FramePtr sound = SyntheticFrames::audio(AV_SAMPLE_FMT_FLTP, 2, kAudioSamples, 48000);
        fedMs = std::max(fedMs, untilMs);
        for (; nextPicture * kFrameMs < untilMs; ++nextPicture) {
            const auto t = int64_t(nextPicture * kFrameMs) + 1;
            video.push(picture(), t, kFrameMs);
            timing.lastVideoTime = t;
        }
        for (; withAudio && nextAudio * kAudioMs < untilMs; ++nextAudio) {
            const auto t = int64_t(nextAudio * kAudioMs) + 1;
            audio.push(sound.get(), t, 0.0);
            timing.lastAudioTime = t;
        }
    }

    // Both media have arrived: the first step starts pacing and flushes what is older.
    void start(bool withAudio = true)
    {
        feed(40, withAudio);
        run(kFrameMs);
    }

    // A live stream: media keeps coming as fast as it plays, `ms` long.
    void live(double ms, bool withAudio = true)
    {
        for (double played = 0; played < ms; played += kFrameMs) {
            feed(fedMs + kFrameMs, withAudio);
            run(kFrameMs);
        }
    }

    // Steps as the pacing thread would, each when it asks to, for `ms` of the test's clock.
    void run(double ms)
    {
        const int64_t end = now + int64_t(ms * 1e6);
        while (next <= end) {
            now = std::max(now, next);
            next = pacer.step(now);
        }
        now = end;
    }

    FRMArray video{FRMArray::kVideo};
    FRMArray audio{FRMArray::kAudio};
    StreamTiming timing;
    RecordingSink sink;
    Pacer pacer;
    int nextPicture = 0;
    int nextAudio = 0;
    double fedMs = 0.0;
    int64_t now = 1000000000;
    int64_t next = 1000000000;
};

void withAndWithoutAudio()
{
    QTest::addColumn<bool>("withAudio");
    QTest::newRow("with audio") << true;
    QTest::newRow("video only") << false;
}

int correctionsAllowed(double drift, AVRational rate, double hours)
{
    return int(std::ceil(std::fabs(drift) * av_q2d(rate) * 3600 * hours - 1e-9)) + 2;
}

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
        line.run(100);
        QVERIFY(log.contains("S 10:"));
        QVERIFY(!line.pacer.isStarted());

        // Starting flushes what is older than the later of the two media.
        line.feed(500);
        const int64_t start = std::min(line.timing.lastVideoTime.load(), line.timing.lastAudioTime.load());
        line.run(kFrameMs);
        QVERIFY(log.contains("LAST PTS BEFORE FLUSH:"));
        QVERIFY(line.pacer.isStarted());
        QVERIFY(line.video.headTime() >= start);
        QVERIFY(line.audio.headTime() >= start);
        QCOMPARE(line.video.drops(), int64_t(0));
        QVERIFY(line.sink.video.isEmpty());
    }

    // While the decoders catch up after stream discovery, the backlog is let go, not counted.
    void dropBacklog_data()
    {
        withAndWithoutAudio();
    }

    void dropBacklog()
    {
        QFETCH(bool, withAudio);
        Line line(0, INT_MAX, withAudio);
        line.feed(1000, withAudio);
        line.pacer.dropBacklog(withAudio);
        QCOMPARE(line.video.count(), 1);
        QCOMPARE(line.video.drops(), int64_t(0));
        QVERIFY(!line.pacer.isStarted());
    }

    // Nothing plays until both pools hold the start delay; then pictures go one a frame.
    void holdsTheStartDelay_data()
    {
        withAndWithoutAudio();
    }

    void holdsTheStartDelay()
    {
        QFETCH(bool, withAudio);
        Line line(2000, INT_MAX, withAudio);
        line.start(withAudio);
        line.feed(1900, withAudio);
        line.run(500);
        QVERIFY(line.sink.video.isEmpty());
        QCOMPARE(line.sink.audioSamples, int64_t(0));
        line.feed(2100, withAudio);
        line.run(1000);
        QVERIFY2(line.sink.video.size() >= 29 && line.sink.video.size() <= 31, qPrintable(QString::number(line.sink.video.size())));
        QCOMPARE(line.sink.audioSamples > 0, withAudio);
    }

    // Past the maximum delay both pools are emptied and filled again to the set point.
    void emptiesThePoolsPastTheMaximumDelay_data()
    {
        withAndWithoutAudio();
    }

    void emptiesThePoolsPastTheMaximumDelay()
    {
        QFETCH(bool, withAudio);
        Line line(0, 3000, withAudio);
        line.start(withAudio);
        line.feed(200, withAudio);
        line.run(kFrameMs);
        const int played = line.sink.video.size();
        QVERIFY(played >= 1);

        line.feed(3500, withAudio);
        const int queued = line.video.count();
        LogCapture log;
        line.run(kFrameMs);
        QVERIFY(log.contains("-- RESET BUFFERS"));
        QCOMPARE(line.video.count(), 0);
        QCOMPARE(line.video.drops(), int64_t(queued));
        QCOMPARE(line.pacer.bufferResets(), int64_t(1));

        line.run(10 * kFrameMs);
        QCOMPARE(line.sink.video.size(), played);
        line.feed(3500 + Pacer::kMinimumFill + kFrameMs, withAudio);
        line.run(3 * kFrameMs);
        QVERIFY(line.sink.video.size() >= played + 2);
        QVERIFY(line.sink.video.last() > 3400);
    }

    void resetRequestEmptiesAndFillsAgain()
    {
        Line line(0, INT_MAX);
        line.start();
        line.feed(500);
        line.run(kFrameMs);
        const int queued = line.video.count();
        line.pacer.requestBufferReset();
        LogCapture log;
        line.run(kFrameMs);
        QCOMPARE(line.video.count(), 0);
        QCOMPARE(line.video.drops(), int64_t(queued));
        QVERIFY(log.contains(QString("-- RESET BUFFERS %1").arg(queued)));
        QCOMPARE(line.pacer.bufferResets(), int64_t(1));
    }

    // A pool that runs dry stops the line until it holds the set point again; the gap is one
    // underrun, not one a step.
    void fillsAgainAfterRunningDry()
    {
        Line line(0, INT_MAX);
        StepProbe probe;
        line.pacer.setProbe(&probe);
        line.start();
        line.feed(240);
        line.live(400);
        QVERIFY(line.sink.video.size() >= 11);
        // The stream stops: what is buffered plays out, then nothing.
        line.run(500);
        const int sent = line.sink.video.size();
        line.run(300);
        QCOMPARE(line.sink.video.size(), sent);
        QCOMPARE(line.pacer.underruns(), int64_t(1));
        QCOMPARE(probe.steps.last(), (QPair<int64_t, int64_t>{-1, -1}));
        line.feed(line.fedMs + Pacer::kMinimumFill + 2 * kFrameMs);
        line.live(2 * kFrameMs);
        QVERIFY(line.sink.video.size() > sent);
        QCOMPARE(line.pacer.underruns(), int64_t(1));
    }

    // With NDI off the line keeps playing out its buffer, but nothing reaches the network; what
    // goes declares the stream's exact rate.
    void ndiOffDrainsWithoutSending()
    {
        NdiOutput output;
        QVERIFY(output.create("P", "Line 1"));
        output.setActive(true, true);
        StreamTiming handlerTiming;
        FRMArray firstPicture(FRMArray::kVideo);
        VideoHandler video(firstPicture, handlerTiming);
        video.configure(false, {30000, 1001}, {1, 1000}, &output, nullptr);
        ff::FramePtr picture = ff::makeFrame();
        av_frame_ref(picture.get(), Line::picture());
        video.handleVideoFrame(picture.get(), {30000, 1001});
        StreamSender sender;
        sender.configure(&output, {30000, 1001}, nullptr);

        Line line(0, INT_MAX, true, &sender);
        line.start();
        line.feed(240);
        sender.setNdiOff(true);
        line.live(5 * kFrameMs);
        QCOMPARE(line.sink.video.size(), 0);
        QVERIFY(line.video.count() < 200 / kFrameMs);
        const auto quiet = ndistandin::stats(output.sender()).value();
        QCOMPARE(quiet.video_frames, uint64_t(0));
        QCOMPARE(quiet.audio_frames, uint64_t(0));
        QVERIFY(output.currentBufferIndex() >= 0);

        sender.setNdiOff(false);
        line.live(kFrameMs);
        const auto sent = ndistandin::stats(output.sender()).value();
        QCOMPARE(sent.video_frames, uint64_t(1));
        QVERIFY(sent.audio_frames >= 1);
        QCOMPARE(sent.fourcc, uint32_t(NDIlib_FourCC_video_type_YV12));
        QCOMPARE(sent.xres, Line::picture()->width);
        QCOMPARE(sent.frame_rate_n, 30000);
        QCOMPARE(sent.frame_rate_d, 1001);
    }

    // A publisher whose clock is off ours, for an hour of our clock: the buffer stays at its set
    // point, the sound keeps time with our clock and the pictures with the sound, with no more
    // picture corrections than the drift calls for and never one undone by the next.
    void holdsTheBufferForAnHour_data()
    {
        QTest::addColumn<double>("drift");
        QTest::addColumn<AVRational>("rate");
        QTest::addColumn<int>("startDelay");
        QTest::newRow("0.1 % fast, 29.97") << 0.001 << AVRational{30000, 1001} << 100;
        QTest::newRow("0.1 % slow, 29.97") << -0.001 << AVRational{30000, 1001} << 100;
        QTest::newRow("0.5 % fast, 25") << 0.005 << AVRational{25, 1} << 100;
        QTest::newRow("0.5 % slow, 59.94, start delay 500") << -0.005 << AVRational{60000, 1001} << 500;
    }

    void holdsTheBufferForAnHour()
    {
        QFETCH(double, drift);
        QFETCH(AVRational, rate);
        QFETCH(int, startDelay);
        constexpr double kSettledSeconds = 30.0;
        PacingSimulation::Options options;
        options.drift = drift;
        options.rate = rate;
        options.startDelay = startDelay;
        options.maxDelay = startDelay + 1000;
        PacingSimulation line(options);
        line.runFor(3600);
        Pacer& pacer = line.pacer();

        QCOMPARE(pacer.bufferResets(), int64_t(0));
        QCOMPARE(pacer.underruns(), int64_t(0));
        QCOMPARE(pacer.lateDrops(), int64_t(0));
        const int64_t corrections = pacer.pictureDrops() + pacer.pictureRepeats();
        QVERIFY2(corrections <= correctionsAllowed(drift, rate, 1.0), qPrintable(QString::number(corrections)));
        QCOMPARE(drift > 0 ? pacer.pictureRepeats() : pacer.pictureDrops(), int64_t(0));

        const std::vector<PacingSimulation::Step>& steps = line.steps();
        const int64_t firstNs = steps.front().nowNs;
        double worstLevel = 0.0;
        for (size_t i = 1; i < steps.size(); ++i) {
            const double seconds = double(steps[i].nowNs - steps[i - 1].nowNs) / 1e9;
            QVERIFY(std::fabs(steps[i].ratio - 1.0) <= std::fabs(drift) + 0.00125);
            QVERIFY(std::fabs(steps[i].ratio - steps[i - 1].ratio) <= 0.001 * seconds + 1e-12);
            if (double(steps[i].nowNs - firstNs) / 1e9 > kSettledSeconds)
                worstLevel = std::max(worstLevel, std::fabs(steps[i].levelMs - pacer.setPoint()));
        }
        QVERIFY2(worstLevel <= 20.0, qPrintable(QString("level off by %1 ms").arg(worstLevel)));

        // The sound plays on without a gap: as long as the pictures, one a slot of our clock.
        const double soundSeconds = double(line.soundSamples()) / 48000.0;
        const double pictureSeconds = double(line.pictures().size() + line.repeats().size()) / av_q2d(rate);
        QVERIFY2(std::fabs(soundSeconds - pictureSeconds) < 0.05,
                 qPrintable(QString("%1 s of sound, %2 s of pictures").arg(soundSeconds).arg(pictureSeconds)));

        // Each picture shows within half a frame of its sound, give or take the whole ms of the
        // stamps on both and where the resampler is between two samples.
        std::vector<double> skews = line.soundMinusPictureMs(kSettledSeconds);
        QVERIFY(skews.size() > size_t(3000 * av_q2d(rate)));
        const double worstSkew = std::max(std::fabs(*std::min_element(skews.begin(), skews.end())),
                                          std::fabs(*std::max_element(skews.begin(), skews.end())));
        QVERIFY2(worstSkew <= 500.0 / av_q2d(rate) + 4.0, qPrintable(QString::number(worstSkew)));
        QVERIFY(std::fabs(median(skews)) <= 5.0);
    }

    // A step 200 ms late each minute: the pictures whose slots passed are dropped, the next
    // ones show on time, and the buffer stays where it was.
    void catchesUpAfterLateSteps()
    {
        PacingSimulation line({});
        line.runFor(30);
        for (int minute = 0; minute < 5; ++minute) {
            line.runFor(60);
            const size_t before = line.pictures().size();
            line.delayNextStep(200000000);
            line.runFor(0.2 + 2.5 * kFrameMs / 1000.0);
            // The late step and the one after it each showed a picture.
            QVERIFY(line.pictures().size() >= before + 2);
            const auto& shown = line.pictures();
            QVERIFY(shown[before].mediaMs - shown[before - 1].mediaMs >= 200 - kFrameMs);
            QVERIFY(std::abs(shown[before + 1].timecode - shown[before].timecode - kFrameNs / 100) <= 1);
        }
        line.runFor(30);
        Pacer& pacer = line.pacer();
        QCOMPARE(pacer.bufferResets(), int64_t(0));
        QCOMPARE(pacer.underruns(), int64_t(0));
        QCOMPARE(pacer.lateDrops(), int64_t(5 * 6));
        // Bringing the level from its first fill to the set point may take one.
        QVERIFY(pacer.pictureDrops() + pacer.pictureRepeats() <= correctionsAllowed(0.0, {30, 1}, 1.0));
        QVERIFY(std::fabs(pacer.bufferLevel() - pacer.setPoint()) <= 20.0);
        std::vector<double> skews = line.soundMinusPictureMs(20);
        QVERIFY(std::fabs(median(skews)) <= 5.0);
        QVERIFY(*std::max_element(skews.begin(), skews.end()) <= kFrameMs / 2 + 3.0);
        QVERIFY(*std::min_element(skews.begin(), skews.end()) >= -kFrameMs / 2 - 3.0);
    }
};

QTEST_GUILESS_MAIN(TestPacer)
#include "tst_pacer.moc"
