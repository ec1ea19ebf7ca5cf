/*
 * Runs the pacing loop on a time-critical thread. The loop sleeps until the deadline the last step
 * returned, then calls the step with the current time and takes its result as the next deadline.
 * The destructor asks the loop to stop and joins it before the members go.
 */
#include "generator.h"

#include "monotonicclock.h"

#include <QDebug>
#include <algorithm>

namespace {
// Sleeps are cut into pieces no longer than this, so that a stop is seen soon.
constexpr int64_t kLongestSleepNs = 50 * 1000000;
constexpr int64_t kNsPerSecond = 1000000000;
}

Generator::Generator(double frameMs, std::function<int64_t(int64_t)> step, QObject* parent)
    : JoinableThread(parent), m_frameMs(frameMs), m_step(std::move(step))
{
}

Generator::~Generator()
{
    requestInterruption();
    join();
}

void Generator::startPacing()
{
    start(QThread::InheritPriority);
}

void Generator::threadBody()
{
    setPriority(QThread::TimeCriticalPriority);
    qDebug() << "GENERATOR MS:" << m_frameMs;
    int64_t next = monotonicNs();
    while (!isInterruptionRequested()) {
        const int64_t now = monotonicNs();
        if (now < next) {
            // Each sleep ends at the deadline or at most 50 ms later; the loop then checks for
            // interruption again.
            const int64_t until = std::min(next, now + kLongestSleepNs);
            const timespec wake{time_t(until / kNsPerSecond), long(until % kNsPerSecond)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
            continue;
        }
        // A returned deadline already past runs the next step at once. next starts at the current
        // time, so the first step runs without waiting.
        next = m_step(now);
    }
}
