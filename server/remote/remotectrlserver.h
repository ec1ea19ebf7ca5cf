#pragma once
// The remote-control web server: the lines' status records and their Disconnect and Reset
// buffer actions over HTTP, and the browser dashboard's files from the WEB folder. It listens
// on its own thread; a pool of workers answers the requests.

#include "requestsignature.h"

#include <QList>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}
class Line;

class RemoteCtrlServer : public QThread
{
public:
    explicit RemoteCtrlServer(QObject* parent = nullptr, const QString& webFolder = defaultWebFolder());
    static QString defaultWebFolder();
    ~RemoteCtrlServer() override;

    // The station's fixed list; set before start.
    void setLines(const QList<Line*>* lines);
    // False, and nothing done, while a run has not ended.
    bool start(const QString& address, int port, const QString& secret);
    // Does not wait for the run to end.
    void stop();
    bool isIdle() const { return m_idle; }
    quint64 lastAcceptedTick() const;

protected:
    void run() override;

private:
    // Where the listening thread is: httplib's own stop() only reaches an accepting socket.
    enum class Listen { Ended, Bound, Accepting };

    void addRoutes();
    bool isSigned(const httplib::Request& request);
    void serveRead(httplib::Response& response) const;
    void serveLineAction(const httplib::Request& request, httplib::Response& response,
                         void (Line::*action)()) const;
    Line* lineAt(const std::string& number) const;
    void setListen(Listen state);

    std::unique_ptr<httplib::Server> m_http;
    std::atomic<const QList<Line*>*> m_lines{nullptr};
    std::atomic<bool> m_idle{true};

    std::mutex m_listenLock;
    std::condition_variable m_listenChanged;
    Listen m_listen = Listen::Ended;
    bool m_stopRequested = false;
    std::string m_address;
    int m_port = 0;

    RequestSignature m_signature;
};
