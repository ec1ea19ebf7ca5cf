#pragma once
// What /proc tells about a process, its threads and the loopback ports, for the benchmarks.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace procstats {

// User plus system CPU seconds of a process ("self" or a pid) or thread so far; negative once
// it is gone.
double cpuSeconds(const QString& pid);
// Its peak resident set (VmHWM) in MiB; negative once it is gone.
double peakRssMiB(const QString& pid);
// This process's threads of that name (Qt names a thread after its class, cut to 15
// characters), as "self/task/<id>" for cpuSeconds.
QStringList threadsNamed(const QString& name);
// Whether some process listens on this IPv4 TCP port.
bool isListening(quint16 port);
// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QString loadAverage();

} // namespace procstats
