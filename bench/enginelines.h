#pragma once
// N lines through the engine as the listener runs them: each a stream manager behind a relay
// of its own, with its own NDI source and a latency probe; publishers reach line n through
// publicPorts()[n] with livestreams::lineKey(n).

#include "latencyrecorder.h"
#include "relayfixture.h"
#include "streammanager.h"
#include "testbinder.h"

#include <QString>
#include <memory>
#include <vector>

class EngineLines
{
public:
    // The sources are named "Korvel <instance>-Line <n>".
    EngineLines(int lines, int startDelayMs, const QString& instance);

    int count() const { return int(m_managers.size()); }
    NdiOutput& output(int line) { return m_binder.output(line); }
    StreamManager& manager(int line) { return *m_managers[size_t(line)]; }
    const LatencyRecorder& probe(int line) const { return *m_probes[size_t(line)]; }
    const std::vector<quint16>& publicPorts() const { return m_publicPorts; }
    QString sourceName(int line) const;

private:
    static StreamSettings settings(int startDelayMs);

    const QString m_instance;
    // Torn down in reverse: relays, then managers, before the probes and outputs they use.
    TestBinder m_binder;
    std::vector<std::unique_ptr<LatencyRecorder>> m_probes;
    std::vector<std::unique_ptr<StreamManager>> m_managers;
    std::vector<std::unique_ptr<RelayFixture>> m_relays;
    std::vector<quint16> m_publicPorts;
};
