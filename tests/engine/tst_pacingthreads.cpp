#include "generator.h"
#include "logcapture.h"
#include "median.h"
#include "packethandlerthread.h"
#include "packetqueue.h"

#include <QtTest>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Records when each pacing step starts and ends; one chosen step takes longer than it should.
struct StepLog
{
    bool step()
    {
        const auto start = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        const int index = int(starts.size());
        starts.push_back(start);
        if (index == slowStep) {
            mutex.unlock();
            QThread::msleep(slowMs);
            mutex.lock();
        }
        ends.push_back(Clock::now());
        return false;
    }

    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ends.size();
    }

    std::mutex mutex;
    std::vector<Clock::time_point> starts;
    std::vector<Clock::time_point> ends;
    int slowStep = -1;
    unsigned slowMs = 0;
};

} // namespace

class TestPacingThreads : public QObject
{
    Q_OBJECT

private slots:
    void generatorPeriods_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("periodMs");
        QTest::newRow("30") << 30 << 33;
        QTest::newRow("25") << 25 << 40;
        QTest::newRow("60") << 60 << 16;
        QTest::newRow("50") << 50 << 20;
        QTest::newRow("24") << 24 << 41;
    }

    void generatorPeriods()
    {
        QFETCH(int, fps);
        QFETCH(int, periodMs);
        QCOMPARE(Generator(fps, [] { return false; }).periodMs(), periodMs);
    }

    void ticksEveryPeriod()
    {
        StepLog steps;
        LogCapture log;
        {
            Generator generator(30, [&] { return steps.step(); });
            generator.startPacing();
            QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 31, 5000);
        }
        QVERIFY(log.contains("GENERATOR MS: 33"));
        std::vector<double> intervals;
        for (size_t i = 1; i < steps.starts.size(); ++i)
            intervals.push_back(msBetween(steps.starts[i - 1], steps.starts[i]));
        const double middle = median(intervals);
        QVERIFY2(middle >= 30 && middle <= 37, qPrintable(QString::number(middle)));
    }

    // A late step is followed by one step at once, not by a burst of the ticks it missed.
    void slowStepIsFollowedByOneImmediateStep()
    {
        StepLog steps;
        steps.slowStep = 5;
        steps.slowMs = 300; // nine periods
        {
            Generator generator(30, [&] { return steps.step(); });
            generator.startPacing();
            QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 12, 5000);
        }
        // Steps that start right as the one before ends: the one owed to the slow step, and at
        // most one more when a regular tick happens to fall there too.
        const size_t slow = size_t(steps.slowStep);
        QVERIFY(msBetween(steps.ends[slow], steps.starts[slow + 1]) < 5);
        int immediate = 0;
        for (size_t i = slow + 1; i < slow + 6; ++i)
            immediate += msBetween(steps.ends[i - 1], steps.starts[i]) < 3 ? 1 : 0;
        QVERIFY2(immediate <= 2, qPrintable(QString::number(immediate)));
    }

    void interruptingTheGeneratorEndsTheWorker()
    {
        StepLog steps;
        Generator generator(30, [&] { return steps.step(); });
        generator.startPacing();
        QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 3, 5000);
        QElapsedTimer elapsed;
        elapsed.start();
        generator.requestInterruption();
        QVERIFY(generator.join(5000));
        // One check interval of 100 ms, plus a step, plus room for a loaded machine.
        QVERIFY2(elapsed.elapsed() < 400, qPrintable(QString::number(elapsed.elapsed())));
    }

    void busyPacketHandlerIsReportedAndLeftToFinish()
    {
        PacketQueue queue;
        std::atomic<bool> busy{false};
        std::atomic<bool> release{false};
        PacketHandlerThread handler(PacketHandlerThread::kVideo, queue, [&] {
            queue.take();
            busy = true;
            while (!release.load())
                QThread::msleep(5);
        });
        handler.start();
        queue.push(ff::makePacket());
        QTRY_VERIFY(busy.load());
        LogCapture log;
        QVERIFY(!handler.stop(1000));
        QVERIFY(log.contains("can't stop packethandler"));
        QVERIFY(handler.isRunning());

        release = true;
        QVERIFY(handler.join(5000));
    }

    void idlePacketHandlerStopsAtOnce()
    {
        PacketQueue queue;
        PacketHandlerThread handler(PacketHandlerThread::kAudio, queue, [&] { queue.take(); });
        handler.start();
        LogCapture log;
        QVERIFY(handler.stop(1000));
        QVERIFY(log.contains("packethandler thread terminated"));
    }
};

QTEST_GUILESS_MAIN(TestPacingThreads)
#include "tst_pacingthreads.moc"
