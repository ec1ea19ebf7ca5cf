/*
 * Ticks reach the step thread through a gate, which a tick opens only by switching m_waiting from
 * 1 to 0.
 */
#include "worker.h"

#include "pacer.h"

Worker::Worker(std::function<bool()> step, QObject* parent) : JoinableThread(parent), m_step(std::move(step)) {}

void Worker::tick()
{
    int ready = 1;
    if (m_waiting.compare_exchange_strong(ready, 0))
        m_gate.open();
}

void Worker::stop()
{
    requestInterruption();
    m_waiting.store(0);
    m_gate.open();
}

void Worker::threadBody()
{
    m_waiting.store(1);
    for (;;) {
        m_gate.pass();
        if (isInterruptionRequested())
            return;
        // This is set before the step, not after it, so a tick that comes mid-step still opens the
        // gate once for the next pass.
        m_waiting.store(1);
        if (m_step())
            QThread::msleep(Pacer::kBackOffMs);
    }
}
