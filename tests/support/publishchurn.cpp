/*
 * Runs publish cycles against one port. The caller's callback gives each line's state text, which
 * is polled until every line reaches the wanted state or one shared deadline passes.
 */
#include "publishchurn.h"

#include "ffmpegpublisher.h"

#include <QDeadlineTimer>
#include <QTest>
#include <memory>
#include <vector>

namespace {
constexpr int kStateTimeoutMs = 20000;
}

PublishChurn::PublishChurn(quint16 port, const QStringList& keys, std::function<QString(int)> lineState)
    : m_port(port), m_keys(keys), m_lineState(std::move(lineState))
{
}

bool PublishChurn::cycle()
{
    std::vector<std::unique_ptr<FfmpegPublisher>> publishers;
    for (const QString& key : m_keys) {
        // Dropped long before the stream ends.
        publishers.push_back(std::make_unique<FfmpegPublisher>(smallStream(key, 30)));
        publishers.back()->start(m_port);
    }
    if (!allLinesAre("CONNECTED", kStateTimeoutMs))
        return false;
    // Gone without a goodbye, as a publisher whose network fails.
    publishers.clear();
    return allLinesAre("WAIT", kStateTimeoutMs);
}

bool PublishChurn::allLinesAre(const QString& state, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (int i = 0; i < m_keys.size(); ++i) {
        // Lines are checked in turn under one deadline, so later lines get only what the earlier
        // ones left of the 20 s.
        while (m_lineState(i) != state) {
            if (deadline.hasExpired()) {
                m_lastError = QString("line %1 is %2, not %3").arg(i + 1).arg(m_lineState(i), state);
                return false;
            }
            // qWait processes events while it waits, so the server under test can change the
            // states.
            QTest::qWait(20);
        }
    }
    return true;
}
