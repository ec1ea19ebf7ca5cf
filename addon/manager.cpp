/*
 * Opens a blocking TCP control connection to the chosen relay's control port and sends the relay
 * key followed by the requested public port. After that it waits for reply lines. Each well-formed
 * "port*key" line emits the public URL and opens three Peer objects, which dial the relay's data
 * port with the peer key. A peer that is taken into use or ends asks for one more through
 * needNextPeer, so the number of standby peers is kept up. start closes an open channel but leaves
 * peers from an earlier start running.
 */
#include "manager.h"

#include "peer.h"
#include "relayentry.h"

#include <QDebug>

namespace {
// Both the connect wait and the disconnect wait block the calling thread for up to this long.
constexpr int kWaitMs = 30000;
const char kRelayKey[] = "quietharborkey";
}

Manager::Manager(QObject* parent)
    : QObject(parent)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &Manager::onManagerRead);
}

Manager::~Manager()
{
    // Stops readyRead from reaching onManagerRead while stop closes the socket in the destructor.
    m_socket.disconnect(this);
    stop();
}

bool Manager::start(const QString& serverEntry, const QString& targetHost, int targetPort)
{
    m_target_host = targetHost;
    m_target_port = targetPort;
    qDebug() << "TARGET HOST:" << m_target_host << " TARGET PORT:" << m_target_port;

    const RelayEntry entry = RelayEntry::fromText(serverEntry);
    m_relay_host = entry.host;
    qDebug() << "PROXY HOST:" << m_relay_host << " REQUESTED PORT:" << entry.requestedPort;

    closeChannel();
    // An empty choice must not turn into a connection to this machine or anywhere else.
    if (m_relay_host.isEmpty()) {
        qDebug() << "NO PROXY HOST";
        return false;
    }

    m_socket.connectToHost(m_relay_host, kControlPort, QIODevice::ReadWrite,
                           QAbstractSocket::AnyIPProtocol);
    if (!m_socket.waitForConnected(kWaitMs)) {
        qDebug() << "NO CONNECTION TO SERVER";
        m_socket.abort();
        return false;
    }
    // For the entry "host:1935" the key is followed by "1935\r\n"; an entry without a port sends
    // the key followed only by CRLF.
    m_socket.write(QByteArray(kRelayKey) + entry.requestedPort.toLocal8Bit() + "\r\n");
    m_socket.flush();
    qDebug() << "manager connected";
    return true;
}

void Manager::stop()
{
    closeChannel();
    for (const auto& peer : m_peers)
        peer->stop();
    // Clearing the vector destroys the peers, whose sockets stop has just closed.
    m_peers.clear();
}

void Manager::closeChannel()
{
    if (!m_socket.isOpen())
        return;
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(kWaitMs);
    m_socket.close();
}

void Manager::onManagerRead()
{
    qDebug() << "onManagerRead";
    // Every complete line is handled now: a line left in the buffer would wait for a
    // readyRead that may never come.
    while (m_socket.canReadLine())
        handleReplyLine(QString::fromLocal8Bit(m_socket.readLine()).trimmed());
}

void Manager::handleReplyLine(const QString& line)
{
    // Example: "41000*abc" gives public port 41000 and peer key abc; a line missing either part is
    // ignored and keeps the previous key.
    const QStringList parts = line.split('*');
    if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
        qDebug() << "-- IGNORED PROXY LINE:" << line;
        return;
    }
    const QString publicPort = parts.at(0);
    m_peer_key = parts.at(1);
    qDebug() << "Public Port:" << publicPort << "Secret Key:" << m_peer_key;
    emit onPublicPortInfo(QStringLiteral("rtmp://") + m_relay_host + ':' + publicPort
                          + QStringLiteral("/live"));
    // Every accepted reply line opens three more standby peers; each later peer comes from a
    // peer's needNextPeer.
    for (int i = 0; i < 3; ++i)
        openPeer();
}

void Manager::openPeer()
{
    // The vector owns each peer, so the raw pointer stays valid until stop clears the vector.
    m_peers.push_back(std::make_unique<Peer>());
    Peer* peer = m_peers.back().get();
    connect(peer, &Peer::needNextPeer, this, &Manager::openPeer);
    peer->start(m_peer_key, m_relay_host, kDataPort, m_target_host, m_target_port);
}
