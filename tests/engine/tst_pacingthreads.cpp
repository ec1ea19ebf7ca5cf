#include "generator.h"
#include "logcapture.h"
#include "monotonicclock.h"
#include "median.h"
#include "packethandlerthread.h"
#include "packetqueue.h"

#include <QtTest>
#include <mutex>
#include <vector>

namespace {

constexpr int64_t kPeriodNs = 1001000000LL / 30;  // 29.97 frames a second

// Each step asks for the next deadline on a fixed grid after the time it was run at, as the
// pacing does; it records when it ran and the deadline it had asked for. One chosen step takes
// far longer than a period.
struct StepLog
{
    int64_t step(int64_t nowNs)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (origin < 0)
            origin = next = nowNs;
        const int index = int(calls.size());
        calls.push_back(monotonicNs());
        deadlines.push_back(next);
        if (index == slowStep)
            QThread::msleep(slowMs);
        next = origin + ((nowNs - origin) / kPeriodNs + 1) * kPeriodNs;
        return next;
    }

    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }

    std::mutex mutex;
    int64_t origin = -1;
    int64_t next = -1;
    std::vector<int64_t> calls;
    std::vector<int64_t> deadlines;
    int slowStep = -1;
    unsigned slowMs = 0;
};

} // namespace

class TestPacingThreads : public QObject
{
    Q_OBJECT

private slots:
    // Never before its deadline, and the deadlines hold over many steps: no creeping late.
    void runsEachStepAtItsDeadline()
    {
        StepLog steps;
        LogCapture log;
        {
            Generator generator(1001.0 / 30, [&](int64_t now) { return steps.step(now); });
            generator.startPacing();
            QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 61, 10000);
        }
        QVERIFY(log.contains("GENERATOR MS: 33.3667"));
        std::vector<double> lateness;
        for (size_t i = 0; i < steps.calls.size(); ++i) {
            QVERIFY(steps.calls[i] >= steps.deadlines[i]);
            lateness.push_back(double(steps.calls[i] - steps.deadlines[i]) / 1e6);
        }
        QVERIFY2(median(lateness) < 5.0, qPrintable(QString::number(median(lateness))));
    }

    // A step that overruns is followed at once by the one it delayed, and the steps after that
    // are back on the grid, not shifted by the overrun.
    void lateStepDoesNotShiftTheOnesAfter()
    {
        StepLog steps;
        steps.slowStep = 5;
        steps.slowMs = 300;  // nine periods
        {
            Generator generator(1001.0 / 30, [&](int64_t now) { return steps.step(now); });
            generator.startPacing();
            QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 20, 10000);
        }
        const size_t slow = size_t(steps.slowStep);
        QVERIFY(steps.calls[slow + 1] - steps.calls[slow] >= 300000000);
        QVERIFY(steps.calls[slow + 1] - steps.deadlines[slow + 1] >= 250000000);
        std::vector<double> lateness;
        for (size_t i = slow + 2; i < steps.calls.size(); ++i)
            lateness.push_back(double(steps.calls[i] - steps.deadlines[i]) / 1e6);
        QVERIFY2(median(lateness) < 5.0, qPrintable(QString::number(median(lateness))));
    }

    void interruptionEndsThePacingThread()
    {
        StepLog steps;
        Generator generator(1001.0 / 30, [&](int64_t now) { return steps.step(now); });
        generator.startPacing();
        QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 3, 5000);
        generator.requestInterruption();
        QVERIFY(generator.join(5000));
        QVERIFY(!generator.isRunning());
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
