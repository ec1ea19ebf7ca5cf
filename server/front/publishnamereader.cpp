/*
 * Follows the client-to-server RTMP stream across feed calls. It skips the C0 to C2 handshake,
 * rebuilds each chunk header in m_header, and tracks each chunk stream's message length, type and
 * bytes left. Only control and command messages have their first bytes kept. Each helper returns
 * how many bytes it took, and feed picks the next one by m_handshakeLeft and m_chunk. A finished
 * message goes to endMessage, which applies chunk size changes and aborts and looks for publish.
 */
#include "publishnamereader.h"

#include <cstring>
#include <utility>

namespace {

enum MessageType : quint8 { SetChunkSize = 1, Abort = 2, Amf3Command = 17, Amf0Command = 20 };
enum Amf0Marker : uchar { Number = 0x00, String = 0x02, Null = 0x05, LongString = 0x0C };

// Message header bytes for chunk formats 0 to 3; the format is the top two bits of the first byte.
constexpr int MessageHeaderLength[4] = {11, 7, 3, 0};
constexpr quint32 TimestampEscape = 0xFFFFFF;

// Reads count bytes, most significant first; count is at most 4 here. Example: bytes 01 02 give
// 258.
quint32 bigEndian(const uchar* bytes, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

int basicHeaderLength(uchar first)
{
    switch (first & 0x3F) {
    case 0: return 2;
    case 1: return 3;
    default: return 1;
    }
}

// Example: a first byte whose low bits are 1, followed by 0x05 and 0x01, gives 64 + 5 + 256 = 325.
quint32 chunkStreamId(const uchar* header)
{
    switch (header[0] & 0x3F) {
    case 0: return 64 + header[1];
    case 1: return 64 + header[1] + 256 * header[2];
    default: return header[0] & 0x3F;
    }
}

// Only these are read; media and everything else only pass by.
bool isKept(quint8 type)
{
    return type == SetChunkSize || type == Abort || type == Amf3Command || type == Amf0Command;
}

// Takes AMF0 values off the front of a command message; every call fails past its end.
class Amf0Cursor
{
public:
    explicit Amf0Cursor(const QByteArray& bytes)
        : m_at(reinterpret_cast<const uchar*>(bytes.constData())), m_left(bytes.size())
    {}

    bool marker(uchar expected)
    {
        if (m_left < 1 || *m_at != expected)
            return false;
        return skip(1);
    }

    bool skip(qsizetype count)
    {
        if (m_left < count)
            return false;
        m_at += count;
        m_left -= count;
        return true;
    }

    // The declared length of a string or long string.
    bool stringLength(quint32* length)
    {
        // The 2-byte string form is tried first. A failed marker moves nothing, so the long-string
        // form is then tested at the same spot.
        if (marker(String))
            return integer(2, length);
        return marker(LongString) && integer(4, length);
    }

    bool bytes(quint32 count, QByteArray* out)
    {
        if (m_left < qsizetype(count))
            return false;
        *out = QByteArray(reinterpret_cast<const char*>(m_at), int(count));
        return skip(count);
    }

private:
    bool integer(int count, quint32* value)
    {
        if (m_left < count)
            return false;
        *value = bigEndian(m_at, count);
        return skip(count);
    }

    const uchar* m_at;
    qsizetype m_left;
};

} // namespace

// Clips the input so m_consumed never passes ScanLimit. Example: with 262000 bytes consumed and
// 2000 more fed, only 144 are read, and then the state turns GaveUp.
void PublishNameReader::feed(const char* data, qsizetype size)
{
    if (m_state != State::Reading || size <= 0)
        return;
    size = qsizetype(qMin<quint64>(quint64(size), ScanLimit - m_consumed));
    m_consumed += quint64(size);
    qsizetype at = 0;
    while (at < size && m_state == State::Reading) {
        if (m_handshakeLeft > 0)
            at += skipHandshake(size - at);
        else if (m_chunk)
            at += readPayload(data + at, size - at);
        else
            at += readHeader(data + at, size - at);
    }
    if (m_state == State::Reading && m_consumed == ScanLimit)
        m_state = State::GaveUp;
}

qsizetype PublishNameReader::skipHandshake(qsizetype size)
{
    const qsizetype skipped = qMin(size, m_handshakeLeft);
    m_handshakeLeft -= skipped;
    return skipped;
}

// Copies only as many bytes as the header is so far known to need, then asks again. A partial
// header stays in m_header for the next feed.
qsizetype PublishNameReader::readHeader(const char* data, qsizetype size)
{
    qsizetype taken = 0;
    // Each byte taken can tell that more header follows.
    for (int need = headerLength(); m_headerSize < need; need = headerLength()) {
        if (taken == size)
            return taken;
        const int count = int(qMin<qsizetype>(need - m_headerSize, size - taken));
        std::memcpy(m_header + m_headerSize, data + taken, size_t(count));
        m_headerSize += count;
        taken += count;
    }
    startChunk();
    return taken;
}

// The length grows in steps: 1 byte, then the basic header, then the message header, then 4 more
// for an extended timestamp. Example: first byte 0x03 is fmt 0 with a 1-byte basic header, so 12
// bytes, or 16 with the escape.
int PublishNameReader::headerLength() const
{
    if (m_headerSize == 0)
        return 1;
    const int basic = basicHeaderLength(m_header[0]);
    if (m_headerSize < basic)
        return basic;
    const int fmt = m_header[0] >> 6;
    const int withMessageHeader = basic + MessageHeaderLength[fmt];
    if (m_headerSize < withMessageHeader)
        return withMessageHeader;
    bool extended = false;
    if (fmt < 3) {
        extended = bigEndian(m_header + basic, 3) == TimestampEscape;
    } else {
        const auto stream = m_streams.find(chunkStreamId(m_header));
        extended = stream != m_streams.end() && stream->second.extendedTimestamp;
    }
    return withMessageHeader + (extended ? 4 : 0);
}

void PublishNameReader::startChunk()
{
    const int fmt = m_header[0] >> 6;
    const uchar* fields = m_header + basicHeaderLength(m_header[0]);
    ChunkStream& stream = m_streams[chunkStreamId(m_header)];
    if (fmt < 3)
        stream.extendedTimestamp = bigEndian(fields, 3) == TimestampEscape;
    if (fmt < 2) {
        stream.length = bigEndian(fields + 3, 3);
        stream.type = fields[6];
    }
    // fmt 0 to 2 always begin a message; fmt 3 begins one when none is in progress.
    if (fmt < 3 || stream.left == 0) {
        stream.left = stream.length;
        stream.kept.clear();
    }
    m_chunk = &stream;
    // A chunk carries at most m_chunkSize payload bytes. Example: a 300-byte message at chunk size
    // 128 arrives as 128, 128 and 44.
    m_chunkLeft = qMin(m_chunkSize, stream.left);
    if (m_chunkLeft == 0)
        endChunk();
}

qsizetype PublishNameReader::readPayload(const char* data, qsizetype size)
{
    ChunkStream& stream = *m_chunk;
    const quint32 count = quint32(qMin<qsizetype>(size, m_chunkLeft));
    // Bytes past CommandCap still count against the message but are not kept.
    if (isKept(stream.type))
        stream.kept.append(data, qMin(int(count), CommandCap - stream.kept.size()));
    stream.left -= count;
    m_chunkLeft -= count;
    if (m_chunkLeft == 0)
        endChunk();
    return count;
}

void PublishNameReader::endChunk()
{
    ChunkStream& stream = *m_chunk;
    m_chunk = nullptr;
    m_headerSize = 0;
    if (stream.left == 0)
        endMessage(stream);
}

void PublishNameReader::endMessage(ChunkStream& stream)
{
    // The kept bytes are moved out, so the stream starts its next message with an empty buffer.
    const QByteArray body = std::exchange(stream.kept, QByteArray());
    const auto* bytes = reinterpret_cast<const uchar*>(body.constData());
    switch (stream.type) {
    case SetChunkSize:
        if (body.size() >= 4) {
            const quint32 size = bigEndian(bytes, 4) & 0x7FFFFFFF;
            // Zero is no chunk size: a server drops such a client, there is nothing to follow.
            if (size > 0)
                m_chunkSize = size;
        }
        break;
    case Abort:
        if (body.size() >= 4) {
            // The body names a chunk stream id. That stream's partial message is dropped, and an
            // id not seen yet is ignored.
            const auto aborted = m_streams.find(bigEndian(bytes, 4));
            if (aborted != m_streams.end()) {
                aborted->second.left = 0;
                aborted->second.kept.clear();
            }
        }
        break;
    case Amf3Command:
        readCommand(body.mid(1)); // the AMF3 format selector, then AMF0
        break;
    case Amf0Command:
        readCommand(body);
        break;
    }
}

// Expects the command name "publish" first, then a number, a null and the name as a string. Any
// mismatch or short body returns without changing the state.
void PublishNameReader::readCommand(const QByteArray& amf0)
{
    Amf0Cursor in(amf0);
    quint32 length = 0;
    QByteArray command;
    if (!in.stringLength(&length) || !in.bytes(length, &command) || command != "publish")
        return;
    // Transaction id, null command object, then the name.
    if (!in.marker(Number) || !in.skip(8) || !in.marker(Null) || !in.stringLength(&length))
        return;
    // A name over MaxNameLength ends reading even if its bytes never arrived, since only its
    // declared length is needed.
    if (length > MaxNameLength) {
        m_declaredNameLength = length;
        m_state = State::TooLong;
        return;
    }
    // A body that ends before the declared length leaves the state Reading, so a later publish can
    // still be found.
    if (!in.bytes(length, &m_name))
        return;
    m_declaredNameLength = length;
    m_state = State::Found;
}
