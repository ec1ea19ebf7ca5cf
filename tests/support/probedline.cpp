/*
 * Binds one key, makes its output, and starts a manager listening on a free loopback port, reached
 * through the relay's public port. The destructor stops the manager and waits for it.
 */
#include "probedline.h"

#include "freeport.h"

ProbedLine::ProbedLine(const QString& key, const StreamSettings& settings, LatencyProbe* probe)
    : m_binder({key}, settings), m_manager(&m_binder), m_relay(m_manager)
{
    m_binder.createOutputs("T");
    m_manager.setLatencyProbe(probe);
    const quint16 port = freeLoopbackPort();
    m_manager.startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);
}

ProbedLine::~ProbedLine()
{
    m_manager.requestStop();
    m_manager.join();
}
