#include "procstats.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <unistd.h>

namespace procstats {

namespace {

QByteArray readProc(const QString& path)
{
    QFile file("/proc/" + path);
    // Files under /proc report no size: read until the end rather than by size.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

double cpuSeconds(const QString& pid)
{
    const QByteArray stat = readProc(pid + "/stat");
    // The command name may hold spaces and parentheses; the fields start after its last ')'.
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double peakRssMiB(const QString& pid)
{
    for (const QByteArray& line : readProc(pid + "/status").split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

QStringList threadsNamed(const QString& name)
{
    QStringList threads;
    for (const QString& id : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString task = "self/task/" + id;
        if (QString::fromUtf8(readProc(task + "/comm")).trimmed() == name)
            threads << task;
    }
    return threads;
}

bool isListening(quint16 port)
{
    const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QList<QByteArray> lines = readProc("net/tcp").split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // sl, local address, remote address, state; 0A is LISTEN.
        if (fields.size() > 3 && fields[1].endsWith(wanted) && fields[3] == "0A")
            return true;
    }
    return false;
}

QString loadAverage()
{
    const QString text = QString::fromLatin1(readProc("loadavg"));
    return text.isEmpty() ? QString("-") : text.section(' ', 0, 2);
}

} // namespace procstats
