/*
 * Opening sets one flag under the lock and wakes the waiter; each pass waits for it and clears it.
 */
#include "tickgate.h"

void TickGate::open()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
    }
    m_opened.notify_one();
}

void TickGate::pass()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_opened.wait(lock, [this] { return m_open; });
    m_open = false;
}
