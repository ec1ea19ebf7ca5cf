#pragma once
// Runs one pacing step each time the generator ticks. A tick that comes while a step runs
// lets the next step start right after it; further ticks of that step are lost.

#include "joinablethread.h"
#include "tickgate.h"

#include <atomic>
#include <functional>

class Worker : public JoinableThread
{
    Q_OBJECT
public:
    // `step` returns true when it asks for a back-off before the next tick.
    Worker(std::function<bool()> step, QObject* parent);

    // Called by the generator on every tick.
    void tick();
    // Ends the worker after its current step.
    void stop();

protected:
    void threadBody() override;

private:
    std::function<bool()> m_step;
    TickGate m_gate;
    std::atomic<int> m_waiting{0};  // 1 while ready for the next tick
};
