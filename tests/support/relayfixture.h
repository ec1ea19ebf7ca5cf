#pragma once
// A public port in front of one stream manager: every accepted connection is relayed to
// the manager's private port, as the listener does for the manager it picks.

#include <QTcpServer>
#include <chrono>
#include <optional>
#include <vector>

class ProxyThread;
class StreamManager;

class RelayFixture : public QTcpServer
{
    Q_OBJECT
public:
    explicit RelayFixture(StreamManager& manager);
    ~RelayFixture() override;

    quint16 publicPort() const { return serverPort(); }
    int acceptedConnections() const { return int(m_relays.size()); }
    // When the latest connection was accepted: its first byte is on its way.
    std::optional<std::chrono::steady_clock::time_point> lastAcceptedAt() const { return m_lastAcceptedAt; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    StreamManager& m_manager;
    std::vector<ProxyThread*> m_relays;
    std::optional<std::chrono::steady_clock::time_point> m_lastAcceptedAt;
};
