/*
 * Simulates the relay's side of the connections on one loopback address, each kind on its own
 * QTcpServer. The directory answers each complete HTTP request head with the stored JSON body and
 * then closes. Each line on a control connection is stored as a greeting; if a reply key is set,
 * the line also opens a new public server and reports its port. Data connections first send a key
 * line and then wait. A publisher on a public port is joined to a waiting data connection, and
 * bytes are copied both ways until one side closes.
 */
#include "relaysimulator.h"

#include <QCoreApplication>

RelaySimulator::RelaySimulator(QObject* parent)
    : QObject(parent)
{
    // The servers only accept once start() has made them listen.
    connect(&m_control_server, &QTcpServer::newConnection, this, &RelaySimulator::onControl);
    connect(&m_data_server, &QTcpServer::newConnection, this, &RelaySimulator::onData);
    connect(&m_directory_server, &QTcpServer::newConnection, this, &RelaySimulator::onDirectory);
}

RelaySimulator::~RelaySimulator()
{
    // Each socket's signals are cut from this object before the member vectors destroy the
    // sockets. This keeps a socket being closed from calling lambdas that use members already
    // gone.
    for (auto& socket : m_publishers)
        socket->disconnect(this);
    for (auto& connection : m_data)
        connection->socket->disconnect(this);
    for (auto& socket : m_control)
        socket->disconnect(this);
}

bool RelaySimulator::start()
{
    // Spread parallel test programs over the addresses so they rarely probe the same one.
    const int first = 2 + int(QCoreApplication::applicationPid() % 200);
    for (int i = 0; i < 250; ++i) {
        m_address = QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + (first - 2 + i) % 250));
        if (m_control_server.listen(m_address, 8080) && m_data_server.listen(m_address, 8082)
            && m_directory_server.listen(m_address, 0))
            return true;
        // One server may have bound before another failed, so all three are closed before the next
        // address is tried.
        m_control_server.close();
        m_data_server.close();
        m_directory_server.close();
    }
    return false;
}

QString RelaySimulator::directoryBase() const
{
    // The directory port was chosen by the system at listen time, so it is read back here.
    return QStringLiteral("http://%1:%2").arg(host()).arg(m_directory_server.serverPort());
}

int RelaySimulator::openControlConnections() const
{
    int open = 0;
    // m_control keeps closed sockets too, so this counts only the ones still connected, while
    // controlConnections() counts every one accepted.
    for (const auto& socket : m_control)
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

QList<QByteArray> RelaySimulator::dataKeys() const
{
    QList<QByteArray> keys;
    for (const auto& connection : m_data)
        if (connection->keyed)
            keys.append(connection->keyBuffer);
    return keys;
}

quint16 RelaySimulator::lastPublicPort() const
{
    // Port 0 means no greeting has been answered yet.
    return m_public.empty() ? 0 : m_public.back()->serverPort();
}

void RelaySimulator::sendControl(const QByteArray& bytes)
{
    // Only connected control sockets get the bytes; flush sends them now rather than on a later
    // event-loop pass.
    for (auto& socket : m_control)
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(bytes);
            socket->flush();
        }
}

void RelaySimulator::onDirectory()
{
    while (QTcpSocket* socket = m_directory_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The whole request head has arrived once the blank line is there.
            if (!socket->peek(8192).contains("\r\n\r\n"))
                return;
            socket->readAll();
            ++m_directory_requests;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(m_directory_body.size())
                          + "\r\nConnection: close\r\n\r\n" + m_directory_body);
            socket->disconnectFromHost();
        });
        // Parented to this until then, so sockets still open are freed with the simulator.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void RelaySimulator::onControl()
{
    while (QTcpSocket* socket = m_control_server.nextPendingConnection()) {
        m_control.emplace_back(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Partial lines wait in the socket for more data. With a reply key, every complete
            // line gets its own public server.
            while (socket->canReadLine()) {
                m_greetings.append(socket->readLine());
                if (!m_reply_key.isEmpty())
                    replyWithPublicPort(socket);
            }
        });
    }
}

void RelaySimulator::replyWithPublicPort(QTcpSocket* control)
{
    m_public.push_back(std::make_unique<QTcpServer>());
    QTcpServer* server = m_public.back().get();
    connect(server, &QTcpServer::newConnection, this, [this, server] { onPublic(server); });
    server->listen(m_address, 0);
    // For example, port 40123 and key "KS" give the reply line "40123*KS\r\n". lastPublicPort()
    // returns the newest such server's port.
    control->write(QByteArray::number(server->serverPort()) + '*' + m_reply_key + "\r\n");
    control->flush();
}

void RelaySimulator::onData()
{
    while (QTcpSocket* socket = m_data_server.nextPendingConnection()) {
        m_data.push_back(std::make_unique<DataConnection>());
        // m_data holds pointers, so this struct's address stays fixed while the vector grows, and
        // the lambda below can keep it.
        DataConnection* connection = m_data.back().get();
        connection->socket.reset(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onDataRead(connection); });
    }
}

void RelaySimulator::onDataRead(DataConnection* connection)
{
    QTcpSocket* socket = connection->socket.get();
    // A connection is in one of three stages. While its key line is incomplete, bytes build up in
    // keyBuffer; after the line, unpaired bytes go to unpaired; once a publisher is set, bytes are
    // passed to that publisher.
    if (connection->publisher) {
        connection->publisher->write(socket->readAll());
        return;
    }
    if (connection->keyed) {
        connection->unpaired += socket->readAll();
        return;
    }
    connection->keyBuffer += socket->readAll();
    const int end = connection->keyBuffer.indexOf("\r\n");
    if (end >= 0) {
        // For example, "K7\r\n" leaves keyBuffer as "K7".
        connection->keyBuffer.truncate(end);
        connection->keyed = true;
    }
}

void RelaySimulator::onPublic(QTcpServer* server)
{
    while (QTcpSocket* publisher = server->nextPendingConnection()) {
        m_publishers.emplace_back(publisher);
        DataConnection* standby = nullptr;
        // The first keyed, connected data connection without a publisher is chosen, in the order
        // accepted. Once chosen, a connection keeps its publisher and is never chosen again.
        for (auto& connection : m_data)
            if (connection->keyed && !connection->publisher
                && connection->socket->state() == QAbstractSocket::ConnectedState) {
                standby = connection.get();
                break;
            }
        if (!standby) {
            // With no standby available, the publisher is closed but is still kept in
            // m_publishers.
            publisher->close();
            continue;
        }
        standby->publisher = publisher;
        QTcpSocket* data = standby->socket.get();
        connect(publisher, &QTcpSocket::readyRead, this, [publisher, data] {
            data->write(publisher->readAll());
        });
        connect(publisher, &QTcpSocket::disconnected, data, &QTcpSocket::disconnectFromHost);
        connect(data, &QTcpSocket::disconnected, publisher, &QTcpSocket::disconnectFromHost);
        // Bytes that arrived before the readyRead connection existed would otherwise never trigger
        // it, so they are forwarded here.
        data->write(publisher->readAll());
    }
}
