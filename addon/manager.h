#pragma once
// The control channel to one relay server: greets it with the relay key, learns the public port
// and the peer key, and keeps standby peers open for the publishers the relay hands over.

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <vector>

class Peer;

class Manager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kControlPort = 8080;
    static constexpr int kDataPort = 8082;

    explicit Manager(QObject* parent = nullptr);
    ~Manager() override;

    bool start(const QString& serverEntry, const QString& targetHost, int targetPort);
    void stop();

signals:
    void onPublicPortInfo(QString url);

private slots:
    void onManagerRead();

private:
    void closeChannel();
    void handleReplyLine(const QString& line);
    void openPeer();

    QString m_relay_host;
    QString m_target_host;
    int m_target_port = 0;
    QString m_peer_key;
    QTcpSocket m_socket;
    std::vector<std::unique_ptr<Peer>> m_peers;
};
