#pragma once
// One line as the listener runs it, with its NDI source "Korvel T-Line 1": a stream manager
// listening behind a relay on a public loopback port, what it hands on followed by a probe
// when one is given.

#include "relayfixture.h"
#include "streammanager.h"
#include "testbinder.h"

class LatencyProbe;

class ProbedLine
{
public:
    explicit ProbedLine(const QString& key, const StreamSettings& settings = {}, LatencyProbe* probe = nullptr);
    ~ProbedLine();

    StreamManager& manager() { return m_manager; }
    NdiOutput& output() { return m_binder.output(0); }
    const RelayFixture& relay() const { return m_relay; }
    quint16 publicPort() const { return m_relay.publicPort(); }

private:
    TestBinder m_binder;
    StreamManager m_manager;
    RelayFixture m_relay;
};
