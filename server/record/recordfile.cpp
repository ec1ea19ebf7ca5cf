#include "recordfile.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Far beyond what one second of reconnects gives; ends the search in a folder gone wrong.
constexpr int kMaxSuffix = 1000;

QString withSuffix(const QString& path, int suffix)
{
    const QFileInfo info(path);
    const QString extension = info.suffix();
    const QString stem = extension.isEmpty() ? path : path.left(path.size() - extension.size() - 1);
    return QString("%1_%2").arg(stem).arg(suffix) + (extension.isEmpty() ? QString() : "." + extension);
}
}

QString claimRecordFile(const QString& path)
{
    for (int suffix = 1; suffix <= kMaxSuffix; ++suffix) {
        const QString candidate = suffix == 1 ? path : withSuffix(path, suffix);
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        // Anything but a taken name (a missing or read-only folder) fails every suffix alike.
        if (!QFileInfo::exists(candidate))
            return QString();
    }
    return QString();
}
