#pragma once
// Loopback ports for a test's listeners, taken above the system's range of ephemeral ports: a
// port in that range may be lent to any outgoing connection (a publisher's, a relay's), and one
// that closed first keeps it in TIME_WAIT for a minute, so a listener there could not bind.

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <algorithm>

namespace freeport {
constexpr int kTopPort = 65535;
// Single ports come from above this, blocks of ports for a server's stream managers below it.
constexpr int kSinglePortsFrom = 64000;

// The first port no outgoing connection is lent.
inline int firstAboveEphemeral()
{
    QFile range("/proc/sys/net/ipv4/ip_local_port_range");
    int top = 60999; // Linux's default
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        if (bounds.size() == 2)
            top = bounds[1].toInt();
    }
    // A range that reaches the top leaves nothing above it: any free port will do then.
    return top < kTopPort - 256 ? top + 1 : 1024;
}

inline bool isFree(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}
} // namespace freeport

// A loopback TCP port that nobody listens on at the moment of asking, and not one asked for
// before in this process. The search starts at a random place, so that tests running side by
// side seldom pick the same one.
inline quint16 freeLoopbackPort()
{
    const int first = std::max(freeport::firstAboveEphemeral(), freeport::kSinglePortsFrom);
    const int count = freeport::kTopPort - first + 1;
    static int next = int(QRandomGenerator::global()->bounded(count));
    for (int i = 0; i < count; ++i) {
        const int offset = (next + i) % count;
        if (freeport::isFree(first + offset)) {
            next = offset + 1;
            return quint16(first + offset);
        }
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// An instance number whose block of private ports is free right now and lies above the ephemeral
// range, so that a test's stream managers collide with nothing else on this machine. Starts above
// the first instances, which a running program would take.
inline int freeInstanceIndex(int portsNeeded = 20)
{
    constexpr int kBase = 60100;
    constexpr int kPerInstance = 100;
    constexpr int kFirstForTests = 5;
    const int aboveEphemeral = (freeport::firstAboveEphemeral() - kBase + kPerInstance - 1) / kPerInstance;
    for (int instance = std::max(kFirstForTests, aboveEphemeral);
         kBase + kPerInstance * instance + kPerInstance <= freeport::kTopPort; ++instance) {
        bool free = true;
        for (int k = 1; k <= portsNeeded && free; ++k)
            free = freeport::isFree(kBase + kPerInstance * instance + k);
        if (free)
            return instance;
    }
    return -1;
}
