#pragma once
// One real receiver per NDI source: an ndiwatch child process each, in this process's network
// namespace. The real runtime compresses and sends a source's pictures only while a receiver
// is connected, so a sending benchmark measures nothing without them; their CPU is their own.

#include <QProcess>
#include <QStringList>
#include <memory>
#include <vector>

class NdiWatchers
{
public:
    // Each receives its source (the name the sender gave itself) for up to `seconds`.
    NdiWatchers(const QStringList& sources, int seconds);
    // Ends those still receiving.
    ~NdiWatchers();
    NdiWatchers(const NdiWatchers&) = delete;
    NdiWatchers& operator=(const NdiWatchers&) = delete;

    // User plus system CPU seconds of all of them so far; negative once one has ended.
    double cpuSeconds() const;
    // What those that have ended said, for a run that failed.
    QString endedReports() const;

private:
    QStringList m_sources;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
