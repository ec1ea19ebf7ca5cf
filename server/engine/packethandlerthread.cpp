#include "packethandlerthread.h"

#include "packetqueue.h"

#include <QDebug>

PacketHandlerThread::PacketHandlerThread(int kind, PacketQueue& queue, std::function<void()> drain, QObject* parent)
    : JoinableThread(parent), m_queue(queue), m_drain(std::move(drain)), m_kind(kind)
{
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
    m_queue.wakeAll();
    if (join(timeoutMs)) {
        qDebug() << "packethandler thread terminated";
        return true;
    }
    qDebug() << "can't stop packethandler" << QThread::currentThreadId();
    return false;
}
