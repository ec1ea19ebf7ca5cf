#include "processcounts.h"

#include <QDir>
#include <QFile>

ProcessCounts ProcessCounts::now()
{
    ProcessCounts counts;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (line.startsWith("Threads:"))
                counts.threads = value.toInt();
            else if (line.startsWith("VmRSS:"))
                counts.residentMiB = value.split(' ').first().toDouble() / 1024.0; // in kB
        }
    }
    counts.openFiles = int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    return counts;
}
