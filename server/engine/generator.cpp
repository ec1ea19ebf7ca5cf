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
    const int64_t period = periodMs();
    qDebug() << "GENERATOR MS:" << period;
    QElapsedTimer elapsed;
    elapsed.start();
    int64_t next = 0;
    while (!isInterruptionRequested()) {
        const int64_t now = elapsed.elapsed();
        if (next - now > 0) {
            QThread::msleep(unsigned(next - now - 1));
            continue;
        }
        m_worker->tick();
        next += period;
        const int64_t left = next - elapsed.elapsed();
        if (left > 0)
            QThread::msleep(unsigned(left - 1));
    }
    m_worker->stop();
    bool workerEnded = false;
    while (!workerEnded)
        workerEnded = m_worker->join(kWorkerCheckMs);
}
