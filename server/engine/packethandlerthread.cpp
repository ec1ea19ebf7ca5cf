/*
 * Runs a decoding thread's loop, which sleeps on the packet queue and then calls the drain
 * routine, until interruption is requested; stop() asks for that and waits for the join.
 */
#include "packethandlerthread.h"

#include "packetqueue.h"

#include <QDebug>

PacketHandlerThread::PacketHandlerThread(int kind, PacketQueue& queue, std::function<void()> drain, QObject* parent)
    : JoinableThread(parent), m_queue(queue), m_drain(std::move(drain))
{
    // Names the thread, for debuggers and sanitizer reports.
    setObjectName(kind == kVideo ? "video packets" : "audio packets");
}

void PacketHandlerThread::threadBody()
{
    setPriority(QThread::TimeCriticalPriority);
    for (;;) {
        m_queue.waitForPacket(this);
        if (isInterruptionRequested())
            return;
        m_drain();
    }
}

bool PacketHandlerThread::stop(int timeoutMs)
{
    requestInterruption();
    // Wakes a thread blocked in waitForPacket, whose predicate then sees the interruption request.
    m_queue.wakeAll();
    if (join(timeoutMs)) {
        qDebug() << "packethandler thread terminated";
        return true;
    }
    qDebug() << "can't stop packethandler" << QThread::currentThreadId();
    return false;
}
