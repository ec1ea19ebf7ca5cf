/*
 * Inspects a finished recording from outside the recorder. ffprobe lists streams, packet counts,
 * duration and packet positions, ffmpeg decodes the whole file to a null output, and onMetaData
 * numbers are read straight from the file's first bytes. Every external program runs through
 * run(), which blocks up to kProgramMs and returns standard output, and optionally the exit code
 * and standard error. isFinished joins the two routes by comparing the head's filesize number with
 * the size on disk.
 */
#include "recordprobe.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <cstring>
#include <limits>

namespace {
// How long run() waits for one ffprobe or ffmpeg run, which may have to count every packet of the
// file.
constexpr int kProgramMs = 60000;
// onMetaData comes first in the file, right after the FLV header.
constexpr qint64 kHeadBytes = 4096;
constexpr char kAmfNumber = 0x00;

QByteArray run(const QString& program, const QStringList& args, int* exitCode = nullptr, QByteArray* errors = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(kProgramMs);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}
}

QStringList ProbedFile::types() const
{
    QStringList list;
    for (const ProbedStream& s : streams)
        list << s.type;
    return list;
}

int ProbedFile::packets() const
{
    int n = 0;
    for (const ProbedStream& s : streams)
        n += s.packets;
    return n;
}

ProbedFile RecordProbe::probe(const QString& path)
{
    int exitCode = -1;
    const QByteArray json = run("ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                                            "stream=codec_type,codec_name,nb_read_packets:format=duration",
                                            "-of", "json", path},
                                &exitCode);
    ProbedFile file;
    file.readable = exitCode == 0;
    // Output that does not parse gives an empty object, which leaves the stream list empty and the
    // duration 0.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject s = value.toObject();
        // ffprobe writes nb_read_packets and duration as JSON strings, hence toString() before
        // converting; a missing field becomes 0.
        file.streams << ProbedStream{s.value("codec_type").toString(), s.value("codec_name").toString(),
                                     s.value("nb_read_packets").toString().toInt()};
    }
    file.duration = root.value("format").toObject().value("duration").toString().toDouble();
    return file;
}

QList<qint64> RecordProbe::packetPositions(const QString& path)
{
    QList<qint64> positions;
    const QByteArray csv = run("ffprobe", {"-v", "error", "-show_entries", "packet=pos", "-of", "csv=p=0", path});
    // csv=p=0 prints one bare position per line; the trailing newline leaves an empty last piece,
    // which is skipped.
    for (const QByteArray& line : csv.split('\n')) {
        if (!line.trimmed().isEmpty())
            positions << line.trimmed().toLongLong();
    }
    return positions;
}

double RecordProbe::metaNumber(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::numeric_limits<double>::quiet_NaN();
    const QByteArray head = file.read(kHeadBytes);
    // An AMF object member: 16-bit name length, the name, then a number marker and 8 bytes.
    QByteArray member(2, '\0');
    // For "filesize" (8 characters) the pattern is 0x00 0x08, the name and the marker, 11 bytes;
    // the value then starts at at + 11, so at + 19 must fit in head.
    qToBigEndian<quint16>(quint16(key.size()), member.data());
    member += key.toLatin1();
    member += kAmfNumber;
    const int at = head.indexOf(member);
    if (at < 0 || at + member.size() + 8 > head.size())
        return std::numeric_limits<double>::quiet_NaN();
    const quint64 bits = qFromBigEndian<quint64>(head.constData() + at + member.size());
    double value = 0;
    // AMF numbers are big-endian IEEE doubles, so the swapped bits are copied into the double, not
    // converted.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool RecordProbe::decodesCleanly(const QString& path)
{
    int exitCode = -1;
    QByteArray errors;
    run("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, &exitCode, &errors);
    // A zero exit is not enough: any decode error logged at error level fails the check too.
    return exitCode == 0 && errors.trimmed().isEmpty();
}

bool RecordProbe::isFinished(const QString& path)
{
    // An absent filesize gives NaN, which equals nothing, so such a file never counts as finished.
    return metaNumber(path, "filesize") == double(QFileInfo(path).size());
}
