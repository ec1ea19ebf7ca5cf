#pragma once
// Stands in for Vantorel's RTMP port: accepts on 127.0.0.1 and keeps what each connection sent.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

class LocalServer : public QTcpServer
{
public:
    LocalServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                const size_t index = m_received.size();
                m_sockets.push_back(socket);
                m_received.emplace_back();
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket, index] { m_received[index] += socket->readAll(); });
            }
        });
    }

    int connections() const { return int(m_sockets.size()); }
    // Empty until connection i exists, so tests can wait on it.
    QByteArray received(int i) const
    {
        return size_t(i) < m_received.size() ? m_received[size_t(i)] : QByteArray();
    }
    QTcpSocket* socket(int i) const { return m_sockets.at(size_t(i)); }

private:
    std::vector<QTcpSocket*> m_sockets;
    std::vector<QByteArray> m_received;
};
