#pragma once
// The preview's refresh thread: one refresh of the window each time the generator ticks. A tick
// that comes during a refresh lets the next one start right after it; further ticks are dropped,
// so a slow refresh lowers the rate instead of queueing work.

#include "joinablethread.h"
#include "tickgate.h"

#include <QTimer>
#include <atomic>
#include <cstdint>

class PreviewWnd;

class PWorker : public JoinableThread
{
    Q_OBJECT
public:
    PWorker(PreviewWnd* window, QObject* parent);

    // Called by the generator on every tick, with the tick's time since the generator started.
    void tick(int64_t tickMs);
    // Ends the worker after its current refresh.
    void stop();

    // Ticks since the last statistics period began.
    int64_t tickCount() const { return m_ticks.load(); }
    int64_t statPeriods() const { return m_statPeriods.load(); }
    int64_t lastTickMs() const { return m_lastTickMs.load(); }

public slots:
    // Starts a new statistics period.
    void updateStat();

protected:
    void threadBody() override;

private:
    QTimer m_statTimer;
    std::atomic<int64_t> m_ticks{0};
    std::atomic<int64_t> m_statPeriods{0};
    TickGate m_gate;
    PreviewWnd* m_window;
    std::atomic<int> m_waiting{0};  // 1 while ready for the next tick
    std::atomic<int64_t> m_lastTickMs{0};
    std::atomic<bool> m_stop{false};
};
