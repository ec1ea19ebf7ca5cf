#pragma once
// One kind of misbehaving client against the listener's public port. It runs on a thread of
// its own: the server under test lives on the test's thread and goes on being served while
// the attack waits for it.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <thread>

class RawConnection;

class HostileAttack
{
public:
    enum class Kind {
        RandomBytes,
        TruncatedHandshakeThenSilence,
        TruncatedHandshakeThenClose,
        GarbageAfterHandshake,
        LongPublishName,      // the name starts with nameStart and fills an AMF0 string
        OneBytePerSecond,
        ThousandConnections,  // opened at once, then all dropped with a reset
    };

    static constexpr int kFloodSize = 1000;
    // A connection that stays open is given this long to be closed by the server.
    static constexpr int kPatienceMs = 30000;

    HostileAttack(Kind kind, quint16 port, const QByteArray& nameStart);
    // Drops whatever connection is still open.
    ~HostileAttack();
    HostileAttack(const HostileAttack&) = delete;
    HostileAttack& operator=(const HostileAttack&) = delete;

    // Its bytes are out (a dribble's first one), or, for the flood, its connections have come
    // and gone; or it is over before that.
    bool hasStruck() const { return m_struck.load() || m_over.load(); }
    // Every connection of the attack is gone, closed by the server or by the attack itself.
    bool isOver() const { return m_over.load(); }
    // How many connections the server closed; the attack closes the others itself.
    int closedByServer() const { return m_closedByServer.load(); }
    int connectionsMade() const { return m_connectionsMade.load(); }
    // What went wrong on the client's side, empty when nothing did.
    QString problem() const;

private:
    void run(quint16 port);
    void attackOnce(quint16 port);
    void sendRandomBytes(RawConnection& connection);
    void sendTruncatedHandshake(RawConnection& connection);
    void sendGarbageAfterHandshake(RawConnection& connection);
    void sendLongPublishName(RawConnection& connection, quint16 port);
    void dribble(RawConnection& connection);
    void flood(quint16 port);
    bool handshake(RawConnection& connection);
    void waitForServerToClose(RawConnection& connection);
    void fail(const QString& problem);

    const Kind m_kind;
    const QByteArray m_nameStart;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_struck{false};
    std::atomic<bool> m_over{false};
    std::atomic<int> m_closedByServer{0};
    std::atomic<int> m_connectionsMade{0};
    mutable std::mutex m_problemLock;
    QString m_problem;
    std::thread m_thread;
};

Q_DECLARE_METATYPE(HostileAttack::Kind)
