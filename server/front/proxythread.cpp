#include "proxythread.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {
// A publisher that has said nothing by then is not a publisher.
constexpr int IdleLimitMs = 10000;
constexpr int ConnectTimeoutMs = 30000;
constexpr int RefusedRetryMs = 20;
// What the relay holds for a side that reads slower than the other writes: past this it stops
// reading the faster side (whose own socket then pushes back) until the slow side catches up.
constexpr qint64 MaxPendingBytes = 4 * 1024 * 1024;
constexpr qint64 ReadBufferBytes = 256 * 1024;
} // namespace

ProxyThread::ProxyThread(qintptr socketDescriptor, quint16 port, QObject* parent)
    : JoinableThread(parent), m_socketDescriptor(socketDescriptor), m_port(port)
{
    // Made here, not in run(): the owning thread makes its own connection, once.
    connect(this, &QThread::finished, this, &ProxyThread::onFinished);
}

ProxyThread::~ProxyThread()
{
    quit();
    join();
}

uint64_t ProxyThread::bytesFromClient() const
{
    return m_bytesFromClient.load();
}

QByteArray ProxyThread::publishName() const
{
    std::lock_guard<std::mutex> lock(m_readerLock);
    return m_reader.name();
}

void ProxyThread::threadBody()
{
    m_bytesFromClient = 0;
    relay();
    closeSockets();
}

void ProxyThread::relay()
{
    m_clientSocket = std::make_unique<QTcpSocket>();
    if (!m_clientSocket->setSocketDescriptor(m_socketDescriptor, QAbstractSocket::ConnectedState,
                                             QIODevice::ReadWrite)) {
        qDebug() << "ProxyThread: ERROR setSocketDescriptor";
        emit handOverFailed();
        return;
    }
    m_clientSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    qDebug().noquote() << "PEER ADDRESS:" << m_clientSocket->peerAddress().toString();

    m_smSocket = std::make_unique<QTcpSocket>();
    connect(m_smSocket.get(), &QTcpSocket::readyRead, this, &ProxyThread::sm_readyRead,
            Qt::DirectConnection);
    connect(m_clientSocket.get(), &QTcpSocket::readyRead, this, &ProxyThread::client_readyRead,
            Qt::DirectConnection);
    connect(m_clientSocket.get(), &QTcpSocket::disconnected, this,
            [this] { endRelay("client disconnected", m_smSocket.get()); }, Qt::DirectConnection);
    connect(m_smSocket.get(), &QTcpSocket::disconnected, this,
            [this] { endRelay("rtmpserver disconnected", m_clientSocket.get()); },
            Qt::DirectConnection);
    // A side that has drained enough lets the paused one be read again.
    connect(m_smSocket.get(), &QTcpSocket::bytesWritten, this, &ProxyThread::client_readyRead,
            Qt::DirectConnection);
    connect(m_clientSocket.get(), &QTcpSocket::bytesWritten, this, &ProxyThread::sm_readyRead,
            Qt::DirectConnection);
    m_clientSocket->setReadBufferSize(ReadBufferBytes);
    m_smSocket->setReadBufferSize(ReadBufferBytes);

    connectToManager();
    m_smSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    QTimer::singleShot(IdleLimitMs, m_clientSocket.get(), [this] {
        qDebug() << "ProxyThread SINGLE SHOT";
        if (m_bytesFromClient.load() == 0) {
            exit(0);
            qDebug() << "ProxyThread finished (no data from client)";
        }
    });
    qDebug() << "ProxyThread RUN" << m_port;
    exec();
}

// A manager announces itself just before its listen begins: a connection refused in that
// moment is tried again until the connect time is up.
void ProxyThread::connectToManager()
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        m_smSocket->connectToHost(QHostAddress::LocalHost, m_port, QIODevice::ReadWrite);
        const int left = ConnectTimeoutMs - int(elapsed.elapsed());
        if (m_smSocket->waitForConnected(std::max(left, 0)) || left <= 0
            || m_smSocket->error() != QAbstractSocket::ConnectionRefusedError)
            return;
        m_smSocket->abort();
        QThread::msleep(RefusedRetryMs);
    }
}

void ProxyThread::client_readyRead()
{
    if (m_smSocket->bytesToWrite() >= MaxPendingBytes || m_clientSocket->bytesAvailable() == 0)
        return;
    const QByteArray bytes = m_clientSocket->readAll();
    m_bytesFromClient += uint64_t(bytes.size());
    // Before forwarding: the name is known by the time the manager can see the publish command.
    readName(bytes);
    if (m_smSocket->isWritable())
        m_smSocket->write(bytes);
}

void ProxyThread::sm_readyRead()
{
    if (m_clientSocket->bytesToWrite() >= MaxPendingBytes || m_smSocket->bytesAvailable() == 0)
        return;
    m_clientSocket->write(m_smSocket->readAll());
}

void ProxyThread::readName(const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_readerLock);
    if (m_reader.state() != PublishNameReader::State::Reading)
        return;
    m_reader.feed(bytes);
    if (m_reader.state() == PublishNameReader::State::TooLong)
        qDebug() << "STREAM KEY TOO LONG" << m_reader.declaredNameLength();
}

void ProxyThread::endRelay(const char* reason, QTcpSocket* other)
{
    qDebug() << reason;
    other->disconnect(this); // its own disconnect would only echo this one
    other->flush();          // what was relayed already still gets there
    other->abort();
    exit(0);
}

void ProxyThread::closeSockets()
{
    for (QTcpSocket* socket : {m_clientSocket.get(), m_smSocket.get()}) {
        if (socket) {
            socket->disconnect(this); // the relay is over; no handler is to run on closing
            socket->abort();
        }
    }
    m_smSocket.reset();
    m_clientSocket.reset();
}

void ProxyThread::onFinished()
{
    // Nothing left to clean up here: the relay thread closed and destroyed its sockets itself.
    qDebug() << "call onFinished";
}
