#pragma once
// The public RTMP port. Each accepted publisher is relayed to a stream manager that waits on
// a private loopback port; once the manager has read the stream key, the line with that key
// is bound to it. Finished managers are replaced on the same port while the server listens.

#include "bindingsettings.h"
#include "ingestline.h"
#include "streamkeybinder.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class NdiOutput;
class ProxyThread;
class StreamManager;

class Server : public QTcpServer, public StreamKeyBinder
{
    Q_OBJECT
public:
    // Called on a stream manager's thread: it must not touch widgets.
    using RecordFolderResolver = std::function<QString(int lineNumber)>;

    static constexpr int kPortBase = 60100;
    static constexpr int kPortsPerInstance = 100;
    static constexpr int kManagersPerLine = 2;
    static constexpr int kPoolGrowth = 5;
    // A flood of connections must not become a flood of threads and ports: the pool grows no
    // further, and what finds no free manager gets the overload reply. Below the instance's
    // block of ports, so that one start's pool stays out of the next instance's.
    static constexpr int kMaxPoolSize = 64;

    Server(int instanceIndex, const QString& instanceLetter, const QString& captionTemplate,
           const QList<IngestLine*>& lines, QObject* parent = nullptr);
    ~Server() override;

    bool start(const QHostAddress& address, quint16 port);
    void stop();
    bool isStarted() const { return m_accepting.load(); }

    void setGlobalProcessing(const GlobalProcessing& global);
    void setRecordFolderResolver(RecordFolderResolver resolver);

    NdiOutput* bindStreamKey(StreamManager* manager, const QString& key) override;

    // One per line, in line order; they live as long as the server.
    NdiOutput* ndiSender(int lineIndex) const { return m_ndiSenders.at(size_t(lineIndex)).get(); }
    // All of them, in line order.
    std::vector<NdiOutput*> ndiSenders() const;
    int lastManagerPort() const { return m_last_smgr_port; }
    int freeManagerCount() const;

signals:
    // A runtime warning for the tray.
    void notification(QString title, QString text);
    // A setup error that needs the user's attention before the server can start.
    void criticalMessage(QString title, QString text);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void createStreamManagerPool(int count);
    void createStreamManager(int port);
    void rejectConnection(qintptr socketDescriptor);
    StreamManager* takeFreeManager();
    void stopRelays();
    void stopWaitingManagers();

    void onAcceptError(QAbstractSocket::SocketError error);
    void onStreamManagerReadyForConnect(StreamManager* manager);
    void onStreamManagerStopHandle(StreamManager* manager);
    void onStreamManagerShowError(const QString& title, const QString& txt);
    void onStreamManagerFinished(StreamManager* manager);
    void onRelayHandOverFailed(ProxyThread* relay);
    void onRelayFinished(ProxyThread* relay);

    const QList<IngestLine*> m_lines;
    std::vector<std::unique_ptr<NdiOutput>> m_ndiSenders;
    int m_last_smgr_port;

    // Managers that still serve the pool: neither stopped by the server nor ended.
    std::set<StreamManager*> m_poolManagers;
    mutable std::mutex m_freeLock;
    std::deque<StreamManager*> m_freeManagers;
    QMap<int, QPointer<ProxyThread>> m_relays;
    // Which manager each running relay feeds, so that it can let go of the relay in time.
    QMap<ProxyThread*, QPointer<StreamManager>> m_relayManagers;

    std::mutex m_bindLock;  // also guards the values below
    std::atomic<bool> m_accepting{false};
    std::set<StreamManager*> m_boundManagers;
    GlobalProcessing m_global;
    RecordFolderResolver m_recordFolder;
};
