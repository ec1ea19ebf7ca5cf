/*
 * Accepts publishers on the public port and joins each, through a relay thread, to a free stream
 * manager from a pool listening on loopback ports. A manager enters m_freeManagers on
 * readyForConnect, and incomingConnection takes one out. Once that manager learns a key,
 * bindStreamKey ties it to a line and that line's NDI output. A manager ending its stream emits
 * stopHandle and is replaced on the same port, while stop ends relays and waiting managers and
 * sets lines NOTACTIVE. m_freeLock guards the free list; m_bindLock guards bound managers,
 * settings and m_accepting, since binding runs on managers' threads.
 */
#include "server.h"

#include "descriptorlimit.h"
#include "idlepicture.h"
#include "ndioutput.h"
#include "proxythread.h"
#include "streammanager.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {
const char kOverloadReply[] = "Server is overloaded, try again later...\r\n";
constexpr int kAcceptRetryMs = 250;
}

// Outputs are created in line order, so m_ndiSenders[i] belongs to m_lines[i]. m_last_smgr_port is
// raised before each use, so the first manager takes the port just above this instance's base.
Server::Server(int instanceIndex, const QString& instanceLetter, const QString& captionTemplate,
               const QList<IngestLine*>& lines, QObject* parent)
    : QTcpServer(parent), m_lines(lines), m_last_smgr_port(kPortBase + kPortsPerInstance * instanceIndex)
{
    for (const IngestLine* line : m_lines) {
        const QString number = QString::number(line->lineNumber());
        QString caption = captionTemplate;
        caption.replace("$INSTANCE", instanceLetter).replace("$LINE", number);
        auto output = std::make_unique<NdiOutput>();
        output->create(instanceLetter, tr("Line") + QString(" %1").arg(number), idlePicture(caption));
        output->sendNoSignal();
        m_ndiSenders.push_back(std::move(output));
    }
    connect(this, &QTcpServer::acceptError, this, &Server::onAcceptError);
}

Server::~Server()
{
    stop();
    // Relays and managers use the outputs: they go before the members do.
    qDeleteAll(findChildren<ProxyThread*>(QString(), Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<StreamManager*>(QString(), Qt::FindDirectChildrenOnly));
}

void Server::setGlobalProcessing(const GlobalProcessing& global)
{
    std::lock_guard<std::mutex> lock(m_bindLock);
    m_global = global;
}

void Server::setRecordFolderResolver(RecordFolderResolver resolver)
{
    std::lock_guard<std::mutex> lock(m_bindLock);
    m_recordFolder = std::move(resolver);
}

std::vector<NdiOutput*> Server::ndiSenders() const
{
    std::vector<NdiOutput*> outputs;
    for (const auto& output : m_ndiSenders)
        outputs.push_back(output.get());
    return outputs;
}

int Server::freeManagerCount() const
{
    std::lock_guard<std::mutex> lock(m_freeLock);
    return int(m_freeManagers.size());
}

bool Server::start(const QHostAddress& address, quint16 port)
{
    // Raised before listening, so the descriptor check in incomingConnection works against the
    // hard limit.
    descriptorlimit::raise();
    if (!listen(address, port)) {
        emit criticalMessage(tr("Warning"), tr("Port %1 not available").arg(port) + "\n"
                                                + tr("Please enter other port") + tr(" ( Settings )"));
        return false;
    }
    // Keys are trimmed here only to decide whether a line counts; bindStreamKey compares them
    // untrimmed.
    const auto keyed = [](const IngestLine* line) { return !line->options().key.trimmed().isEmpty(); };
    const int keyedLines = int(std::count_if(m_lines.begin(), m_lines.end(), keyed));
    if (keyedLines == 0) {
        emit criticalMessage(tr("Setup error"), tr("Please enter one stream key"));
        close();
        return false;
    }
    for (IngestLine* line : m_lines)
        line->setState(keyed(line) ? LineState::Wait : LineState::Disable);
    {
        std::lock_guard<std::mutex> lock(m_freeLock);
        // Managers announced during an earlier run are forgotten before the new pool comes up.
        m_freeManagers.clear();
    }
    m_accepting.store(true);
    // Example: three keyed lines make kManagersPerLine times three managers on consecutive ports.
    createStreamManagerPool(kManagersPerLine * keyedLines);
    return true;
}

void Server::createStreamManagerPool(int count)
{
    qDebug() << "create StreamManager pool:" << count;
    for (int i = 0; i < count; ++i) {
        ++m_last_smgr_port;
        qDebug() << "m_last_smgr_port:" << m_last_smgr_port;
        createStreamManager(m_last_smgr_port);
    }
}

void Server::createStreamManager(int port)
{
    // Tracked in m_poolManagers, so signals from managers of an earlier run can be told apart.
    auto* manager = new StreamManager(this, this);
    m_poolManagers.insert(manager);
    // The manager may be gone by the time a queued signal of it arrives.
    const QPointer<StreamManager> guarded(manager);
    connect(manager, &StreamManager::readyForConnect, this, [this, guarded] {
        if (guarded)
            onStreamManagerReadyForConnect(guarded);
    });
    connect(manager, &StreamManager::stopHandle, this, [this, guarded] {
        if (guarded)
            onStreamManagerStopHandle(guarded);
    });
    connect(manager, &StreamManager::errorMessage, this, &Server::onStreamManagerShowError);
    connect(manager, &QThread::finished, this, [this, guarded] {
        if (guarded)
            onStreamManagerFinished(guarded);
    });
    // The manager gets its loopback URL and port; its later readyForConnect puts it in the free
    // list.
    manager->startListening(QString("rtmp://127.0.0.1:%1").arg(port), quint16(port));
}

void Server::onStreamManagerReadyForConnect(StreamManager* manager)
{
    // A stop may overtake the signal; a stopped manager must never be handed a publisher.
    if (!m_poolManagers.count(manager) || !isStarted())
        return;
    std::lock_guard<std::mutex> lock(m_freeLock);
    // A listen that failed at once is tried again and announced again.
    if (std::find(m_freeManagers.begin(), m_freeManagers.end(), manager) == m_freeManagers.end())
        m_freeManagers.push_back(manager);
}

StreamManager* Server::takeFreeManager()
{
    std::lock_guard<std::mutex> lock(m_freeLock);
    if (m_freeManagers.empty())
        return nullptr;
    StreamManager* manager = m_freeManagers.front();
    m_freeManagers.pop_front();
    return manager;
}

void Server::incomingConnection(qintptr socketDescriptor)
{
    // Neither a relay thread nor more managers: they would take the last descriptors.
    if (!descriptorlimit::leavesReserve(socketDescriptor)) {
        qDebug() << "file descriptors running out, close incoming connection";
        rejectConnection(socketDescriptor);
        return;
    }
    StreamManager* manager = takeFreeManager();
    if (!manager) {
        // Growth stops once the pool would pass kMaxPoolSize. The connection that found no manager
        // is refused either way; new managers serve later ones.
        if (int(m_poolManagers.size()) + kPoolGrowth <= kMaxPoolSize) {
            emit notification(tr("Warning #103"), tr("No free worker.The app allocates additional workers."));
            createStreamManagerPool(kPoolGrowth);
        }
        qDebug() << "no free workers, close incomming connection";
        rejectConnection(socketDescriptor);
        return;
    }
    const int port = manager->port();
    auto* relay = new ProxyThread(socketDescriptor, quint16(port), this);
    // Relays are found by port, to end them when the manager on that port is replaced. Managers
    // are found by relay, to detach them when the relay ends.
    m_relays[port] = relay;
    m_relayManagers[relay] = manager;
    manager->setRelay(relay);
    connect(relay, &ProxyThread::handOverFailed, this, [this, relay] { onRelayHandOverFailed(relay); });
    connect(relay, &QThread::finished, this, [this, relay] { onRelayFinished(relay); });
    relay->start();
}

void Server::rejectConnection(qintptr socketDescriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        socket->deleteLater();
        return;
    }
    socket->write(kOverloadReply);
    // A graceful close: the reply still goes out before the connection ends.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // When the close has finished at once, the socket is scheduled for deletion here.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

// Out of descriptors, the listener stops accepting; it tries again once some may be back.
void Server::onAcceptError(QAbstractSocket::SocketError error)
{
    qDebug() << "accept failed:" << error;
    // Retries only while still listening, so a stop in between ends the retries.
    QTimer::singleShot(kAcceptRetryMs, this, [this] {
        if (isListening())
            resumeAccepting();
    });
}

// The manager still waits on its port; nobody reached it.
void Server::onRelayHandOverFailed(ProxyThread* relay)
{
    // The relay never reached the manager, so the manager goes back to the front of the free list
    // if it still belongs to this run and still waits.
    const QPointer<StreamManager> manager = m_relayManagers.value(relay);
    if (!manager)
        return;
    manager->detachRelay(relay);
    if (!m_poolManagers.count(manager) || !isStarted() || !manager->isWaitingForPublisher())
        return;
    std::lock_guard<std::mutex> lock(m_freeLock);
    m_freeManagers.push_front(manager);
}

void Server::onRelayFinished(ProxyThread* relay)
{
    // take removes the relay's entry; the QPointer is null if the manager is already gone.
    if (const QPointer<StreamManager> manager = m_relayManagers.take(relay))
        manager->detachRelay(relay);
    relay->deleteLater();
}

// The first line in order with exactly this key and no manager gets this manager. Returns that
// line's output, or null for an empty key, a stopped server or no free matching line. Example: two
// lines with one key serve two publishers, and a third gets null.
NdiOutput* Server::bindStreamKey(StreamManager* manager, const QString& key)
{
    if (key.isEmpty())
        return nullptr;
    std::lock_guard<std::mutex> lock(m_bindLock);
    // A stopped server binds nothing: its lines have gone back to NOTACTIVE.
    if (!m_accepting.load())
        return nullptr;
    for (int i = 0; i < m_lines.size(); ++i) {
        IngestLine* line = m_lines[i];
        if (line->hasStreamManager())
            continue;
        const LineOptions options = line->options();
        if (options.key != key)
            continue;
        NdiOutput* output = m_ndiSenders[size_t(i)].get();
        output->setActive(true, false);
        const int number = line->lineNumber();
        // The record folder is asked for only when recording is on and a resolver is set.
        const QString folder = options.record && m_recordFolder ? m_recordFolder(number) : QString();
        manager->configure(bindingSettings(number, options, m_global, folder, QDateTime::currentDateTime()));
        line->setStreamManager(manager);
        m_boundManagers.insert(manager);
        return output;
    }
    return nullptr;
}

void Server::onStreamManagerStopHandle(StreamManager* manager)
{
    {
        std::lock_guard<std::mutex> lock(m_bindLock);
        m_boundManagers.erase(manager);
    }
    // Managers of an earlier run end after the stop, perhaps after the next start: they are
    // not part of this pool and are not replaced.
    if (!m_poolManagers.erase(manager) || !isStarted())
        return;
    const int port = manager->port();
    qDebug() << "*** RE-USE port *** for new StreamManager:" << port;
    // A relay still running on that port is ended before a new manager takes the same port.
    if (ProxyThread* relay = m_relays.value(port); relay && relay->isRunning())
        relay->quit();
    createStreamManager(port);
}

void Server::onStreamManagerShowError(const QString& title, const QString& txt)
{
    emit notification(title, txt);
}

// Removes the manager from every list before it is deleted, so it is never handed a publisher
// again.
void Server::onStreamManagerFinished(StreamManager* manager)
{
    m_poolManagers.erase(manager);
    {
        std::lock_guard<std::mutex> lock(m_bindLock);
        m_boundManagers.erase(manager);
    }
    {
        std::lock_guard<std::mutex> lock(m_freeLock);
        m_freeManagers.erase(std::remove(m_freeManagers.begin(), m_freeManagers.end(), manager),
                             m_freeManagers.end());
    }
    manager->deleteLater();
}

void Server::stop()
{
    // Stopping twice, or before any start, does nothing.
    if (!isStarted() && !isListening())
        return;
    qDebug() << "SERVER STOP";
    close();
    {
        std::lock_guard<std::mutex> lock(m_bindLock);
        // Cleared under m_bindLock, so a bindStreamKey already in progress finishes before lines
        // are detached, and none starts after.
        m_accepting.store(false);
    }
    // Relays are joined first, so none is left running toward a manager about to stop.
    stopRelays();
    stopWaitingManagers();
    for (IngestLine* line : m_lines) {
        qDebug() << "StreamCtrl";
        line->setStreamManager(nullptr);
        line->setState(LineState::NotActive);
    }
}

void Server::stopRelays()
{
    for (const QPointer<ProxyThread>& relay : qAsConst(m_relays)) {
        if (!relay)
            continue;
        relay->quit();
        relay->join();
    }
    m_relays.clear();
}

// Every manager not carrying a stream: the free ones, and those between two publishers or
// still coming up. Streams that were bound end by themselves now that their relays are gone;
// none of them belongs to the pool any more.
void Server::stopWaitingManagers()
{
    {
        std::lock_guard<std::mutex> lock(m_freeLock);
        m_freeManagers.clear();
    }
    std::vector<StreamManager*> managers;
    {
        std::lock_guard<std::mutex> lock(m_bindLock);
        // The managers are collected under the lock, so requestStop and join run without holding
        // it.
        for (StreamManager* manager : m_poolManagers) {
            if (!m_boundManagers.count(manager))
                managers.push_back(manager);
        }
    }
    // All are asked to stop before any is joined, so they wind down together rather than one after
    // another.
    for (StreamManager* manager : managers)
        manager->requestStop();
    for (StreamManager* manager : managers)
        manager->join();
    // Later stopHandle signals from these managers then find them in no pool and replace nothing.
    m_poolManagers.clear();
    std::lock_guard<std::mutex> lock(m_bindLock);
    m_boundManagers.clear();
}
