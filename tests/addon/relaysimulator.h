#pragma once
// A relay service for tests: the directory list over HTTP, the control channel on 8080, data
// connections on 8082 and public ports that hand each publisher to one standby data connection.
// Its ports are fixed, so it takes a loopback address of its own (127.0.0.2 and up) where they
// are free, away from anything on 127.0.0.1.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

class RelaySimulator : public QObject
{
    Q_OBJECT
public:
    explicit RelaySimulator(QObject* parent = nullptr);
    ~RelaySimulator() override;

    // Binds 8080, 8082 and the directory on the first free 127.0.0.x; false if none was free.
    bool start();

    QString host() const { return m_address.toString(); }
    // For PONTARAY_DIRECTORY_URL.
    QString directoryBase() const;
    void setDirectoryBody(const QByteArray& body) { m_directory_body = body; }
    int directoryRequests() const { return m_directory_requests; }

    // Answer each greeting with a fresh public port and this peer key; empty: answer nothing.
    void setAutoReplyKey(const QByteArray& key) { m_reply_key = key; }
    void sendControl(const QByteArray& bytes);
    QList<QByteArray> greetings() const { return m_greetings; }
    int controlConnections() const { return int(m_control.size()); }
    int openControlConnections() const;

    // Every key line received on 8082, in order.
    QList<QByteArray> dataKeys() const;
    int dataConnections() const { return int(m_data.size()); }
    // The relay side of one data connection, for tests that drive a peer by hand.
    QTcpSocket* dataSocket(int i) const { return m_data.at(size_t(i))->socket.get(); }
    // What data connection i sent after its key line while no publisher was attached.
    QByteArray dataReceived(int i) const { return m_data.at(size_t(i))->unpaired; }
    quint16 lastPublicPort() const;

private:
    struct DataConnection
    {
        std::unique_ptr<QTcpSocket> socket;
        QByteArray keyBuffer;
        QByteArray unpaired;
        bool keyed = false;
        QTcpSocket* publisher = nullptr;
    };

    void onDirectory();
    void onControl();
    void onData();
    void onPublic(QTcpServer* server);
    void onDataRead(DataConnection* connection);
    void replyWithPublicPort(QTcpSocket* control);

    QHostAddress m_address;
    QTcpServer m_control_server;
    QTcpServer m_data_server;
    QTcpServer m_directory_server;
    QByteArray m_directory_body = "[]";
    int m_directory_requests = 0;
    QByteArray m_reply_key;
    std::vector<std::unique_ptr<QTcpSocket>> m_control;
    QList<QByteArray> m_greetings;
    std::vector<std::unique_ptr<DataConnection>> m_data;
    std::vector<std::unique_ptr<QTcpServer>> m_public;
    std::vector<std::unique_ptr<QTcpSocket>> m_publishers;
};
