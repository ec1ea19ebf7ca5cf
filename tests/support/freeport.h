#pragma once
// A loopback TCP port that nobody listens on at the moment of asking.

#include <QTcpServer>

inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
