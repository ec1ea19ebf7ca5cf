/*
 * Reads Linux /proc files to count this process's threads, resident memory and open descriptors.
 * It also counts listening loopback TCP sockets within a range of ports.
 */
#include "processcounts.h"

#include <QDir>
#include <QFile>

ProcessCounts ProcessCounts::now()
{
    ProcessCounts counts;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            // Everything after the first colon, trimmed: "VmRSS:   2048 kB" gives "2048 kB", which
            // makes 2 MiB.
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (line.startsWith("Threads:"))
                counts.threads = value.toInt();
            else if (line.startsWith("VmRSS:"))
                counts.residentMiB = value.split(' ').first().toDouble() / 1024.0; // in kB
        }
    }
    // Each entry of /proc/self/fd is one open descriptor of this process.
    counts.openFiles = int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    return counts;
}

int listeningLoopbackPorts(int first, int last)
{
    constexpr char kLoopback[] = "0100007F";
    constexpr char kListen[] = "0A";
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    int listening = 0;
    // "sl local_address rem_address st ...", addresses as hex "ADDR:PORT".
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || fields[3] != kListen)
            continue;
        const QList<QByteArray> local = fields[1].split(':');
        if (local.size() != 2 || local[0] != kLoopback)
            continue;
        // The port is hex: a local address of 0100007F:1F90 is loopback port 8080.
        const int port = local[1].toInt(nullptr, 16);
        if (port >= first && port <= last)
            ++listening;
    }
    return listening;
}
