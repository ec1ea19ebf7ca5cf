#pragma once
// A decoding thread of one connection: it sleeps until the reader queues a packet, then
// runs its drain routine, which empties the queue.

#include "joinablethread.h"

#include <functional>

class PacketQueue;

class PacketHandlerThread : public JoinableThread
{
    Q_OBJECT
public:
    static constexpr int kVideo = 10;
    static constexpr int kAudio = 20;

    PacketHandlerThread(int kind, PacketQueue& queue, std::function<void()> drain, QObject* parent = nullptr);

    // Asks the handler to end and waits up to `timeoutMs`; false when it is still busy.
    bool stop(int timeoutMs = 1000);

protected:
    void threadBody() override;

private:
    PacketQueue& m_queue;
    std::function<void()> m_drain;
};
