#pragma once
// A plain TCP connection to a loopback port for clients that misbehave on purpose. It blocks
// the thread that uses it, never for longer than asked, and keeps nothing back: what is sent
// is on the wire, what arrives is read straight off the socket.

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <vector>

class RawConnection
{
public:
    // Connected, or closed when the port did not answer within the time.
    RawConnection(quint16 port, int timeoutMs);
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&&) = delete;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Opens `count` connections at once: none waits for another to be accepted. The ones the
    // port did not take within the time come back closed.
    static std::vector<RawConnection> openMany(quint16 port, int count, int timeoutMs);

    bool isOpen() const { return m_fd >= 0; }
    // False when the peer has gone.
    bool send(const QByteArray& bytes);
    // Exactly `count` bytes; fewer when the peer closed or the time ran out.
    QByteArray receive(int count, int timeoutMs);
    // Reads and drops what arrives until the peer closes the connection, the time runs out or
    // `cancel` is set; true when the peer closed it.
    bool waitClosedByPeer(int timeoutMs, const std::atomic<bool>& cancel);
    // An orderly close.
    void close();
    // Dropped with a reset, as a process that dies drops its connections.
    void abort();

private:
    explicit RawConnection(int fd) : m_fd(fd) {}

    int m_fd = -1;
};
