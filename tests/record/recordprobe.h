#pragma once
// Reads a recording as a player would: through the ffprobe and ffmpeg programs, and the
// numbers the FLV muxer writes into the file's head when it finishes the file.

#include <QList>
#include <QString>
#include <QStringList>

struct ProbedStream
{
    QString type;   // "video", "audio", ...
    QString codec;
    int packets = 0;
};

struct ProbedFile
{
    bool readable = false;
    QList<ProbedStream> streams;
    double duration = 0;  // seconds

    QStringList types() const;
    int packets() const;
};

namespace RecordProbe {
ProbedFile probe(const QString& path);
// Where each packet starts in the file, in file order.
QList<qint64> packetPositions(const QString& path);
// A number of the file's onMetaData ("duration", "filesize", "width", ...); NaN when absent.
double metaNumber(const QString& path, const QString& key);
// The whole file decodes, and the decoders report no error.
bool decodesCleanly(const QString& path);
// A file the muxer finished: its trailer wrote the final size into the head.
bool isFinished(const QString& path);
}
