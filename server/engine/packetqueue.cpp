/*
 * Keeps packets in arrival order for a decoding thread; every call holds one mutex, and push and
 * wakeAll notify all waiters.
 */
#include "packetqueue.h"

#include <QThread>
#include <mutex>

void PacketQueue::push(ff::PacketPtr packet)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_packets.push_back(std::move(packet));
    m_wake.notify_all();
}

ff::PacketPtr PacketQueue::take()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_packets.empty())
        return nullptr;
    ff::PacketPtr packet = std::move(m_packets.front());
    m_packets.pop_front();
    return packet;
}

void PacketQueue::waitForPacket(const QThread* consumer)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The interruption check in the predicate lets wakeAll end the wait while the queue is still
    // empty.
    m_wake.wait(lock, [&] { return !m_packets.empty() || consumer->isInterruptionRequested(); });
}

void PacketQueue::wakeAll()
{
    // Taken under the lock, so the notify cannot fall between a waiter's predicate check and its
    // sleep.
    std::lock_guard<std::mutex> lock(m_lock);
    m_wake.notify_all();
}

void PacketQueue::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_packets.clear();
}

int PacketQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_packets.size());
}
