#pragma once
// A QThread whose end is a proper synchronisation point: after join() returns true, everything
// the thread did, up to and including its finished() signal, is visible to the caller.
// QThread::wait alone synchronises inside Qt, where the thread sanitizer cannot check it.

#include <QThread>
#include <atomic>
#include <climits>

class JoinableThread : public QThread
{
public:
    explicit JoinableThread(QObject* parent = nullptr) : QThread(parent)
    {
        connect(this, &QThread::started, this, [this] { m_ended.store(false, std::memory_order_relaxed); },
                Qt::DirectConnection);
        connect(this, &QThread::finished, this, [this] { m_ended.store(true, std::memory_order_release); },
                Qt::DirectConnection);
    }

    bool join(unsigned long timeoutMs = ULONG_MAX)
    {
        return wait(timeoutMs) && m_ended.load(std::memory_order_acquire);
    }

protected:
    virtual void threadBody() = 0;

private:
    void run() final { threadBody(); }

    std::atomic<bool> m_ended{false};
};
