/*
 * Listens on an ephemeral localhost port. Each accepted socket gets a relay thread to the
 * manager's port, which becomes the manager's current relay. The destructor detaches the relay
 * before stopping and joining every thread.
 */
#include "relayfixture.h"

#include "proxythread.h"
#include "streammanager.h"

RelayFixture::RelayFixture(StreamManager& manager) : m_manager(manager)
{
    listen(QHostAddress::LocalHost, 0);
}

RelayFixture::~RelayFixture()
{
    m_manager.setRelay(nullptr);
    for (ProxyThread* relay : m_relays) {
        relay->exit(0);
        relay->join();
    }
}

void RelayFixture::incomingConnection(qintptr descriptor)
{
    m_lastAcceptedAt = std::chrono::steady_clock::now();
    auto* relay = new ProxyThread(descriptor, m_manager.port(), this);
    m_relays.push_back(relay);
    m_manager.setRelay(relay);
    relay->start();
}
