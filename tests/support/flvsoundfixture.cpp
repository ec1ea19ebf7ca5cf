/*
 * Builds an FLV file in three steps. ffmpeg encodes a few seconds of test pictures to FLV on its
 * standard output; that stream is split into tags; and one made-up sound tag is added every 23 ms
 * from 0 up to the last picture's stamp. The tags are merged by time and written after the picture
 * stream's header, whose flags are patched to announce audio. Each sound body is the caller's
 * header byte, the prefix, then 200 bytes from a generator with a fixed seed, so the sound bytes
 * are the same on every run.
 */
#include "flvsoundfixture.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <random>
#include <vector>

namespace FlvSoundFixture {
namespace {
constexpr int kHeaderBytes = 9;
constexpr int kTagHeaderBytes = 11;
constexpr int kAudioTag = 8;
constexpr int kSoundIntervalMs = 23;
constexpr int kSoundBodyBytes = 200;
constexpr char kAudioPresent = 0x04;

struct Tag
{
    int64_t time;
    int order;  // pictures before sound at the same time
    QByteArray bytes;  // with its trailing previous-tag size
};

uint32_t readBigEndian(const QByteArray& data, int at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | uint8_t(data[at + i]);
    return value;
}

void appendBigEndian(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Stream id is always zero, and the tag ends with its own previous-tag size, 11 plus the body
// size.
QByteArray tag(int type, int64_t timeMs, const QByteArray& body)
{
    QByteArray out;
    out.append(char(type));
    appendBigEndian(out, uint32_t(body.size()), 3);
    // For example, 0x01234567 ms is written as 23 45 67 followed by 01.
    appendBigEndian(out, uint32_t(timeMs & 0xFFFFFF), 3);
    out.append(char((timeMs >> 24) & 0xFF));
    appendBigEndian(out, 0, 3);
    out.append(body);
    appendBigEndian(out, uint32_t(kTagHeaderBytes + body.size()), 4);
    return out;
}

QByteArray pictures(double seconds, QString* error)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc2=size=320x180:rate=25", "-t", QString::number(seconds), "-c:v", "libx264",
                            "-preset", "ultrafast", "-tune", "zerolatency", "-g", "25", "-pix_fmt", "yuv420p", "-f",
                            "flv", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        *error = "ffmpeg made no pictures: " + QString::fromUtf8(ffmpeg.readAllStandardError());
        return {};
    }
    return ffmpeg.readAllStandardOutput();
}
}

bool write(const QString& path, double seconds, unsigned char soundHeader, const QByteArray& prefix, QString* error)
{
    QString ignored;
    // A null `error` is pointed at a local string, so later steps can write it unchecked.
    if (!error)
        error = &ignored;
    const QByteArray video = pictures(seconds, error);
    // When ffmpeg failed, `pictures` already set the reason; the generic message is only for
    // output that is not FLV.
    if (video.size() < kHeaderBytes + 4 || !video.startsWith("FLV")) {
        if (error->isEmpty())
            *error = "not an FLV stream";
        return false;
    }
    std::vector<Tag> tags;
    int64_t lastTime = 0;
    // `length` includes the trailing previous-tag size, so each copied picture tag stays complete.
    for (int at = kHeaderBytes + 4; at + kTagHeaderBytes <= video.size();) {
        const int size = int(readBigEndian(video, at + 1, 3));
        const int64_t time = int64_t(readBigEndian(video, at + 4, 3)) | (int64_t(uint8_t(video[at + 7])) << 24);
        const int length = kTagHeaderBytes + size + 4;
        if (at + length > video.size())
            break;
        tags.push_back({time, 0, video.mid(at, length)});
        lastTime = std::max(lastTime, time);
        at += length;
    }
    std::mt19937 random(15);
    // For example, a last picture at 1960 ms gives sound tags at 0, 23, …, 1955: 86 of them.
    for (int64_t time = 0; time <= lastTime; time += kSoundIntervalMs) {
        QByteArray body;
        body.append(char(soundHeader));
        body.append(prefix);
        for (int i = 0; i < kSoundBodyBytes; ++i)
            body.append(char(random() & 0xFF));
        tags.push_back({time, 1, tag(kAudioTag, time, body)});
    }
    // stable_sort keeps picture tags with equal stamps in their file order.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const Tag& a, const Tag& b) { return a.time != b.time ? a.time < b.time : a.order < b.order; });

    QByteArray out = video.left(kHeaderBytes);
    // Byte 4 is the flags byte; ORing in 0x04 adds the audio bit and keeps the video bit.
    out[4] = char(out[4] | kAudioPresent);
    // Only the 9 header bytes were copied, so the first previous-tag size, zero, is written anew.
    appendBigEndian(out, 0, 4);
    for (const Tag& t : tags)
        out.append(t.bytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace FlvSoundFixture
