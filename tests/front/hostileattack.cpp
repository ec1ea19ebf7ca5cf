/*
 * Runs one kind of misbehaving RTMP client against a port on a thread of its own, which starts in
 * the constructor and is joined in the destructor. It records what happened: how many connections
 * were made, whether the attack got under way, how many connections the server closed, and the
 * first problem seen. run calls flood for ThousandConnections and attackOnce for every other kind.
 * Each attack sends through a RawConnection and sets m_struck once it has sent, and most then wait
 * up to kPatienceMs for the server to close. m_cancel, set by the destructor, cuts those waits and
 * the dribble loop short.
 */
#include "hostileattack.h"

#include "rawconnection.h"
#include "rtmpmessages.h"
#include "unsharedtext.h"

namespace {
constexpr int kConnectMs = 5000;
constexpr int kAnswerMs = 10000;
// Opening a whole flood of connections is given longer than opening a single one.
constexpr int kFloodConnectMs = 20000;
// Eight bytes, one a second, keep the slow client sending for about eight seconds before it falls
// silent.
constexpr int kDribbleIntervalMs = 1000;
constexpr int kDribbledBytes = 8;
constexpr int kRandomBytes = 64 * 1024;
constexpr int kGarbageBytes = 16 * 1024;
// The largest length a 16-bit AMF string length field can hold.
constexpr int kLongestAmfString = 0xFFFF;
} // namespace

// The thread starts the attack at once; the constructor does not wait for it to finish.
HostileAttack::HostileAttack(Kind kind, quint16 port, const QByteArray& nameStart)
    : m_kind(kind), m_nameStart(nameStart), m_thread([this, port] { run(port); })
{
}

// m_cancel is set before the join so that a pending wait or the dribble loop ends early rather
// than running out its full time.
HostileAttack::~HostileAttack()
{
    m_cancel = true;
    m_thread.join();
}

// Read under the same lock that fail writes under, because the attack thread may be setting the
// problem at that moment.
QString HostileAttack::problem() const
{
    std::lock_guard<std::mutex> lock(m_problemLock);
    return unshared(m_problem);
}

// Only the first problem is kept; later ones are often just the result of the first.
void HostileAttack::fail(const QString& problem)
{
    std::lock_guard<std::mutex> lock(m_problemLock);
    if (m_problem.isEmpty())
        m_problem = problem;
}

void HostileAttack::run(quint16 port)
{
    if (m_kind == Kind::ThousandConnections)
        flood(port);
    else
        attackOnce(port);
    // m_over is set whichever way the attack ended, including the early returns when a connection
    // fails.
    m_over = true;
}

void HostileAttack::attackOnce(quint16 port)
{
    RawConnection connection(port, kConnectMs);
    if (!connection.isOpen()) {
        fail("the public port took no connection");
        return;
    }
    // Only a connection that actually opened is counted.
    ++m_connectionsMade;
    switch (m_kind) {
    case Kind::RandomBytes:
        sendRandomBytes(connection);
        break;
    case Kind::TruncatedHandshakeThenSilence:
        sendTruncatedHandshake(connection);
        waitForServerToClose(connection);
        break;
    case Kind::TruncatedHandshakeThenClose:
        sendTruncatedHandshake(connection);
        connection.close();
        break;
    case Kind::GarbageAfterHandshake:
        sendGarbageAfterHandshake(connection);
        break;
    case Kind::LongPublishName:
        sendLongPublishName(connection, port);
        break;
    case Kind::OneBytePerSecond:
        dribble(connection);
        break;
    case Kind::ThousandConnections:  // many connections, not one: see flood()
        break;
    }
}

// A peer that closes at the first wrong byte makes the rest of the sending fail: that is an
// answer, not a problem.
void HostileAttack::sendRandomBytes(RawConnection& connection)
{
    connection.send(RtmpMessages::randomBytes(kRandomBytes, 1));
    m_struck = true;
    waitForServerToClose(connection);
}

// C0 and half of C1.
void HostileAttack::sendTruncatedHandshake(RawConnection& connection)
{
    // C0 is a single byte, so this sends C0 and half of C1; with a 1536-byte C1 that is 1 + 768 =
    // 769 bytes.
    if (!connection.send(RtmpMessages::c0c1(2).left(1 + RtmpMessages::kHandshakePacketSize / 2)))
        fail("the truncated handshake did not go out");
    m_struck = true;
}

void HostileAttack::sendGarbageAfterHandshake(RawConnection& connection)
{
    // The garbage goes out only after a complete handshake, so the server sees it as chunk data
    // rather than as handshake bytes.
    if (handshake(connection))
        connection.send(RtmpMessages::randomBytes(kGarbageBytes, 3));
    m_struck = true;
    waitForServerToClose(connection);
}

void HostileAttack::sendLongPublishName(RawConnection& connection, quint16 port)
{
    QByteArray name = m_nameStart;
    // The name is padded with 'x' up to the longest length an AMF string can declare.
    name += QByteArray(kLongestAmfString - name.size(), 'x');
    const QByteArray tcUrl = "rtmp://127.0.0.1:" + QByteArray::number(port) + "/live";
    // A failed handshake has already recorded its own problem, so only a failed send is reported
    // here.
    if (handshake(connection)
        && !connection.send(RtmpMessages::connectCommand(tcUrl) + RtmpMessages::publishCommand(name)))
        fail("connect and publish did not go out");
    m_struck = true;
    waitForServerToClose(connection);
}

// The handshake's first bytes one a second, then nothing more.
void HostileAttack::dribble(RawConnection& connection)
{
    const QByteArray bytes = RtmpMessages::c0c1(4);
    for (int i = 0; i < kDribbledBytes && !m_cancel; ++i) {
        const bool sent = connection.send(bytes.mid(i, 1));
        m_struck = true;
        // Once the server closes, or a byte can no longer be sent, the close is counted and no
        // more bytes are sent.
        if (!sent || connection.waitClosedByPeer(kDribbleIntervalMs, m_cancel)) {
            ++m_closedByServer;
            return;
        }
    }
    waitForServerToClose(connection);
}

void HostileAttack::flood(quint16 port)
{
    // Connections that failed to open are left out of the count but are still aborted below.
    std::vector<RawConnection> connections = RawConnection::openMany(port, kFloodSize, kFloodConnectMs);
    for (RawConnection& connection : connections) {
        if (connection.isOpen())
            ++m_connectionsMade;
    }
    for (RawConnection& connection : connections)
        connection.abort();
    m_struck = true;
}

bool HostileAttack::handshake(RawConnection& connection)
{
    if (!connection.send(RtmpMessages::c0c1(5))) {
        fail("C0 and C1 did not go out");
        return false;
    }
    // The server must send back its full handshake answer, and its first byte must be 3, the RTMP
    // version.
    const QByteArray answer = connection.receive(RtmpMessages::kServerHandshakeSize, kAnswerMs);
    if (answer.size() < RtmpMessages::kServerHandshakeSize || answer[0] != '\x03') {
        fail(QString("the server answered the handshake with %1 bytes").arg(answer.size()));
        return false;
    }
    // C2 is built from the server's answer, as the RTMP handshake requires.
    if (!connection.send(RtmpMessages::c2(answer))) {
        fail("C2 did not go out");
        return false;
    }
    return true;
}

void HostileAttack::waitForServerToClose(RawConnection& connection)
{
    // A connection still open after kPatienceMs counts as a problem, unless the wait ended because
    // the attack was cancelled.
    if (connection.waitClosedByPeer(kPatienceMs, m_cancel))
        ++m_closedByServer;
    else if (!m_cancel)
        fail(QString("the server kept the connection for %1 ms").arg(kPatienceMs));
}
