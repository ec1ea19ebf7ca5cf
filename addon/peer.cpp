/*
 * Gives each peer two sockets. R dials the relay's data port and sends the peer key once
 * connected. L dials the local server only when R's first data arrives. From then on, each
 * readyRead copies all available bytes to the other side, and a disconnect on either side closes
 * the other. wakeNext emits needNextPeer at most once per peer, at the first data or the first
 * disconnect, and stop prevents the emit.
 */
#include "peer.h"

#include <QDebug>

namespace {
constexpr int kTargetConnectTimeoutMs = 30000;
}

Peer::Peer(QObject* parent)
    : QObject(parent)
{
}

// The sockets die after this body; their last signals must not reach a half-destroyed peer.
Peer::~Peer()
{
    m_r.disconnect(this);
    m_l.disconnect(this);
}

void Peer::start(const QString& peerKey, const QString& relayHost, int relayPort,
                 const QString& targetHost, int targetPort)
{
    m_r.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&m_r, &QTcpSocket::disconnected, this, &Peer::onRDisconnect);
    connect(&m_r, &QTcpSocket::readyRead, this, &Peer::onRReadyRead);
    // The lambda keeps its own copy of the key line, because the caller's string may no longer
    // exist when connected fires.
    const QByteArray keyLine = peerKey.toLocal8Bit() + "\r\n";
    connect(&m_r, &QTcpSocket::connected, this, [this, keyLine] {
        qDebug() << "PEER CONNECTED TO PROXY";
        m_r.write(keyLine);
    });
    qDebug() << "start connect to proxy:" << relayHost << relayPort;
    m_r.connectToHost(relayHost, quint16(relayPort), QIODevice::ReadWrite,
                      QAbstractSocket::AnyIPProtocol);

    m_target_host = targetHost;
    m_target_port = targetPort;
    m_waiting_first_data = true;

    connect(&m_l, &QTcpSocket::disconnected, this, &Peer::onLDisconnect);
    connect(&m_l, &QTcpSocket::readyRead, this, &Peer::onLReadyRead);
}

void Peer::stop()
{
    qDebug() << "stop peer";
    // Cleared first, so that disconnected signals raised by the closes below do not ask for
    // another peer.
    m_may_wake = 0;
    if (m_r.isOpen())
        m_r.close();
    if (m_l.isOpen())
        m_l.close();
}

void Peer::onLDisconnect()
{
    qDebug() << "PEER LEFT DISCONNECT";
    if (m_r.isOpen())
        m_r.close();
    wakeNext();
}

void Peer::onLReadyRead()
{
    m_r.write(m_l.readAll());
}

void Peer::onRDisconnect()
{
    qDebug() << "PEER RIGHT DISCONNECT";
    if (m_l.isOpen())
        m_l.close();
    wakeNext();
}

void Peer::onRReadyRead()
{
    if (m_waiting_first_data) {
        // The wake comes before the target connection, so a replacement standby peer starts
        // dialing even if that connection fails.
        wakeNext();
        m_l.connectToHost(m_target_host, quint16(m_target_port), QIODevice::ReadWrite,
                          QAbstractSocket::AnyIPProtocol);
        // This blocks the event loop for up to 30 s; on failure R is closed and its unread data is
        // never forwarded.
        if (!m_l.waitForConnected(kTargetConnectTimeoutMs)) {
            qDebug() << "ERROR: CAN'T CONNECT TO TARGET";
            m_r.close();
            return;
        }
        m_l.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_waiting_first_data = false;
    }
    // On the first data this runs right after L connects, so those bytes go out in the same call.
    m_l.write(m_r.readAll());
    m_l.flush();
}

void Peer::wakeNext()
{
    // m_may_wake starts at 1 and is cleared before the emit, so any later disconnect emits
    // nothing.
    if (!m_may_wake)
        return;
    m_may_wake = 0;
    qDebug() << "WAKE UP NEXT PEER";
    emit needNextPeer();
}
