#pragma once
// Finds the stream name of an RTMP publisher's "publish" command in the bytes the publisher
// sends, fed in whatever pieces they arrive, without holding on to media.

#include <QByteArray>
#include <QtGlobal>
#include <unordered_map>

class PublishNameReader
{
public:
    enum class State { Reading, Found, TooLong, GaveUp };

    // Longest stream name accepted.
    static constexpr quint32 MaxNameLength = 255;
    // A publisher that has not sent "publish" within this many bytes is not going to.
    static constexpr quint64 ScanLimit = 256 * 1024;
    // Bytes kept of one command message: its name and the stream name's length come first.
    static constexpr int CommandCap = 4096;

    // Consumes the next bytes of the client-to-server stream; costs nothing once no longer Reading.
    // A publish command that does not parse is passed over and reading goes on: a server refuses
    // it, the client may follow with a good one, and ScanLimit still ends the search.
    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }

    State state() const { return m_state; }
    // The stream name, unaltered ("?query" included); empty unless Found.
    QByteArray name() const { return m_name; }
    // The length the publish command declared for the name; valid in Found and TooLong.
    quint32 declaredNameLength() const { return m_declaredNameLength; }

private:
    // What a chunk stream's previous headers said, and its message in progress.
    struct ChunkStream
    {
        quint32 length = 0;
        quint8 type = 0;
        bool extendedTimestamp = false;
        quint32 left = 0; // bytes of the message still to come; 0 between messages
        QByteArray kept;  // the first bytes of a message worth reading
    };

    qsizetype skipHandshake(qsizetype size);
    qsizetype readHeader(const char* data, qsizetype size);
    qsizetype readPayload(const char* data, qsizetype size);
    int headerLength() const;
    void startChunk();
    void endChunk();
    void endMessage(ChunkStream& stream);
    void readCommand(const QByteArray& amf0);

    State m_state = State::Reading;
    QByteArray m_name;
    quint32 m_declaredNameLength = 0;
    quint64 m_consumed = 0;
    qsizetype m_handshakeLeft = 1 + 1536 + 1536; // C0, C1, C2
    quint32 m_chunkSize = 128;
    uchar m_header[3 + 11 + 4] = {}; // longest basic header, message header, extended timestamp
    int m_headerSize = 0;
    ChunkStream* m_chunk = nullptr; // whose payload comes next; null while a header does
    quint32 m_chunkLeft = 0;
    // Never erased from, so m_chunk stays valid.
    std::unordered_map<quint32, ChunkStream> m_streams;
};
