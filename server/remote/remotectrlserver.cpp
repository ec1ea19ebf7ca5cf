/*
 * Runs an httplib server on this QThread: the constructor mounts the WEB folder and registers the
 * routes, start claims the idle flag and launches run, and run binds and then listens until
 * stopped. Since httplib's stop only reaches a server that is accepting, run and stop share
 * m_listen under m_listenLock with a condition variable. Signed routes pass RequestSignature
 * first. Line actions are queued to each line's own thread, so no request thread runs Line code.
 */
#include "remotectrlserver.h"

#include "remoteroutes.h"
#include "line.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <httplib.h>

namespace {
// Requests are answered on up to this many threads at once; m_signature and m_lines are read from
// all of them.
constexpr int kWorkers = 8;

void reply(httplib::Response& response, int status, const std::string& body)
{
    response.status = status;
    response.set_content(body, "text/plain");
}
}

RemoteCtrlServer::RemoteCtrlServer(QObject* parent, const QString& webFolder)
    : QThread(parent), m_http(std::make_unique<httplib::Server>())
{
    m_http->new_task_queue = [this] {
        // httplib calls this once it counts as running: from now on its stop() ends the loop.
        setListen(Listen::Accepting);
        return new httplib::ThreadPool(kWorkers);
    };
    qDebug() << "getWEBFolder: " << webFolder;
    // Files of the folder are served under the root path; encodeName gives the name in the file
    // system's encoding.
    m_http->set_mount_point("/", QFile::encodeName(webFolder).toStdString());
    addRoutes();
}

QString RemoteCtrlServer::defaultWebFolder()
{
    return QCoreApplication::applicationDirPath() + "//WEB";
}

RemoteCtrlServer::~RemoteCtrlServer()
{
    // stop returns at once and wait blocks until run returns, so m_http is not destroyed while run
    // still uses it.
    stop();
    wait();
    // Qt's own end of the thread is out of ThreadSanitizer's sight: reading the flag the run sets
    // last shows it that the run is over before this object goes.
    if (!isIdle())
        qWarning() << "server run never began";
}

void RemoteCtrlServer::addRoutes()
{
    // Wraps a handler so it runs only for a request whose tick and sign pass, answering 401
    // otherwise; Hello is registered without it.
    const auto signedOnly = [this](std::function<void(const httplib::Request&, httplib::Response&)> serve) {
        return [this, serve](const httplib::Request& request, httplib::Response& response) {
            if (isSigned(request))
                serve(request, response);
            else
                reply(response, 401, "not valid sign");
        };
    };
    // Runs before any route's regular expression is tried: a 1025-character path gets 414 and is
    // never matched.
    m_http->set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        if (request.path.size() <= RemoteRoutes::MaxPathLength)
            return httplib::Server::HandlerResponse::Unhandled;
        reply(response, 414, "path too long");
        return httplib::Server::HandlerResponse::Handled;
    });
    m_http->Get(RemoteRoutes::Hello, [](const httplib::Request&, httplib::Response& response) {
        reply(response, 200, "Hello World");
    });
    m_http->Get(RemoteRoutes::Read, signedOnly([this](const httplib::Request&, httplib::Response& response) {
        serveRead(response);
    }));
    m_http->Post(RemoteRoutes::LineDisconnect,
                 signedOnly([this](const httplib::Request& request, httplib::Response& response) {
                     serveLineAction(request, response, &Line::disconnectPublisher);
                 }));
    m_http->Post(RemoteRoutes::LineResetBuffer,
                 signedOnly([this](const httplib::Request& request, httplib::Response& response) {
                     serveLineAction(request, response, &Line::resetBuffer);
                 }));
}

void RemoteCtrlServer::setLines(const QList<Line*>* lines)
{
    m_lines = lines;
}

quint64 RemoteCtrlServer::lastAcceptedTick() const
{
    return m_signature.lastAcceptedTick();
}

bool RemoteCtrlServer::start(const QString& address, int port, const QString& secret)
{
    bool idle = true;
    // Only one caller can turn m_idle from true to false; a second start, or one before run has
    // set it back as its last step, returns false.
    if (!m_idle.compare_exchange_strong(idle, false))
        return false;
    // The last run may still be inside Qt's own end of the thread, where start() would do nothing.
    wait();
    // Set before the thread starts, so every request of this run is checked against the new
    // secret.
    m_signature.setSecret(secret);
    {
        std::lock_guard<std::mutex> lock(m_listenLock);
        m_address = address.toLocal8Bit().toStdString();
        m_port = port;
        // Cleared under the lock so a stop meant for the previous run does not end this one.
        m_stopRequested = false;
    }
    QThread::start(QThread::HighPriority);
    return true;
}

void RemoteCtrlServer::stop()
{
    qDebug() << "server stop begin";
    {
        std::unique_lock<std::mutex> lock(m_listenLock);
        // A stop before run takes the lock makes run skip binding; while the state is Bound, it
        // waits until accepting begins or the run ends.
        m_stopRequested = true;
        // Between binding and accepting there are only a few steps of httplib's; its stop() would miss them.
        m_listenChanged.wait(lock, [this] { return m_listen != Listen::Bound; });
        // With Ended there is nothing to stop: either binding did not happen or the listen loop
        // already returned.
        if (m_listen == Listen::Accepting)
            m_http->stop();
    }
    qDebug() << "server stop end";
}

void RemoteCtrlServer::run()
{
    qDebug() << "server run begin";
    bool bound = false;
    {
        std::lock_guard<std::mutex> lock(m_listenLock);
        // Checking the flag and binding under one lock means a stop lands either before the check
        // or after Bound is set, never between.
        bound = !m_stopRequested && m_http->bind_to_port(m_address, m_port);
        m_listen = bound ? Listen::Bound : Listen::Ended;
    }
    // Blocks until m_http->stop is called or listening fails.
    if (bound)
        m_http->listen_after_bind();
    // Wakes a stop waiting on Bound when listening ends without reaching Accepting.
    setListen(Listen::Ended);
    qDebug() << "server run end";
    m_idle = true;
}

void RemoteCtrlServer::setListen(Listen state)
{
    {
        std::lock_guard<std::mutex> lock(m_listenLock);
        m_listen = state;
    }
    // Notified after the lock is released, so woken waiters do not block on it at once.
    m_listenChanged.notify_all();
}

bool RemoteCtrlServer::isSigned(const httplib::Request& request)
{
    // httplib gives an empty string for a missing parameter, which fails unless the secret is
    // empty.
    return m_signature.accepts(request.get_param_value("tick"), request.get_param_value("sign"));
}

void RemoteCtrlServer::serveRead(httplib::Response& response) const
{
    QJsonArray records;
    // The pointer is loaded once; with no list set the answer is an empty JSON array.
    if (const QList<Line*>* lines = m_lines) {
        for (const Line* line : *lines)
            records.append(line->statusRecord());
    }
    reply(response, 200, QJsonDocument(records).toJson(QJsonDocument::Indented).toStdString());
}

void RemoteCtrlServer::serveLineAction(const httplib::Request& request, httplib::Response& response,
                                       void (Line::*action)()) const
{
    // The first capture of the route's regular expression is the line number.
    Line* line = lineAt(request.matches[1]);
    if (!line)
        return reply(response, 404, "no such line");
    // Queued, never blocking: the line's thread may itself be waiting for this server to stop.
    QMetaObject::invokeMethod(line, [line, action] { (line->*action)(); }, Qt::QueuedConnection);
    // Answered as soon as the call is queued, before the action has run.
    reply(response, 200, "OK");
}

Line* RemoteCtrlServer::lineAt(const std::string& number) const
{
    const QList<Line*>* lines = m_lines;
    // E.g. "3" with two lines, or no list set, gives no line and thus 404.
    const std::optional<int> index = lines ? RemoteRoutes::lineIndex(number, lines->size()) : std::nullopt;
    return index ? lines->at(*index) : nullptr;
}
