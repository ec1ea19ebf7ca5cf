#include "timelinemender.h"

#include <QtTest>

namespace {

constexpr int64_t kVideoStep = 40;  // 25 fps
constexpr int64_t kAudioStep = 21;  // 1024 samples at 48 kHz, as FLV's whole ms give them
constexpr int64_t kLength = 8000;
constexpr int64_t kEventAt = 3000;
constexpr int64_t kWrap = int64_t(1) << 32;

struct Packet
{
    TimelineMender::Medium medium;
    int64_t time;  // where it belongs
    int64_t sent;  // what the publisher stamped on it
};

// How a publisher stamps 8 s of interleaved pictures and sound.
struct Stamping
{
    int64_t firstStamp = 0;   // FLV's 32-bit ms wrap above it
    int64_t shiftAtEvent = 0; // added to every stamp from kEventAt on
    int64_t audioSkew = 0;    // sound stamped this much off its pictures throughout
    int64_t audioGapMs = 0;   // sound missing for this long from kEventAt on
    int64_t pauseMs = 0;      // both missing for this long from kEventAt on
};

QVector<Packet> publish(const Stamping& s)
{
    QVector<Packet> packets;
    int64_t video = 0, audio = 0;
    while (video < kLength || audio < kLength) {
        const bool isVideo = video <= audio;
        int64_t& time = isVideo ? video : audio;
        const int64_t t = time;
        time += isVideo ? kVideoStep : kAudioStep;
        const bool paused = t >= kEventAt && t < kEventAt + s.pauseMs;
        const bool soundMissing = !isVideo && t >= kEventAt && t < kEventAt + s.audioGapMs;
        if (paused || soundMissing)
            continue;
        int64_t stamp = s.firstStamp + t + (t >= kEventAt ? s.shiftAtEvent : 0) + (isVideo ? 0 : s.audioSkew);
        stamp = ((stamp % kWrap) + kWrap) % kWrap;
        packets.append({isVideo ? TimelineMender::Video : TimelineMender::Audio, t, stamp});
    }
    return packets;
}

} // namespace

Q_DECLARE_METATYPE(Stamping)

class TestTimelineMender : public QObject
{
    Q_OBJECT

private slots:
    void mendsJumpsAndOnlyJumps_data()
    {
        QTest::addColumn<Stamping>("stamping");
        QTest::addColumn<int64_t>("shiftAfter");  // of the mended times against where they belong
        QTest::newRow("steady") << Stamping{} << int64_t(0);
        QTest::newRow("encoder restarts from zero") << Stamping{0, -kEventAt} << int64_t(0);
        QTest::newRow("an hour forward") << Stamping{0, 3600 * 1000} << int64_t(0);
        QTest::newRow("two seconds back") << Stamping{0, -2000} << int64_t(0);
        QTest::newRow("32-bit wrap") << Stamping{kWrap - kEventAt} << kWrap - kEventAt;
        QTest::newRow("sound stamped a second and a half late") << Stamping{0, 0, 1500} << int64_t(0);
        QTest::newRow("sound drops out for three seconds") << Stamping{0, 0, 0, 3000} << int64_t(0);
        // Nothing tells a pause from a leap: the timeline closes up, for both media alike.
        QTest::newRow("both pause two seconds, stamps going on") << Stamping{0, 0, 0, 0, 2000} << int64_t(-2000);
    }

    // After a jump both media are moved by the same amount, so sound stays with its pictures,
    // and each goes on where it left off; where nothing jumped, nothing moves.
    void mendsJumpsAndOnlyJumps()
    {
        QFETCH(Stamping, stamping);
        QFETCH(int64_t, shiftAfter);
        TimelineMender mender;
        QSet<int64_t> shiftsAfter;
        for (const Packet& p : publish(stamping)) {
            const int64_t mended = p.sent + mender.offsetFor(p.medium, p.sent);
            const int64_t shift = mended - p.time - (p.medium == TimelineMender::Audio ? stamping.audioSkew : 0);
            if (p.time < kEventAt)
                QCOMPARE(shift, stamping.firstStamp);
            else
                shiftsAfter.insert(shift);
        }
        QCOMPARE(shiftsAfter.size(), 1);
        QVERIFY2(std::llabs(*shiftsAfter.begin() - shiftAfter) <= kVideoStep,
                 qPrintable(QString::number(*shiftsAfter.begin())));
    }

    void startsAfreshWhenReset()
    {
        TimelineMender mender;
        mender.offsetFor(TimelineMender::Video, 5000);
        QVERIFY(mender.offsetFor(TimelineMender::Video, 0) != 0);
        mender.reset();
        QCOMPARE(mender.offsetFor(TimelineMender::Video, 0), int64_t(0));
        QCOMPARE(mender.offsetFor(TimelineMender::Audio, 10), int64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestTimelineMender)
#include "tst_timelinemender.moc"
