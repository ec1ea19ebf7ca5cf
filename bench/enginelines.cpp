/*
 * Builds the binder's outputs first. Then, per line, it creates a probe, a stream manager wired to
 * that probe, a relay in front of it and a listener on a free loopback port. Each relay's public
 * port is stored by line index.
 */
#include "enginelines.h"

#include "freeport.h"
#include "livestreams.h"

namespace {
QStringList lineKeys(int lines)
{
    QStringList keys;
    for (int line = 0; line < lines; ++line)
        keys << livestreams::lineKey(line);
    return keys;
}
} // namespace

EngineLines::EngineLines(int lines, int startDelayMs, const QString& instance)
    : m_instance(instance), m_binder(lineKeys(lines), settings(startDelayMs))
{
    m_binder.createOutputs(instance);
    for (int line = 0; line < lines; ++line) {
        m_probes.push_back(std::make_unique<LatencyRecorder>());
        m_managers.push_back(std::make_unique<StreamManager>(&m_binder));
        // The manager gets a raw pointer, while ownership stays in m_probes.
        m_managers.back()->setLatencyProbe(m_probes.back().get());
        // The relay's public port is recorded in the same line order as the managers.
        m_relays.push_back(std::make_unique<RelayFixture>(*m_managers.back()));
        m_publicPorts.push_back(m_relays.back()->publicPort());
        const quint16 port = freeLoopbackPort();
        m_managers.back()->startListening(QString("rtmp://127.0.0.1:%1").arg(port), port);
    }
}

QString EngineLines::sourceName(int line) const
{
    // Line numbers in the name are one-based.
    return QString("Korvel %1-Line %2").arg(m_instance).arg(line + 1);
}

StreamSettings EngineLines::settings(int startDelayMs)
{
    StreamSettings settings;
    settings.startDelay = startDelayMs;
    return settings;
}
