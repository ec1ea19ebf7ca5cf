#pragma once
// FLV files whose sound a publisher could send but no encoder here makes: the pictures of a
// small test stream (libx264, by the ffmpeg program), with a sound tag every 23 ms whose
// first byte is the given FLV sound header (format in its high nibble) and whose body is
// `prefix` and then bytes that mean nothing. Sent as they are by FfmpegPublisher (inputFile).

#include <QByteArray>
#include <QString>

namespace FlvSoundFixture {

// FLV sound format 15, "device-specific": no FFmpeg decodes it.
constexpr unsigned char kDeviceSpecificSound = 0xFF;
// AAC, 44.1 kHz stereo, with raw frames (packet type 1) but no AudioSpecificConfig: a decoder
// opens and never decodes a frame.
constexpr unsigned char kAacSound = 0xAF;
inline QByteArray aacRawFrame() { return QByteArray(1, '\x01'); }

// Writes the file; false (with the reason in `error`) when it could not be made.
bool write(const QString& path, double seconds, unsigned char soundHeader, const QByteArray& prefix, QString* error);

} // namespace FlvSoundFixture
