#include "previewgenerator.h"

#include "pworker.h"

#include <QDebug>
#include <algorithm>

PreviewGenerator::PreviewGenerator(PreviewWnd* window, int fps, QObject* parent)
    : JoinableThread(parent), m_worker(new PWorker(window, this))
{
    setRate(fps);
}

PreviewGenerator::~PreviewGenerator()
{
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stop = true;
    }
    m_stopRequested.notify_all();
    join();
}

void PreviewGenerator::startTicking()
{
    m_worker->start(QThread::InheritPriority);
    start(QThread::InheritPriority);
}

void PreviewGenerator::setRate(int fps)
{
    const int intervalUs = 1000000 / std::max(1, fps);
    m_intervalUs.store(intervalUs);
    qDebug() << "GENERATOR change fps:" << fps << intervalUs / 1000;
}

bool PreviewGenerator::sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_stopLock);
    return !m_stopRequested.wait_until(lock, deadline, [this] { return m_stop; });
}

void PreviewGenerator::threadBody()
{
    setPriority(QThread::TimeCriticalPriority);
    const auto start = std::chrono::steady_clock::now();
    qDebug() << "GENERATOR MS:" << intervalMs();
    // Late ticks are not skipped: after a stall they follow at once, and all but the first find
    // the worker busy.
    int64_t deadlineMs = 0;
    while (sleepUntil(start + std::chrono::milliseconds(deadlineMs))) {
        m_worker->tick(deadlineMs);
        deadlineMs += intervalMs();
    }
    m_worker->stop();
    m_worker->join();
}
