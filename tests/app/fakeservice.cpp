/*
 * A minimal HTTP server on a loopback port chosen by the system. It records every request and
 * answers from a per-path table filled by answer and stayQuiet. Incoming bytes collect per socket
 * until the headers and a body of Content-Length bytes are complete. The request is then recorded,
 * answered and the connection closed, or it is left open without a reply for a quiet path.
 */
#include "fakeservice.h"

#include <QTcpSocket>

FakeService::FakeService()
{
    // Port 0 lets the system choose; baseUrl reports the port actually bound.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &FakeService::onConnection);
}

QByteArray FakeService::baseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort());
}

void FakeService::answer(const QByteArray& path, int status, const QByteArray& body)
{
    // Setting an answer also clears any earlier quiet flag on that path.
    m_answers[path] = Answer{status, body, false};
}

void FakeService::stayQuiet(const QByteArray& path)
{
    m_answers[path].quiet = true;
}

void FakeService::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Parented so sockets still open are freed with the service.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Drops the partial buffer so a later socket at the same address starts empty.
            m_received.remove(socket);
            socket->deleteLater();
        });
    }
}

// One request per connection: the service answers and closes.
void FakeService::onData(QTcpSocket* socket)
{
    QByteArray& received = m_received[socket];
    received += socket->readAll();
    const int headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = received.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Header names are lowercased above, so any spelling of Content-Length is found. Without the
    // header, the body length is 0.
    const int length = request.headers.value("content-length", "0").toInt();
    // For example, with the header end at 40 and a length of 5, all 49 bytes must have arrived.
    if (received.size() < headerEnd + 4 + length)
        return;
    request.body = received.mid(headerEnd + 4, length);
    received.clear();
    m_requests.append(request);

    // A path with no registered answer gets a default-built Answer.
    const Answer answer = m_answers.value(request.path);
    // The request is still recorded, but nothing is sent and the connection stays open.
    if (answer.quiet)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + (answer.status == 200 ? " OK" : " Status")
                  + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
    socket->disconnectFromHost();
}
