/*
 * Builds the client's side of an RTMP session for hand-written test clients: the C0/C1 and C2
 * handshake packets, then AMF0 "connect" and "publish" command messages. Values are encoded by
 * amfString, amfNumber and amfProperty, all built on bigEndian. commandMessage wraps a finished
 * AMF0 body in a type-20 message on chunk stream 3, split at the 128-byte chunk size. Nothing is
 * stored between calls.
 */
#include "rtmpmessages.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <cstring>

namespace {
constexpr int kChunkSize = 128;  // until a Set Chunk Size says otherwise
constexpr char kCommandChunkStream = 3;
constexpr char kAmf0Command = 20;
constexpr char kAmfNumber = 0x00;
constexpr char kAmfString = 0x02;
constexpr char kAmfObject = 0x03;
constexpr char kAmfNull = 0x05;
// Closes an AMF0 object: an empty property name followed by the object-end marker.
const QByteArray kAmfObjectEnd("\x00\x00\x09", 3);

using RtmpMessages::amfNumber;
using RtmpMessages::amfString;
using RtmpMessages::bigEndian;

QByteArray amfProperty(const QByteArray& name, const QByteArray& value)
{
    // Object property names carry a two-byte length but no type marker, unlike amfString values.
    return bigEndian(quint64(name.size()), 2) + name + value;
}

// A full header opens the message; each further chunk of it follows a one-byte header.
QByteArray commandMessage(const QByteArray& body, quint32 messageStream)
{
    // Basic header with format 0 (top two bits clear) on chunk stream 3, so the full message
    // header follows it.
    QByteArray message(1, kCommandChunkStream);
    message += bigEndian(0, 3);  // timestamp
    message += bigEndian(quint64(body.size()), 3);
    message += kAmf0Command;
    char streamId[4];
    // The message stream ID goes out little-endian, unlike the timestamp and length above.
    qToLittleEndian(messageStream, streamId);
    message.append(streamId, sizeof streamId);
    // Example: a 300-byte body goes out as 128, 128 and 44 bytes, the second and third each behind
    // 0xC3, the format-3 header on the same chunk stream. An empty body yields the header alone.
    for (int at = 0; at < body.size(); at += kChunkSize) {
        if (at > 0)
            message += char(0xC0 | kCommandChunkStream);
        message += body.mid(at, kChunkSize);
    }
    return message;
}
} // namespace

// 1 + 8 + 1528 bytes: C0 followed by a 1536-byte C1.
QByteArray RtmpMessages::c0c1(quint32 seed)
{
    // Version, then C1: time and zero, 4 bytes each, and the random part.
    return QByteArray(1, '\x03') + QByteArray(8, '\0') + randomBytes(kHandshakePacketSize - 8, seed);
}

QByteArray RtmpMessages::c2(const QByteArray& serverHandshake)
{
    // Skips S0 and takes S1, the 1536 bytes after it; a shorter answer gives a shorter C2.
    return serverHandshake.mid(1, kHandshakePacketSize);
}

QByteArray RtmpMessages::connectCommand(const QByteArray& tcUrl)
{
    // Transaction ID 1, then a command object of three string properties.
    const QByteArray body = amfString("connect") + amfNumber(1) + kAmfObject
                            + amfProperty("app", amfString("live")) + amfProperty("type", amfString("nonprivate"))
                            + amfProperty("tcUrl", amfString(tcUrl)) + kAmfObjectEnd;
    return commandMessage(body, 0);
}

QByteArray RtmpMessages::publishCommand(const QByteArray& name)
{
    // Transaction ID 2, a null command object, the stream name and the publish type.
    const QByteArray body = amfString("publish") + amfNumber(2) + kAmfNull + amfString(name) + amfString("live");
    return commandMessage(body, 1);
}

QByteArray RtmpMessages::amfString(const QByteArray& text)
{
    return kAmfString + bigEndian(quint64(text.size()), 2) + text;
}

QByteArray RtmpMessages::amfNumber(double value)
{
    quint64 bits = 0;
    // Copies the double's bit pattern so it goes out as the eight bytes of the value; 1.0 becomes
    // 3F F0 00 00 00 00 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return kAmfNumber + bigEndian(bits, 8);
}

QByteArray RtmpMessages::bigEndian(quint64 value, int bytes)
{
    QByteArray out;
    // Example: bigEndian(300, 3) gives 00 01 2C; bits above the requested bytes are dropped, and a
    // byte count of 0 gives an empty array.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += char(value >> shift & 0xFF);
    return out;
}

QByteArray RtmpMessages::randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    // Seeded, so the same seed yields the same bytes on each run.
    QRandomGenerator random(seed);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}
