#pragma once
// Joins one accepted publisher connection to a stream manager's private loopback port, copying
// the bytes both ways unchanged, and learns the publisher's stream name on the way through.

#include "publishnamereader.h"
#include "joinablethread.h"
#include "relaylink.h"

#include <atomic>
#include <memory>
#include <mutex>

class QTcpSocket;

class ProxyThread : public JoinableThread, public RelayLink
{
    Q_OBJECT

public:
    ProxyThread(qintptr socketDescriptor, quint16 port, QObject* parent);
    // A QThread must not be destroyed while it runs.
    ~ProxyThread() override;

    uint64_t bytesFromClient() const override;
    QByteArray publishName() const override;

signals:
    // The accepted connection could not be taken over; the stream manager was never reached.
    void handOverFailed();

protected:
    void threadBody() override;

private slots:
    void onFinished();

private:
    void relay();
    void connectToManager();
    void client_readyRead();
    void sm_readyRead();
    void readName(const QByteArray& bytes);
    void endRelay(const char* reason, QTcpSocket* other);
    void closeSockets();

    const qintptr m_socketDescriptor;
    const quint16 m_port;
    // Created, used and destroyed on the relay thread only: they need its event dispatcher.
    std::unique_ptr<QTcpSocket> m_clientSocket;
    std::unique_ptr<QTcpSocket> m_smSocket;
    std::atomic<uint64_t> m_bytesFromClient{0};
    // The relay thread feeds the reader while the manager's thread asks for the name. Not a
    // QMutex: its locking happens inside Qt, out of ThreadSanitizer's sight.
    mutable std::mutex m_readerLock;
    PublishNameReader m_reader;
};
