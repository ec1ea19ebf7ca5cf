#pragma once
// A one-slot gate between a clock thread and the worker it drives: opening it twice before
// the worker passes counts once, so ticks never pile up.

#include <condition_variable>
#include <mutex>

class TickGate
{
public:
    void open();
    // Blocks until the gate is open, then closes it behind the caller.
    void pass();

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};
