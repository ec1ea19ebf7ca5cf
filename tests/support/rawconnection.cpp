/*
 * Puts blocking calls over a non-blocking loopback TCP socket. Every wait is a poll of at most 100
 * ms, bounded by a deadline. A failed or timed-out connect leaves descriptor -1. openMany starts
 * all connects before polling any of them. Send and receive retry after a poll on EAGAIN or EINTR
 * and stop on any other error.
 */
#include "rawconnection.h"

#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {
// Waits are cut into slices so that a cancel is seen in time.
constexpr int kSliceMs = 100;
// A peer that stops reading must not hold a sender for good.
constexpr int kSendLimitMs = 10000;

// Non-blocking, its connect under way; -1 when not even that worked.
int startConnect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS)
        return fd;
    ::close(fd);
    return -1;
}

bool connectSucceeded(int fd)
{
    int error = 0;
    socklen_t size = sizeof error;
    // A non-blocking connect reports its outcome only through SO_ERROR once the socket turns
    // writable, and writable alone can also mean refused.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// The events that came within the time, or 0.
short waitFor(int fd, short events, int ms)
{
    pollfd watched{fd, events, 0};
    // A poll error and a timeout both give 0, so callers see no events either way.
    return ::poll(&watched, 1, ms) > 0 ? watched.revents : 0;
}

int sliceOf(const QDeadlineTimer& deadline)
{
    // Never negative, which poll would take as no limit: an expired deadline gives 0, and 250 ms
    // left gives 100.
    return int(qMin<qint64>(kSliceMs, qMax<qint64>(0, deadline.remainingTime())));
}
} // namespace

RawConnection::RawConnection(quint16 port, int timeoutMs) : m_fd(startConnect(port))
{
    // Writable and error-free within the time means connected; a refusal, an error or a timeout
    // closes the descriptor.
    if (isOpen() && !((waitFor(m_fd, POLLOUT, timeoutMs) & POLLOUT) && connectSucceeded(m_fd)))
        close();
}

RawConnection::RawConnection(RawConnection&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

RawConnection::~RawConnection()
{
    close();
}

std::vector<RawConnection> RawConnection::openMany(quint16 port, int count, int timeoutMs)
{
    std::vector<RawConnection> connections;
    std::vector<pollfd> pending;
    for (int i = 0; i < count; ++i) {
        connections.push_back(RawConnection(startConnect(port)));
        pending.push_back({connections.back().m_fd, POLLOUT, 0});
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (size_t left = pending.size(); left > 0 && !deadline.hasExpired();) {
        if (::poll(pending.data(), pending.size(), sliceOf(deadline)) <= 0)
            continue;
        for (size_t i = 0; i < pending.size(); ++i) {
            if (pending[i].fd < 0 || !pending[i].revents)
                continue;
            if (!connectSucceeded(pending[i].fd))
                connections[i].close();
            pending[i].fd = -1;  // poll passes over negative ones
            --left;
        }
    }
    // Whatever has not answered by the deadline is closed, so each returned connection is either
    // connected or closed.
    for (size_t i = 0; i < pending.size(); ++i) {
        if (pending[i].fd >= 0)
            connections[i].close();
    }
    return connections;
}

bool RawConnection::send(const QByteArray& bytes)
{
    const QDeadlineTimer deadline(kSendLimitMs);
    for (qsizetype sent = 0; isOpen() && sent < bytes.size();) {
        // MSG_NOSIGNAL makes a send to a peer that has gone fail with EPIPE, rather than raise
        // SIGPIPE and end the test process.
        const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        else if (deadline.hasExpired())
            return false;
        else
            waitFor(m_fd, POLLOUT, sliceOf(deadline));
    }
    return isOpen();
}

QByteArray RawConnection::receive(int count, int timeoutMs)
{
    QByteArray received;
    const QDeadlineTimer deadline(timeoutMs);
    char buffer[4096];
    while (isOpen() && received.size() < count && !deadline.hasExpired()) {
        // Never asks for more than is still missing, so the result stops at count bytes.
        const ssize_t n = ::recv(m_fd, buffer, size_t(qMin<int>(sizeof buffer, count - received.size())), 0);
        // Zero is the peer's orderly close. It and any hard error end the read with what arrived
        // so far.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (n > 0)
            received.append(buffer, int(n));
        else
            waitFor(m_fd, POLLIN, sliceOf(deadline));
    }
    return received;
}

bool RawConnection::waitClosedByPeer(int timeoutMs, const std::atomic<bool>& cancel)
{
    const QDeadlineTimer deadline(timeoutMs);
    char buffer[4096];
    while (isOpen() && !cancel.load() && !deadline.hasExpired()) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        // An orderly close and a reset both end it.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
        // Bytes that arrive are dropped and the read goes on at once. Only a would-block waits a
        // slice, which also lets cancel be seen.
        if (n < 0)
            waitFor(m_fd, POLLIN, sliceOf(deadline));
    }
    return false;
}

void RawConnection::close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

void RawConnection::abort()
{
    if (m_fd < 0)
        return;
    // A linger of zero seconds makes close send a reset instead of an orderly shutdown.
    const linger reset{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close();
}
