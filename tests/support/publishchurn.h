#pragma once
// Publishers that come and go: one cycle starts a real publisher for each key, waits until
// every line shows it connected, drops them all at once and waits until every line waits
// again. For leak checks over many cycles.

#include <QString>
#include <QStringList>
#include <functional>

class PublishChurn
{
public:
    // `lineState(i)` is the state text of the line that key i binds to.
    PublishChurn(quint16 port, const QStringList& keys, std::function<QString(int)> lineState);

    // False (and why in lastError()) if a line did not connect or free itself in time.
    bool cycle();
    QString lastError() const { return m_lastError; }

private:
    bool allLinesAre(const QString& state, int timeoutMs);

    quint16 m_port;
    QStringList m_keys;
    std::function<QString(int)> m_lineState;
    QString m_lastError;
};
