#pragma once
// Packets read from the connection, waiting for their decoding thread.

#include "ffmpegptr.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class QThread;

class PacketQueue
{
public:
    void push(ff::PacketPtr packet);
    // The oldest packet, or none when the queue is empty.
    ff::PacketPtr take();
    // Blocks until a packet is queued or the thread is asked to stop; a push made while
    // the consumer was busy is not lost, because the queue itself is the wait predicate.
    void waitForPacket(const QThread* consumer);
    void wakeAll();
    void clear();
    int size() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<ff::PacketPtr> m_packets;
};
