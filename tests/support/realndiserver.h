#pragma once
// A server whose lines' sources are on the real NDI runtime, listening on a free loopback port:
// what the tests of a real receiver publish to.

#include "fetchedndiruntime.h"
#include "freeport.h"
#include "testlines.h"

class RealNdiServer
{
public:
    RealNdiServer(const QString& letter, const QStringList& keys)
    {
        // Before any output exists: the lines' sources are made on the real runtime.
        ndi::use(fetchedNdiRuntime());
        const int instance = freeInstanceIndex();
        if (instance < 0)
            qFatal("no instance has its ports free");
        m_port = freeLoopbackPort();
        m_lines = std::make_unique<TestLines>(keys);
        m_server = startedServer(instance, letter, *m_lines, m_port);
    }

    Server& server() { return *m_server; }
    quint16 port() const { return m_port; }

private:
    quint16 m_port = 0;
    std::unique_ptr<TestLines> m_lines;
    std::unique_ptr<Server> m_server; // goes before its lines
};
