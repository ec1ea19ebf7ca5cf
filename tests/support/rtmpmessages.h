#pragma once
// An RTMP client's side of a session, byte by byte, for clients written by hand: the handshake
// packets, and AMF0 command messages cut into chunks of the size every session starts with.

#include <QByteArray>

namespace RtmpMessages {

constexpr int kHandshakePacketSize = 1536;
// S0, S1 and S2: all that a server answers to C0 and C1.
constexpr int kServerHandshakeSize = 1 + 2 * kHandshakePacketSize;

// C0 and C1, C1's random part drawn from `seed`.
QByteArray c0c1(quint32 seed);
// C2: the server's S1 sent back, taken from what the server answered.
QByteArray c2(const QByteArray& serverHandshake);
// "connect" to the application "live" at the given tcUrl.
QByteArray connectCommand(const QByteArray& tcUrl);
// "publish" of the stream name in "live" mode, on message stream 1; names of up to 65535 bytes.
QByteArray publishCommand(const QByteArray& name);
// `size` bytes drawn from `seed`: the same ones on every run.
QByteArray randomBytes(int size, quint32 seed);
// The value in its last `bytes` bytes, most significant first, as RTMP and AMF0 write numbers.
QByteArray bigEndian(quint64 value, int bytes);
// AMF0 values: a string of up to 65535 bytes, and a number.
QByteArray amfString(const QByteArray& text);
QByteArray amfNumber(double value);

} // namespace RtmpMessages
