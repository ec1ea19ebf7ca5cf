/*
 * Each tick wakes the refresh thread through a gate and adds to the tick count of the current
 * statistics period.
 */
#include "pworker.h"

#include "previewwnd.h"

namespace {
constexpr int kStatPeriodMs = 10000;
}

PWorker::PWorker(PreviewWnd* window, QObject* parent) : JoinableThread(parent), m_window(window)
{
    connect(&m_statTimer, &QTimer::timeout, this, &PWorker::updateStat);
    m_statTimer.start(kStatPeriodMs);
}

void PWorker::tick(int64_t tickMs)
{
    m_ticks.fetch_add(1);
    m_lastTickMs.store(tickMs);
    int waiting = 1;
    // Only the tick that flips 1 to 0 opens the gate; later ticks are dropped until the loop sets
    // it back.
    if (m_waiting.compare_exchange_strong(waiting, 0))
        m_gate.open();
}

void PWorker::stop()
{
    m_stop.store(true);
    m_gate.open();
}

void PWorker::updateStat()
{
    m_statPeriods.fetch_add(1);
    m_ticks.store(0);
}

void PWorker::threadBody()
{
    m_waiting.store(1);
    for (;;) {
        m_gate.pass();
        if (m_stop.load())
            return;
        // Set before the refresh, so a tick during it opens the gate and the next pass starts at
        // once.
        m_waiting.store(1);
        if (!m_window->refresh())
            return;
    }
}
