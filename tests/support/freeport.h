#pragma once
// A loopback TCP port that nobody listens on at the moment of asking.

#include <QTcpServer>

inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// An instance number whose block of private ports is free right now, so that a test's stream
// managers do not collide with anything else on this machine. Starts above the first
// instances, which a running program would take.
inline int freeInstanceIndex(int portsNeeded = 20)
{
    constexpr int kBase = 60100;
    constexpr int kPerInstance = 100;
    for (int instance = 5; kBase + kPerInstance * instance + kPerInstance <= 65535; ++instance) {
        bool free = true;
        for (int k = 1; k <= portsNeeded && free; ++k) {
            QTcpServer probe;
            free = probe.listen(QHostAddress::LocalHost, quint16(kBase + kPerInstance * instance + k));
        }
        if (free)
            return instance;
    }
    return -1;
}
