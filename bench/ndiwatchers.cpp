/*
 * Starts one ndiwatch child per NDI source, taken from this executable's folder and given the
 * benchmark's runtime directory in its environment, and owns those processes until destruction.
 * Destruction terminates them all and kills any that outlast kEndMs. While they run, cpuSeconds
 * sums their CPU, and endedReports gathers the merged output of those that have stopped.
 */
#include "ndiwatchers.h"

#include "procstats.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace {
// How long a receiver looks for its source; the sources are there before it starts.
constexpr int kFindMs = 20000;
// Grace after terminate() before a receiver is killed.
constexpr int kEndMs = 5000;
} // namespace

NdiWatchers::NdiWatchers(const QStringList& sources, int seconds) : m_sources(sources)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Receivers load the runtime from the same directory that useRealRuntime searches.
    environment.insert("NDI_RUNTIME_DIR_V6", NDI_RUNTIME_LIB_DIR);
    for (const QString& source : sources) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        // No mDNS in a loopback-only namespace: the finder asks loopback directly.
        process->start(QCoreApplication::applicationDirPath() + "/ndiwatch",
                       {"--extra-ips", "127.0.0.1", "--wait", QString::number(kFindMs), "--seconds",
                        QString::number(seconds), source});
        process->waitForStarted();
        m_processes.push_back(std::move(process));
    }
}

// Every receiver is asked to end before any is waited on, so their shutdowns overlap instead of
// queueing.
NdiWatchers::~NdiWatchers()
{
    for (auto& process : m_processes)
        process->terminate();
    for (auto& process : m_processes) {
        if (!process->waitForFinished(kEndMs)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

double NdiWatchers::cpuSeconds() const
{
    double total = 0;
    for (const auto& process : m_processes) {
        // A receiver that is no longer running, or whose reading is negative, turns the whole sum
        // into -1 rather than a partial total.
        const double cpu = process->state() == QProcess::Running ? procstats::cpuSeconds(QString::number(process->processId())) : -1;
        if (cpu < 0)
            return -1;
        total += cpu;
    }
    return total;
}

QString NdiWatchers::endedReports() const
{
    QString reports;
    for (size_t i = 0; i < m_processes.size(); ++i) {
        QProcess& process = *m_processes[i];
        // Receivers still running are skipped; only stopped ones have an exit code and final
        // output to report.
        if (process.state() != QProcess::NotRunning)
            continue;
        reports += QString("receiver of \"%1\" ended (exit code %2): %3\n")
                       .arg(m_sources[int(i)])
                       .arg(process.exitCode())
                       .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
    }
    return reports;
}
