#pragma once
// What /proc tells about a process and the loopback ports, for the ingest benchmark.

#include <QString>
#include <QtGlobal>

namespace procstats {

// User plus system CPU seconds of a process so far ("self" or a pid); negative once it is gone.
double cpuSeconds(const QString& pid);
// Its peak resident set (VmHWM) in MiB; negative once it is gone.
double peakRssMiB(const QString& pid);
// Whether some process listens on this IPv4 TCP port.
bool isListening(quint16 port);

} // namespace procstats
