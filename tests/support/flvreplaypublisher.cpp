/*
 * Reads an FLV file's tags once, at construction, then replays them from a worker thread over a
 * raw TCP connection. The thread does the RTMP handshake, sends connect and publish, then sends
 * each tag as one chunked message at the file's own pacing, stamped by the stamper. It shares
 * three atomics with the caller: m_stop ends the loop early (the destructor sets it, then joins),
 * m_finished says the thread is done, and m_allSent says every step succeeded without a stop.
 * waitForFinished polls m_finished while turning the caller's event loop.
 */
#include "flvreplaypublisher.h"

#include "rawconnection.h"
#include "rtmpmessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QtEndian>
#include <chrono>

namespace {
constexpr int kConnectMs = 5000;
constexpr int kFlvHeaderSize = 9 + 4;  // the header and the first previous-tag size
constexpr int kTagHeaderSize = 11;
constexpr int kChunkSize = 128;  // a session's until a Set Chunk Size
constexpr int64_t kExtendedTimestamp = 0xFFFFFF;
constexpr int kMessageStream = 1;

quint32 readBigEndian(const char* bytes, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

// Audio, video and data on chunk streams of their own, each message with a full header.
QByteArray mediaMessage(int type, int64_t stamp, const QByteArray& body)
{
    // Audio (type 8) goes on chunk stream 4, video (type 9) on 6, and anything else, such as
    // script data, on 5.
    const char chunkStream = type == 8 ? 4 : type == 9 ? 6 : 5;
    const quint32 time = quint32(stamp);
    // A stamp of 0xFFFFFF or more puts 0xFFFFFF in the 3-byte field and the full 32-bit value
    // after the header. For example, 20000000 ms is sent as FF FF FF plus four bytes; bits above
    // 32 are already lost by the cast.
    const bool extended = time >= kExtendedTimestamp;
    const QByteArray extension = extended ? RtmpMessages::bigEndian(time, 4) : QByteArray();
    QByteArray message(1, chunkStream);
    message += RtmpMessages::bigEndian(extended ? kExtendedTimestamp : time, 3);
    message += RtmpMessages::bigEndian(quint64(body.size()), 3);
    message += char(type);
    char streamId[4];
    qToLittleEndian(quint32(kMessageStream), streamId);
    message.append(streamId, sizeof streamId);
    message += extension;
    // For example, a 300-byte body goes out as the full header plus 128 bytes, then 0xC0|stream
    // plus 128, then 0xC0|stream plus 44. Each type-3 header repeats the extended stamp when there
    // is one.
    for (int at = 0; at < body.size(); at += kChunkSize) {
        if (at > 0)
            message += char(0xC0 | chunkStream) + extension;
        message += body.mid(at, kChunkSize);
    }
    return message;
}
} // namespace

FlvReplayPublisher::FlvReplayPublisher(const QString& flvPath, const QString& streamName, Stamper stamper)
    : m_tags(readTags(flvPath)), m_streamName(streamName), m_stamper(std::move(stamper))
{
}

FlvReplayPublisher::~FlvReplayPublisher()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<FlvReplayPublisher::Tag> FlvReplayPublisher::readTags(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray flv = file.readAll();
    std::vector<Tag> tags;
    // Stops when fewer than 11 bytes remain or a tag's data runs past the end, so a truncated last
    // tag is dropped.
    for (int at = kFlvHeaderSize; at + kTagHeaderSize <= flv.size();) {
        const char* header = flv.constData() + at;
        Tag tag;
        // Only the low five bits are kept, the tag type without the filter and reserved bits.
        tag.type = quint8(header[0]) & 0x1F;
        const int size = int(readBigEndian(header + 1, 3));
        // The fourth stamp byte is the top 8 bits of a 32-bit millisecond stamp.
        tag.fileMs = int64_t(readBigEndian(header + 4, 3) | quint32(quint8(header[7])) << 24);
        if (at + kTagHeaderSize + size > flv.size())
            break;
        tag.data = flv.mid(at + kTagHeaderSize, size);
        tags.push_back(std::move(tag));
        // Also skips the tag's trailing 4-byte previous-tag size.
        at += kTagHeaderSize + size + 4;
    }
    return tags;
}

bool FlvReplayPublisher::start(quint16 port)
{
    if (m_tags.empty())
        return false;
    // The lambda holds `this`; the destructor joins before the members go away.
    m_thread = std::thread([this, port] { run(port); });
    return true;
}

void FlvReplayPublisher::run(quint16 port)
{
    RawConnection connection(port, kConnectMs);
    const QByteArray url = QString("rtmp://127.0.0.1:%1/live").arg(port).toLatin1();
    bool ok = connection.send(RtmpMessages::c0c1(1));
    const QByteArray serverHandshake = connection.receive(RtmpMessages::kServerHandshakeSize, kConnectMs);
    // Nothing after the handshake is read: connect and publish go out back to back without waiting
    // for the server's replies.
    ok = ok && serverHandshake.size() == RtmpMessages::kServerHandshakeSize
         && connection.send(RtmpMessages::c2(serverHandshake)) && connection.send(RtmpMessages::connectCommand(url))
         && connection.send(RtmpMessages::publishCommand(m_streamName.toLatin1()));

    const auto begin = std::chrono::steady_clock::now();
    const int64_t firstMs = m_tags.front().fileMs;
    for (const Tag& tag : m_tags) {
        if (!ok || m_stop.load())
            break;
        // Pacing is relative to the first tag's stamp: tags stamped 1000 and 1040 go out 0 and 40
        // ms after `begin`.
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(tag.fileMs - firstMs));
        ok = connection.send(mediaMessage(tag.type, m_stamper(tag.fileMs), tag.data));
    }
    // False when the connection or a send failed, or the loop was stopped early.
    m_allSent.store(ok && !m_stop.load());
    connection.close();
    m_finished.store(true);
}

bool FlvReplayPublisher::waitForFinished(int ms)
{
    QDeadlineTimer deadline(ms);
    // After a timeout it returns whatever the thread has stored, false while it has not got that
    // far.
    while (!m_finished.load() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_allSent.load();
}
