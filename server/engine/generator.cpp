#include "generator.h"

#include "worker.h"

#include <QDebug>
#include <QElapsedTimer>
#include <algorithm>

namespace {
constexpr int kWorkerCheckMs = 100;
}

Generator::Generator(int fps, std::function<bool()> step, QObject* parent)
    : JoinableThread(parent), m_periodUs(1000000 / std::max(1, fps)),
      m_worker(new Worker(std::move(step), this))
{
}

Generator::~Generator()
{
    requestInterruption();
    join();
}

void Generator::startPacing()
{
    m_worker->start(QThread::InheritPriority);
    start(QThread::InheritPriority);
}

void Generator::threadBody()
{
    setPriority(QThread::TimeCriticalPriority);
    qDebug() << "GENERATOR MS:" << periodMs();
    // Ticks fall on whole milliseconds; the sleep is to the microsecond so the thread does not
    // spin through the last millisecond of each period.
    const int64_t periodNs = int64_t(periodMs()) * 1000000;
    QElapsedTimer elapsed;
    elapsed.start();
    int64_t next = 0;
    while (!isInterruptionRequested()) {
        const int64_t leftNs = next - elapsed.nsecsElapsed();
        if (leftNs > 0) {
            QThread::usleep(static_cast<unsigned long>(leftNs / 1000 + 1));
            continue;
        }
        m_worker->tick();
        next += periodNs;
    }
    m_worker->stop();
    bool workerEnded = false;
    while (!workerEnded)
        workerEnded = m_worker->join(kWorkerCheckMs);
}
