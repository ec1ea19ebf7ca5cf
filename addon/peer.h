#pragma once
// One standby data connection to the relay: sends the peer key, waits for a publisher, then
// copies bytes between the relay (R, "RIGHT") and the local Vantorel server (L, "LEFT").

#include <QObject>
#include <QString>
#include <QTcpSocket>

class Peer : public QObject
{
    Q_OBJECT
public:
    explicit Peer(QObject* parent = nullptr);
    ~Peer() override;

    void start(const QString& peerKey, const QString& relayHost, int relayPort,
               const QString& targetHost, int targetPort);
    void stop();

signals:
    // At most once in a peer's life: when it is taken into use or ends, whichever comes first.
    void needNextPeer();

private slots:
    void onLDisconnect();
    void onLReadyRead();
    void onRDisconnect();
    void onRReadyRead();

private:
    void wakeNext();

    bool m_waiting_first_data = false;
    QString m_target_host;
    int m_target_port = 0;
    QTcpSocket m_l;
    QTcpSocket m_r;
    int m_may_wake = 1;
};
