#pragma once
// The maker's web services as the tests need them, on a loopback port of their own: each path
// answers what the test set (404 otherwise), and every request is recorded. Runs on the
// test's thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTcpServer>

class QTcpSocket;

class FakeService : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    FakeService();

    // What VANTOREL_SERVICE_URL is set to.
    QByteArray baseUrl() const;
    void answer(const QByteArray& path, int status, const QByteArray& body);
    // Takes requests for `path` and never answers them.
    void stayQuiet(const QByteArray& path);
    const QList<Request>& requests() const { return m_requests; }

private:
    struct Answer
    {
        int status = 404;
        QByteArray body;
        bool quiet = false;
    };

    void onConnection();
    void onData(QTcpSocket* socket);

    QTcpServer m_server;
    QMap<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_received;
};
