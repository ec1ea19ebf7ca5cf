#include "packetqueue.h"

#include <QMutexLocker>
#include <QThread>

void PacketQueue::push(ff::PacketPtr packet)
{
    QMutexLocker lock(&m_lock);
    m_packets.push_back(std::move(packet));
    m_wake.wakeAll();
}

ff::PacketPtr PacketQueue::take()
{
    QMutexLocker lock(&m_lock);
    if (m_packets.empty())
        return nullptr;
    ff::PacketPtr packet = std::move(m_packets.front());
    m_packets.pop_front();
    return packet;
}

void PacketQueue::waitForPacket(const QThread* consumer)
{
    QMutexLocker lock(&m_lock);
    while (m_packets.empty() && !consumer->isInterruptionRequested())
        m_wake.wait(&m_lock);
}

void PacketQueue::wakeAll()
{
    QMutexLocker lock(&m_lock);
    m_wake.wakeAll();
}

void PacketQueue::clear()
{
    QMutexLocker lock(&m_lock);
    m_packets.clear();
}

int PacketQueue::size() const
{
    QMutexLocker lock(&m_lock);
    return int(m_packets.size());
}
