/*
 * Exercises the NDI send API reached through ndi::api(), which these tests expect to be the
 * ndistandin runtime. It covers sender creation and naming, pacing of clocked video sends, the
 * buffer kept by async sends, the per-sender counters read back through ndistandin::stats(), and
 * the JSON status files a sender writes. Senders are held in SenderPtr, so send_destroy runs when
 * each test's scope ends. StatusFolder must be constructed before the sender it watches: it points
 * NDI_STANDIN_DIR at a temporary folder, and the tests expect the file to be there as soon as the
 * sender is made. Timing tests only bound elapsed time from below, with 1 ms of slack, so a slow
 * machine does not fail them.
 */
#include "ndiruntime.h"
#include "ndistandin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Destroys through the same API table that created the sender, so a SenderPtr never mixes two
// runtimes.
struct SenderDeleter
{
    void operator()(void* sender) const { ndi::api().send_destroy(sender); }
};
using SenderPtr = std::unique_ptr<void, SenderDeleter>;

// Field order follows NDIlib_send_create_t: the name, the groups (null here), then clock_video and
// clock_audio. Audio is never clocked in these tests.
SenderPtr makeSender(const char* name, bool clockVideo = false)
{
    const NDIlib_send_create_t create{name, nullptr, clockVideo, false};
    return SenderPtr(ndi::api().send_create(&create));
}

// value() throws std::bad_optional_access when the handle is not a live sender, so a test that
// reads a destroyed sender fails at once instead of reading stale counts.
ndistandin::SenderStats statsOf(const SenderPtr& sender)
{
    return ndistandin::stats(sender.get()).value();
}

// Null data and a stride of 0 are the defaults. That is enough for tests that only count or time
// sends; the checksum and field tests pass real buffers and strides.
NDIlib_video_frame_v2_t videoFrame(uint32_t fourcc, int rateN, int rateD, uint8_t* data = nullptr,
                                   int xres = 16, int yres = 8, int stride = 0)
{
    NDIlib_video_frame_v2_t frame{};
    frame.xres = xres;
    frame.yres = yres;
    frame.FourCC = NDIlib_FourCC_video_type_e(fourcc);
    frame.frame_rate_N = rateN;
    frame.frame_rate_D = rateD;
    frame.frame_format_type = NDIlib_frame_format_type_progressive;
    // Asks the runtime to make the timecode itself, so no test depends on a timecode value.
    frame.timecode = NDIlib_send_timecode_synthesize;
    frame.p_data = data;
    frame.line_stride_in_bytes = stride;
    return frame;
}

NDIlib_audio_frame_v2_t audioFrame(int sampleRate, int channels, int samples)
{
    NDIlib_audio_frame_v2_t frame{};
    frame.sample_rate = sampleRate;
    frame.no_channels = channels;
    frame.no_samples = samples;
    frame.timecode = NDIlib_send_timecode_synthesize;
    return frame;
}

// One millisecond in nanoseconds: the slack taken off each timing lower bound.
constexpr int64_t kMsNs = 1000000;

// Frame period in whole nanoseconds, truncated. For example, 30000/1001 gives 1001 * 1e9 / 30000 =
// 33366666 ns. The caller must not pass rateN 0.
int64_t periodNs(int rateN, int rateD)
{
    return int64_t(rateD) * 1000000000 / rateN;
}

// Senders made while it lives keep their status files in its temporary folder.
class StatusFolder
{
public:
    // Members are destroyed after this body runs, so the variable is unset first and the folder is
    // removed last. A SenderPtr declared after the StatusFolder is destroyed before both, so its
    // final write still lands in the folder.
    StatusFolder() { qputenv("NDI_STANDIN_DIR", m_dir.path().toLocal8Bit()); }
    ~StatusFolder() { qunsetenv("NDI_STANDIN_DIR"); }

    // Hidden files are included, so a leftover dot-file from a rewrite would break the exact-list
    // comparisons.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // Empty when the file is missing or not whole JSON.
    QJsonObject read(const QString& fileName) const
    {
        QFile file(m_dir.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A half-written file parses to a null document whose object() is empty.
        // statusFileRewrittenAtMostOnceASecond counts such reads as unreadable.
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestNdiRuntime : public QObject
{
    Q_OBJECT
private slots:
    void initializeAndVersion()
    {
        QVERIFY(ndi::api().initialize());
        const QString version = QString::fromUtf8(ndi::api().version());
        QVERIFY2(version.contains("stand-in") && version.contains(QRegularExpression("\\d+\\.\\d+")),
                 qPrintable(version));
    }

    // A null settings pointer, a null name and an empty name each give no sender, and destroying a
    // null handle must be harmless.
    void createNeedsAName()
    {
        QCOMPARE(ndi::api().send_create(nullptr), nullptr);
        QCOMPARE(makeSender(nullptr).get(), nullptr);
        QCOMPARE(makeSender("").get(), nullptr);
        ndi::api().send_destroy(nullptr);
    }

    void createCopiesTheName()
    {
        char name[] = "Camera 1";
        const SenderPtr sender = makeSender(name);
        // The caller's buffer changes after creation, but lookup must still succeed under the old
        // name. So the sender keeps its own copy of the name.
        name[0] = 'X';
        QCOMPARE(ndistandin::findSender("Camera 1"), sender.get());
        QCOMPARE(statsOf(sender).name, std::string("Camera 1"));
        QVERIFY(ndistandin::findSender("Xamera 1") == nullptr);
    }

    void destroyedSenderIsGone()
    {
        SenderPtr sender = makeSender("Short lived");
        QCOMPARE(ndistandin::senderNames(), std::vector<std::string>{"Short lived"});
        void* const handle = sender.get();
        sender.reset();
        // After destroy, the old handle must give no stats, and the name must be gone from both
        // lookup and listing.
        QVERIFY(!ndistandin::stats(handle));
        QVERIFY(ndistandin::findSender("Short lived") == nullptr);
        QVERIFY(ndistandin::senderNames().empty());
    }

    void clockedSendsKeepTheFramePeriod_data()
    {
        QTest::addColumn<int>("rateN");
        QTest::addColumn<int>("rateD");
        QTest::addColumn<int>("frames");
        // Frame counts keep each row under 200 ms: 9 periods of 20 ms = 180 ms; 7 of about 16.7 ms
        // ≈ 117 ms; 5 of about 33.4 ms ≈ 167 ms.
        QTest::newRow("50") << 50 << 1 << 10;
        QTest::newRow("60") << 60 << 1 << 8;
        QTest::newRow("29.97") << 30000 << 1001 << 6;
    }

    void clockedSendsKeepTheFramePeriod()
    {
        QFETCH(int, rateN);
        QFETCH(int, rateD);
        QFETCH(int, frames);
        const SenderPtr sender = makeSender("Clocked", true);
        NDIlib_video_frame_v2_t frame = videoFrame(NDIlib_FourCC_video_type_UYVY, rateN, rateD);

        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i)
            ndi::api().send_send_video_v2(sender.get(), &frame);
        const int64_t elapsed = timer.nsecsElapsed();

        // The first send is not delayed, so n sends span n - 1 periods. For 50 fps and 10 frames:
        // 9 * 20 ms - 1 ms = 179 ms at least.
        const int64_t least = (frames - 1) * periodNs(rateN, rateD) - kMsNs;
        QVERIFY2(elapsed >= least, qPrintable(QString("%1 ns < %2 ns").arg(elapsed).arg(least)));
        QCOMPARE(statsOf(sender).video_frames, uint64_t(frames));
    }

    void lateCallerGetsNoBurst()
    {
        const SenderPtr sender = makeSender("Late", true);
        NDIlib_video_frame_v2_t frame = videoFrame(NDIlib_FourCC_video_type_UYVY, 50, 1);
        const int64_t period = periodNs(50, 1);

        ndi::api().send_send_video_v2(sender.get(), &frame);
        // The caller comes three periods late; a clock that caught up would let the next ones through at once.
        std::this_thread::sleep_for(std::chrono::nanoseconds(3 * period));
        ndi::api().send_send_video_v2(sender.get(), &frame);

        QElapsedTimer timer;
        timer.start();
        // Timed on its own: the third send must still wait about a full period after the late
        // second one, which shows the clock restarted from the late send.
        ndi::api().send_send_video_v2(sender.get(), &frame);
        const int64_t elapsed = timer.nsecsElapsed();
        QVERIFY2(elapsed >= period - kMsNs, qPrintable(QString("%1 ns").arg(elapsed)));
    }

    // The first send at 1 frame a second sets the clock; a paced send after it would take a second.
    void sendsThatAreNotPaced_data()
    {
        QTest::addColumn<bool>("clockVideo");
        QTest::addColumn<int>("rateN");
        QTest::addColumn<int>("rateD");
        QTest::addColumn<bool>("async");
        QTest::newRow("sender without clock") << false << 1 << 1 << false;
        // Each remaining row breaks one condition for pacing: a zero rate, a negative numerator, a
        // zero denominator, or the async call.
        QTest::newRow("no rate (idle)") << true << 0 << 0 << false;
        QTest::newRow("negative rate") << true << -1 << 1 << false;
        QTest::newRow("no denominator") << true << 1 << 0 << false;
        QTest::newRow("asynchronous send") << true << 1 << 1 << true;
    }

    void sendsThatAreNotPaced()
    {
        QFETCH(bool, clockVideo);
        QFETCH(int, rateN);
        QFETCH(int, rateD);
        QFETCH(bool, async);
        const SenderPtr sender = makeSender("Unpaced", clockVideo);
        NDIlib_video_frame_v2_t first = videoFrame(NDIlib_FourCC_video_type_UYVY, 1, 1);
        NDIlib_video_frame_v2_t frame = videoFrame(NDIlib_FourCC_video_type_UYVY, rateN, rateD);
        // Both entries share one signature, so the row picks which one the loop calls.
        const auto send = async ? ndi::api().send_send_video_async_v2 : ndi::api().send_send_video_v2;

        // The 1/1 frame sets the clock. A paced send after it would wait a second, which is why
        // the three sends must finish under 900 ms.
        ndi::api().send_send_video_v2(sender.get(), &first);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 3; ++i)
            send(sender.get(), &frame);
        QVERIFY2(timer.elapsed() < 900, qPrintable(QString("%1 ms").arg(timer.elapsed())));
        // Four frames: the clock-setting send plus the three timed ones.
        QCOMPARE(statsOf(sender).video_frames, uint64_t(4));
    }

    void asyncBufferIsHeldUntilTheNextSend_data()
    {
        QTest::addColumn<QString>("releasedBy");
        QTest::newRow("synchronous send") << "sync";
        QTest::newRow("asynchronous send") << "async";
        QTest::newRow("flush") << "flush";
    }

    void asyncBufferIsHeldUntilTheNextSend()
    {
        QFETCH(QString, releasedBy);
        const SenderPtr sender = makeSender("Async");
        uint8_t first[16 * 8 * 2] = {};
        uint8_t second[16 * 8 * 2] = {};
        NDIlib_video_frame_v2_t firstFrame = videoFrame(NDIlib_FourCC_video_type_UYVY, 50, 1, first);
        NDIlib_video_frame_v2_t secondFrame = videoFrame(NDIlib_FourCC_video_type_UYVY, 50, 1, second);

        QCOMPARE(statsOf(sender).held_buffer, nullptr);
        ndi::api().send_send_video_async_v2(sender.get(), &firstFrame);
        // After an async send, the caller's buffer is recorded as held. The audio send below must
        // leave it held.
        QCOMPARE(statsOf(sender).held_buffer, first);
        const NDIlib_audio_frame_v2_t audio = audioFrame(48000, 2, 960);
        ndi::api().send_send_audio_v2(sender.get(), &audio);
        QCOMPARE(statsOf(sender).held_buffer, first);

        const uint8_t* stillHeld = nullptr;
        // A sync send frees the hold and keeps nothing. A second async send swaps in its own
        // buffer. An async call with a null frame only flushes.
        if (releasedBy == "sync") {
            ndi::api().send_send_video_v2(sender.get(), &secondFrame);
        } else if (releasedBy == "async") {
            ndi::api().send_send_video_async_v2(sender.get(), &secondFrame);
            stillHeld = second;
        } else {
            ndi::api().send_send_video_async_v2(sender.get(), nullptr);
        }
        QCOMPARE(statsOf(sender).held_buffer, stillHeld);
    }

    void framesCountAsStreamOrIdle_data()
    {
        QTest::addColumn<uint>("fourcc");
        QTest::addColumn<bool>("idle");
        // With a stream rate of 25, the three YUV formats must count as stream frames, while BGRA
        // is expected to count as idle.
        QTest::newRow("UYVY") << uint(NDIlib_FourCC_video_type_UYVY) << false;
        QTest::newRow("NV12") << uint(NDIlib_FourCC_video_type_NV12) << false;
        QTest::newRow("YV12") << uint(NDIlib_FourCC_video_type_YV12) << false;
        QTest::newRow("BGRA") << uint(NDIlib_FourCC_video_type_BGRA) << true;
    }

    void framesCountAsStreamOrIdle()
    {
        QFETCH(uint, fourcc);
        QFETCH(bool, idle);
        const SenderPtr sender = makeSender("Counted");
        NDIlib_video_frame_v2_t frame = videoFrame(fourcc, 25, 1);
        for (int i = 0; i < 3; ++i)
            ndi::api().send_send_video_v2(sender.get(), &frame);
        for (int i = 0; i < 2; ++i)
            ndi::api().send_send_video_async_v2(sender.get(), &frame);

        const ndistandin::SenderStats stats = statsOf(sender);
        // The two counters exclude each other. Video_send_times logs all five sends, sync and
        // async alike, and no audio time.
        QCOMPARE(stats.idle_frames, uint64_t(idle ? 5 : 0));
        QCOMPARE(stats.video_frames, uint64_t(idle ? 0 : 5));
        QCOMPARE(stats.video_send_times.size(), size_t(5));
        QVERIFY(stats.audio_send_times.empty());
    }

    void audioFramesAndSamples()
    {
        const SenderPtr sender = makeSender("Sound");
        const NDIlib_audio_frame_v2_t stereo = audioFrame(48000, 2, 1024);
        const NDIlib_audio_frame_v2_t surround = audioFrame(44100, 6, 960);
        for (int i = 0; i < 3; ++i)
            ndi::api().send_send_audio_v2(sender.get(), &stereo);
        ndi::api().send_send_audio_v2(sender.get(), &surround);

        const ndistandin::SenderStats stats = statsOf(sender);
        QCOMPARE(stats.audio_frames, uint64_t(4));
        // Samples add up across frames: 3 * 1024 + 960 = 4032. Sample rate and channel count
        // follow the last frame only.
        QCOMPARE(stats.audio_samples, uint64_t(3 * 1024 + 960));
        QCOMPARE(stats.audio_sample_rate, 44100);
        QCOMPARE(stats.audio_channels, 6);
        QCOMPARE(stats.audio_send_times.size(), size_t(4));
        QCOMPARE(stats.video_frames + stats.idle_frames, uint64_t(0));
        QVERIFY(stats.last_send_ms > 0);
    }

    void sendTimesKeepTheLatest()
    {
        const SenderPtr sender = makeSender("Many");
        // Ten more sends than the log keeps, so the oldest entries must have been dropped while
        // audio_frames still counts every send.
        const size_t sent = ndistandin::kSendTimesKept + 10;
        const NDIlib_audio_frame_v2_t frame = audioFrame(48000, 2, 1);
        const auto before = std::chrono::steady_clock::now();
        for (size_t i = 0; i < sent; ++i)
            ndi::api().send_send_audio_v2(sender.get(), &frame);

        const ndistandin::SenderStats stats = statsOf(sender);
        QCOMPARE(stats.audio_frames, uint64_t(sent));
        QCOMPARE(stats.audio_send_times.size(), ndistandin::kSendTimesKept);
        QVERIFY(stats.audio_send_times.front() >= before);
        // The kept times stay in send order, oldest first.
        QVERIFY(std::is_sorted(stats.audio_send_times.begin(), stats.audio_send_times.end()));
    }

    void lastVideoFieldsFollowTheLatestFrame()
    {
        const SenderPtr sender = makeSender("Fields");
        std::vector<uint8_t> picture(128 * 32);
        NDIlib_video_frame_v2_t stream = videoFrame(NDIlib_FourCC_video_type_UYVY, 30000, 1001, picture.data(), 64, 32, 128);
        ndi::api().send_send_video_v2(sender.get(), &stream);

        ndistandin::SenderStats stats = statsOf(sender);
        QCOMPARE(stats.fourcc, uint32_t(NDIlib_FourCC_video_type_UYVY));
        QCOMPARE(stats.xres, 64);
        QCOMPARE(stats.yres, 32);
        QCOMPARE(stats.frame_rate_n, 30000);
        QCOMPARE(stats.frame_rate_d, 1001);
        QCOMPARE(stats.line_stride, 128);

        // An idle BGRA frame given stride 0 must report 0, not a stride worked out from its width.
        // The earlier frame's values are all overwritten.
        NDIlib_video_frame_v2_t idle = videoFrame(NDIlib_FourCC_video_type_BGRA, 0, 0, picture.data(), 32, 16);
        ndi::api().send_send_video_v2(sender.get(), &idle);
        stats = statsOf(sender);
        QCOMPARE(stats.fourcc, uint32_t(NDIlib_FourCC_video_type_BGRA));
        QCOMPARE(stats.xres, 32);
        QCOMPARE(stats.frame_rate_n, 0);
        QCOMPARE(stats.line_stride, 0);
    }

    // `bytes` is what the receiver reads; a byte past it must not count.
    void checksumCoversThePicture_data()
    {
        QTest::addColumn<uint>("fourcc");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("bytes");
        QTest::newRow("BGRA packed") << uint(NDIlib_FourCC_video_type_BGRA) << 0 << 16 * 4 * 8;
        QTest::newRow("BGRA padded") << uint(NDIlib_FourCC_video_type_BGRA) << 80 << 80 * 8;
        QTest::newRow("UYVY packed") << uint(NDIlib_FourCC_video_type_UYVY) << 0 << 16 * 2 * 8;
        QTest::newRow("UYVY padded") << uint(NDIlib_FourCC_video_type_UYVY) << 48 << 48 * 8;
        QTest::newRow("NV12 packed") << uint(NDIlib_FourCC_video_type_NV12) << 0 << 16 * 8 * 3 / 2;
        QTest::newRow("NV12 padded") << uint(NDIlib_FourCC_video_type_NV12) << 32 << 32 * 8 * 3 / 2;
        QTest::newRow("YV12 packed") << uint(NDIlib_FourCC_video_type_YV12) << 0 << 16 * 8 * 3 / 2;
        QTest::newRow("YV12 padded") << uint(NDIlib_FourCC_video_type_YV12) << 32 << 32 * 8 * 3 / 2;
    }

    void checksumCoversThePicture()
    {
        QFETCH(uint, fourcc);
        QFETCH(int, stride);
        QFETCH(int, bytes);
        const SenderPtr sender = makeSender("Checksum");
        // Sixteen spare bytes past what the receiver reads. The i * 7 fill makes neighbouring
        // bytes differ, so flipping one byte alters the content.
        std::vector<uint8_t> picture(size_t(bytes) + 16);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = uint8_t(i * 7);
        NDIlib_video_frame_v2_t frame = videoFrame(fourcc, 25, 1, picture.data(), 16, 8, stride);
        const auto checksum = [&] {
            ndi::api().send_send_video_v2(sender.get(), &frame);
            return statsOf(sender).picture_checksum;
        };

        const uint64_t original = checksum();
        // A non-zero value makes sure the later equality checks compare a real checksum.
        QVERIFY(original != 0);
        QCOMPARE(checksum(), original);
        // The byte just past the picture must not be read, so the checksum stays the same.
        picture[size_t(bytes)] ^= 0xff;
        QCOMPARE(checksum(), original);
        // The last byte inside the picture must count, so the checksum changes.
        picture[size_t(bytes) - 1] ^= 0xff;
        QVERIFY(checksum() != original);
    }

    void statusFileAtCreation()
    {
        StatusFolder folder;
        const SenderPtr sender = makeSender("Studio A", true);
        // No send has happened yet: the file must exist from creation, with every count present
        // and zero.
        const QJsonObject status = folder.read("Studio A.json");
        QCOMPARE(status["name"].toString(), QString("Studio A"));
        QCOMPARE(status["clock_video"].toBool(), true);
        for (const char* count : {"video_frames", "idle_frames", "audio_frames", "audio_samples", "last_send_ms"})
            QVERIFY2(status.contains(count) && status[count].toInt() == 0, count);
    }

    void statusFileFollowsTheSends()
    {
        StatusFolder folder;
        const SenderPtr sender = makeSender("Studio B");
        std::vector<uint8_t> picture(64 * 2 * 32);
        NDIlib_video_frame_v2_t stream = videoFrame(NDIlib_FourCC_video_type_UYVY, 60000, 1001, picture.data(), 64, 32);
        NDIlib_video_frame_v2_t idle = videoFrame(NDIlib_FourCC_video_type_BGRA, 0, 0);
        ndi::api().send_send_video_v2(sender.get(), &idle);
        for (int i = 0; i < 3; ++i)
            ndi::api().send_send_video_v2(sender.get(), &stream);
        const NDIlib_audio_frame_v2_t audio = audioFrame(48000, 2, 1024);
        for (int i = 0; i < 2; ++i)
            ndi::api().send_send_audio_v2(sender.get(), &audio);

        // The file is rewritten in the background, so this polls for up to 5 s. It waits on
        // audio_frames because the audio sends came last, so once they show, the earlier counts
        // are current too.
        QTRY_VERIFY_WITH_TIMEOUT(folder.read("Studio B.json")["audio_frames"].toInt() == 2, 5000);
        const QJsonObject status = folder.read("Studio B.json");
        QCOMPARE(status["video_frames"].toInt(), 3);
        QCOMPARE(status["idle_frames"].toInt(), 1);
        QCOMPARE(status["audio_samples"].toInt(), 2048);
        // The fields come from the last video frame. The idle BGRA frame went first, so only its
        // idle_frames count remains.
        QCOMPARE(status["fourcc"].toString(), QString("UYVY"));
        QCOMPARE(status["xres"].toInt(), 64);
        QCOMPARE(status["yres"].toInt(), 32);
        QCOMPARE(status["frame_rate_n"].toInt(), 60000);
        QCOMPARE(status["frame_rate_d"].toInt(), 1001);
        QCOMPARE(status["audio_sample_rate"].toInt(), 48000);
        QCOMPARE(status["audio_channels"].toInt(), 2);
        // Read as a double and cast, because a millisecond time can exceed the int range that
        // toInt() covers.
        QCOMPARE(qint64(status["last_send_ms"].toDouble()), statsOf(sender).last_send_ms);
    }

    // Sending all along for 2.5 s: the file shows a few counts, each read whole.
    void statusFileRewrittenAtMostOnceASecond()
    {
        StatusFolder folder;
        // Not clocked, so each loop turn takes one send plus the 5 ms sleep, giving several
        // hundred reads over the 2.5 s.
        const SenderPtr sender = makeSender("Studio D");
        NDIlib_video_frame_v2_t frame = videoFrame(NDIlib_FourCC_video_type_UYVY, 50, 1);
        QSet<int> countsSeen;
        int unreadable = 0;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 2500) {
            ndi::api().send_send_video_v2(sender.get(), &frame);
            const QJsonObject status = folder.read("Studio D.json");
            if (status.isEmpty())
                ++unreadable;
            // Only distinct values are kept: the many reads between two rewrites all give the same
            // count.
            countsSeen.insert(status["video_frames"].toInt());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QCOMPARE(unreadable, 0);
        // At creation (0 frames), then at most at about 1 s and 2 s.
        QVERIFY2(countsSeen.size() >= 2 && countsSeen.size() <= 4, qPrintable(QString::number(countsSeen.size())));
    }

    // The rewrite waits a second after creation, so only the last write can show this send.
    void statusFileWrittenAtDestroy()
    {
        StatusFolder folder;
        SenderPtr sender = makeSender("Studio C");
        NDIlib_video_frame_v2_t frame = videoFrame(NDIlib_FourCC_video_type_NV12, 25, 1);
        ndi::api().send_send_video_v2(sender.get(), &frame);
        // Reset runs send_destroy, whose final write is the only one that can show the frame.
        sender.reset();

        QCOMPARE(folder.read("Studio C.json")["video_frames"].toInt(), 1);
        // Exactly one file must remain: no temporary or second file left beside it.
        QCOMPARE(folder.entries(), QStringList{"Studio C.json"});
    }

    void statusFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Studio A" << "Studio A.json";
        QTest::newRow("slash") << "HOST/cam 1" << "HOST_cam 1.json";
        // Each unsafe character becomes exactly one underscore: "a\\b:c*d?e|f" turns into
        // "a_b_c_d_e_f". Spaces and brackets are kept as they are.
        QTest::newRow("unsafe characters") << "a\\b:c*d?e|f" << "a_b_c_d_e_f.json";
        QTest::newRow("quotes and tab") << "say \"hi\"\t" << "say _hi__.json";
        QTest::newRow("brackets stay") << "HOST (Vantorel 1)" << "HOST (Vantorel 1).json";
    }

    void statusFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        StatusFolder folder;
        // The QByteArray must outlive makeSender, because constData() points into it.
        const QByteArray utf8 = name.toUtf8();
        const SenderPtr sender = makeSender(utf8.constData());

        // Checks the name mapping on its own and also against the file actually written. The JSON
        // inside keeps the original, unaltered name.
        QCOMPARE(QString::fromStdString(ndistandin::statusFileName(utf8.toStdString())), fileName);
        QCOMPARE(folder.entries(), QStringList{fileName});
        QCOMPARE(folder.read(fileName)["name"].toString(), name);
    }

    // Two sending threads, their status writers and a reader at once; run under the thread sanitizer.
    void concurrentSendersAndReaders()
    {
        StatusFolder folder;
        const SenderPtr first = makeSender("Line 1");
        const SenderPtr second = makeSender("Line 2");
        constexpr int kFrames = 500;
        // Counts the threads still sending; the reader loop below stops when it reaches 0.
        std::atomic<int> running{2};
        const auto send = [&running](void* sender) {
            std::vector<uint8_t> picture(16 * 2 * 8);
            NDIlib_video_frame_v2_t frame = videoFrame(NDIlib_FourCC_video_type_UYVY, 50, 1, picture.data());
            const NDIlib_audio_frame_v2_t audio = audioFrame(48000, 2, 960);
            for (int i = 0; i < kFrames; ++i) {
                // Writes into the buffer between sends, as a caller reusing one buffer would,
                // while other threads read the stats.
                picture[0] = uint8_t(i);
                // Alternating async and sync sends makes the held buffer be taken and released
                // again and again under load.
                if (i % 2)
                    ndi::api().send_send_video_async_v2(sender, &frame);
                else
                    ndi::api().send_send_video_v2(sender, &frame);
                ndi::api().send_send_audio_v2(sender, &audio);
            }
            // The flush drops the hold before the lambda returns and frees `picture`, so
            // held_buffer is null at the end.
            ndi::api().send_send_video_async_v2(sender, nullptr);
            --running;
        };
        std::thread one(send, first.get());
        std::thread two(send, second.get());

        // Each snapshot is taken whole: its counts agree with its send times.
        int torn = 0;
        while (running.load() > 0) {
            for (const std::string& name : ndistandin::senderNames()) {
                // Compares two fields of the same snapshot. Stats may be empty for a name, which
                // the check allows for.
                const auto stats = ndistandin::stats(ndistandin::findSender(name));
                if (stats && stats->video_send_times.size() != stats->video_frames)
                    ++torn;
            }
        }
        one.join();
        two.join();

        QCOMPARE(torn, 0);
        // Each thread's totals: 500 video frames whether sent sync or async, and 500 * 960 =
        // 480000 audio samples.
        for (const SenderPtr* sender : {&first, &second}) {
            const ndistandin::SenderStats stats = statsOf(*sender);
            QCOMPARE(stats.video_frames, uint64_t(kFrames));
            QCOMPARE(stats.audio_samples, uint64_t(kFrames) * 960);
            QCOMPARE(stats.held_buffer, nullptr);
        }
    }
};

QTEST_GUILESS_MAIN(TestNdiRuntime)
#include "tst_ndiruntime.moc"
