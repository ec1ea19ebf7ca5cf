/*
 * Encodes each part to partN.ts in the folder and appends its bytes to joined.ts in turn. Any part
 * that fails to encode or to reopen abandons the join.
 */
#include "joinedstream.h"

#include <QFile>

QString joinedStream(const QList<PublishOptions>& parts, const QString& folder)
{
    const QString joined = folder + "/joined.ts";
    QFile out(joined);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    double start = 0.0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString path = QString("%1/part%2.ts").arg(folder).arg(i);
        QFile in(path);
        if (!FfmpegPublisher::encodeToFile(parts[i], path, start) || !in.open(QIODevice::ReadOnly))
            return {};
        out.write(in.readAll());
        // The next part's times start where this one ends: parts of 2 and 3 seconds start at 0 and
        // 2.
        start += parts[i].seconds;
    }
    return joined;
}
