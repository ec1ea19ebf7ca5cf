/*
 * Tests PublishNameReader, which is fed a client's side of an RTMP session and must end in Found
 * with the publish name, TooLong, GaveUp, or still Reading. Sessions come either from capture
 * files or from Message values built here with AMF0 encoders and helpers that change chunk stream,
 * header format or timestamp. ChunkWriter turns those messages into a handshake followed by
 * chunks, keeping track of chunk size and extended timestamps the way a sender must. feedInPieces
 * then splits the bytes, so input broken at any point is tried as well as input given whole.
 */
#include "publishnamereader.h"
#include "rtmpmessages.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>
#include <initializer_list>

using State = PublishNameReader::State;
// Registers State so it can be the type of a QTest data column in readsSessions_data.
Q_DECLARE_METATYPE(PublishNameReader::State)

char* toString(PublishNameReader::State state)
{
    // QTest calls this overload to print a State when a comparison fails; indexing by int(state)
    // relies on State's values running 0 to 3 in this order, and qstrdup is used because QTest
    // frees the string with delete[].
    static const char* const names[] = {"Reading", "Found", "TooLong", "GaveUp"};
    return qstrdup(names[int(state)]);
}

namespace {

constexpr int HandshakeSize = 1 + 2 * 1536; // C0, C1, C2

// Type ids as written into the chunk message header; rows use Amf0Data, Audio and Video as traffic
// whose contents must not be taken for a publish command.
enum : quint8 { SetChunkSize = 1, Abort = 2, Audio = 8, Video = 9, Amf3Command = 17, Amf0Data = 18, Amf0Command = 20 };

// One RTMP message as a client sends it, with the header format of its first chunk.
struct Message
{
    quint8 type;
    QByteArray body;
    // Defaults give a full fmt 0 header on chunk stream 3; a timestamp of 0xFFFFFF or more is
    // written as 0xFFFFFF with the real value in the extended field.
    quint32 csid = 3;
    int fmt = 0;
    quint32 timestamp = 0;
};

using RtmpMessages::amfNumber;
using RtmpMessages::amfString;
using RtmpMessages::bigEndian;

QByteArray amfLongString(const QByteArray& text)
{
    // AMF0 long string: marker 0x0C, then the length in four bytes, which lets rows declare names
    // of 65536 bytes and more.
    return '\x0C' + bigEndian(quint64(text.size()), 4) + text;
}

// AMF0 null marker; the commands put it where the command object goes, ahead of the name.
const QByteArray amfNull("\x05", 1);

QByteArray amfObject(std::initializer_list<std::pair<QByteArray, QByteArray>> properties)
{
    // Each property is written as a 2-byte key length, the key and an already encoded value; the
    // object closes with an empty key and the end marker 0x09.
    QByteArray out("\x03", 1);
    for (const auto& [key, value] : properties)
        out += bigEndian(quint64(key.size()), 2) + key + value;
    return out + QByteArray("\x00\x00\x09", 3);
}

Message command(const QByteArray& name, double transaction, const QByteArray& arguments)
{
    // Every command is built the same way: an AMF0 command message carrying the name, the
    // transaction id and then the arguments exactly as encoded by the caller.
    return {Amf0Command, amfString(name) + amfNumber(transaction) + arguments};
}

// Longer than the default chunk size, as real connect commands are.
Message connectCommand()
{
    return command("connect", 1,
                   amfObject({{"app", amfString("live")},
                              {"type", amfString("nonprivate")},
                              {"flashVer", amfString("FMLE/3.0 (compatible; test)")},
                              {"tcUrl", amfString("rtmp://127.0.0.1:1935/live")}}));
}

// releaseStream and FCPublish take a null and then a name, the same layout as publish, so they act
// as decoys for a reader that checks layout but not the command name.
Message releaseStream(const QByteArray& name) { return command("releaseStream", 2, amfNull + amfString(name)); }
Message fcPublish(const QByteArray& name) { return command("FCPublish", 3, amfNull + amfString(name)); }
Message createStream() { return command("createStream", 4, amfNull); }

// The name argument comes encoded, so that tests can send any AMF0 value there.
Message publishWith(const QByteArray& nameValue)
{
    // The trailing "live" is the publish type. Publish moves to chunk stream 8, so it shares a
    // stream with the other commands only when a helper puts them there.
    Message publish = command("publish", 5, amfNull + nameValue + amfString("live"));
    publish.csid = 8;
    return publish;
}

Message publish(const QByteArray& name) { return publishWith(amfString(name)); }

// Control messages go on chunk stream 2 with a 4-byte value: a chunk size for SetChunkSize, or a
// chunk stream id for Abort.
Message controlMessage(quint8 type, quint32 value) { return {type, bigEndian(value, 4), 2}; }

Message media(quint8 type, int size, quint32 csid = 6)
{
    QByteArray body(size, '\0');
    // Seeding with the size gives the same bytes for the same size on every run, so a failing row
    // fails the same way each time.
    QRandomGenerator random{quint32(size)};
    for (char& byte : body)
        byte = char(random.bounded(256));
    return {type, body, csid};
}

// The message on the same chunk stream, grown with trailing nulls to the length of another, so
// that a following fmt 2 or fmt 3 header may stand for both.
Message paddedTo(Message message, const Message& other)
{
    message.csid = other.csid;
    // The padding is AMF0 null bytes, so the decoy's own arguments still read as before while its
    // length now equals the other's. With the same csid and type, a later fmt 2 or 3 header, which
    // carries no length or type, takes both from it.
    message.body += QByteArray(other.body.size() - message.body.size(), '\x05');
    return message;
}

Message withHeader(Message message, int fmt, quint32 timestamp = 0)
{
    message.fmt = fmt;
    message.timestamp = timestamp;
    return message;
}

Message onChunkStream(Message message, quint32 csid)
{
    message.csid = csid;
    return message;
}

// Writes a client's side of an RTMP session: the handshake, then messages cut into chunks,
// following the chunk size the session itself sets.
class ChunkWriter
{
public:
    // The buffer starts out as the handshake: C0 holds 3 and C1 and C2 are bytes from seed 1, so
    // every session begins with the same handshake.
    ChunkWriter() : m_bytes(HandshakeSize, '\0')
    {
        m_bytes[0] = 3;
        QRandomGenerator random(1);
        for (int i = 1; i < m_bytes.size(); ++i)
            m_bytes[i] = char(random.bounded(256));
    }

    ChunkWriter& send(std::initializer_list<Message> messages)
    {
        for (const Message& message : messages) {
            // The do-while writes at least one chunk, so a message with an empty body still sends
            // its header.
            qsizetype at = 0;
            do
                at = chunk(message, at);
            while (at < message.body.size());
            // The new size applies only after the Set Chunk Size message itself has gone out at
            // the old size. The top bit is masked off, so 0x80000000 | 4096 gives 4096.
            if (message.type == SetChunkSize)
                m_chunkSize = qFromBigEndian<quint32>(message.body.constData()) & 0x7FFFFFFF;
        }
        return *this;
    }

    // Two messages on different chunk streams, their chunks taking turns.
    ChunkWriter& interleave(const Message& first, const Message& second)
    {
        // Both first chunks go out with their own headers before any continuation. Every later
        // chunk is then fmt 3, and the reader can tell the two messages apart only by chunk stream
        // id.
        qsizetype at[2] = {chunk(first, 0), chunk(second, 0)};
        while (at[0] < first.body.size() || at[1] < second.body.size()) {
            if (at[0] < first.body.size())
                at[0] = chunk(first, at[0]);
            if (at[1] < second.body.size())
                at[1] = chunk(second, at[1]);
        }
        return *this;
    }

    // One chunk of the message from offset on; returns the offset after it.
    qsizetype chunk(const Message& message, qsizetype offset)
    {
        // Only a message's first chunk uses its own fmt; continuations are fmt 3 and carry no
        // message header. Example: a 300-byte body at size 128 gives chunks of 128, 128 and 44
        // bytes, with returned offsets 128, 256 and 300.
        header(offset == 0 ? message.fmt : 3, message);
        const qsizetype size = qMin<qsizetype>(m_chunkSize, message.body.size() - offset);
        m_bytes += message.body.mid(offset, size);
        return offset + size;
    }

    QByteArray bytes() const { return m_bytes; }

private:
    void header(int fmt, const Message& message)
    {
        const quint32 csid = message.csid;
        // Basic header: ids below 64 share one byte with fmt in its top two bits. Ids 64 to 319
        // use marker 0 and one byte for id - 64. Larger ids use marker 1 and id - 64 in two bytes,
        // low byte first, so 320 gives 0x00 then 0x01.
        if (csid < 64)
            m_bytes += char(fmt << 6 | csid);
        else if (csid < 320)
            m_bytes += char(fmt << 6) + bigEndian(csid - 64, 1);
        else
            m_bytes += char(fmt << 6 | 1) + bigEndian((csid - 64) & 0xFF, 1) + bigEndian((csid - 64) >> 8, 1);
        if (fmt < 3) {
            // The flag is kept per chunk stream from the last fmt 0 to 2 header, so the fmt 3
            // chunks after it repeat the 4-byte extended field. Example: 0x1000000 writes FF FF FF
            // here and 01 00 00 00 after the header.
            m_extended[csid] = message.timestamp >= 0xFFFFFF;
            m_bytes += bigEndian(qMin(message.timestamp, 0xFFFFFFu), 3);
        }
        // Only fmt 0 and 1 carry the 3-byte length and the type; after fmt 2 or 3 the reader must
        // reuse the last ones seen on that chunk stream.
        if (fmt < 2)
            m_bytes += bigEndian(quint64(message.body.size()), 3) + char(message.type);
        if (fmt == 0)
            m_bytes += QByteArray("\x01\x00\x00\x00", 4); // message stream id, little endian
        if (m_extended.value(csid))
            m_bytes += bigEndian(message.timestamp, 4);
    }

    QByteArray m_bytes;
    // 128 is RTMP's chunk size until a Set Chunk Size is sent.
    quint32 m_chunkSize = 128;
    // Keyed by chunk stream id; an id never seen reads as false, so it gets no extended field.
    QHash<quint32, bool> m_extended;
};

const QByteArray key = "streamkey?token=abc123";
// Makes publish longer than the default chunk size.
const QByteArray longKey = QByteArray(200, 'k') + "?t=1";

// The handshake, then the messages one after another.
QByteArray session(std::initializer_list<Message> messages)
{
    // A fresh writer per call, so chunk size and extended-timestamp flags start from their
    // defaults.
    return ChunkWriter().send(messages).bytes();
}

// What the clients of the captures send, after a Set Chunk Size right after the handshake, with
// a message before publish that needs more than one chunk of any size up to 65536.
QByteArray sessionWithChunkSize(quint32 chunkSize, const QByteArray& name)
{
    // The size is set before connect, so every later chunk uses it; at size 1 the 70000-byte media
    // alone takes 70000 chunks.
    return session({controlMessage(SetChunkSize, chunkSize), connectCommand(), releaseStream(name),
                    fcPublish(name), createStream(), media(Video, 70000), publish(name)});
}

// The first chunk of a message, then other messages instead of the rest of it.
QByteArray cutShort(const Message& unfinished, std::initializer_list<Message> then)
{
    ChunkWriter writer;
    // The chunk size stays at the default 128 here, so an unfinished body longer than that keeps a
    // remainder that is never sent.
    writer.chunk(unfinished, 0);
    return writer.send(then).bytes();
}

// Feeds bytes in pieces: all at once (0), of a fixed size, or of random sizes (-1) from a fixed seed.
void feedInPieces(PublishNameReader& reader, const QByteArray& bytes, int piece)
{
    // A fixed seed gives the same piece sizes on every run.
    QRandomGenerator random(7);
    for (qsizetype at = 0; at < bytes.size();) {
        // bounded(1, 4097) yields 1 to 4096; the next line clips each piece to what remains, so
        // the last piece may be shorter.
        const qsizetype wanted = piece == 0 ? bytes.size() : piece > 0 ? piece : random.bounded(1, 4097);
        const qsizetype size = qMin(wanted, bytes.size() - at);
        reader.feed(bytes.constData() + at, size);
        at += size;
    }
}

} // namespace

class TestPublishNameReader : public QObject
{
    Q_OBJECT

private slots:
    void readsCaptures_data();
    void readsCaptures();
    void readsSessions_data();
    void readsSessions();
    void tellsDeclaredLengthOfTooLongName();
    void stopsOnceDecided();
    void givesUpAtTheBound();
    void survivesRandomBytes_data();
    void survivesRandomBytes();
};

void TestPublishNameReader::readsCaptures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("piece");

    const QList<QPair<QString, QByteArray>> captures = {
        {"ffmpeg-lavf.bin", "streamkey1ABC?token=abc123"},
        {"gst-rtmpsink-librtmp.bin", "streamkey2XYZ"},
        {"gst-rtmp2sink.bin", "streamkey3QRS?x=1&y=2"},
    };
    // Each capture is fed four ways, so a name that is found whole must also be found when input
    // breaks at every byte.
    const QList<QPair<const char*, int>> pieces = {{"whole", 0}, {"1 byte", 1}, {"7 bytes", 7}, {"random sizes", -1}};
    for (const auto& [file, name] : captures) {
        for (const auto& [label, piece] : pieces)
            QTest::addRow("%s, %s", qPrintable(file), label) << file << name << piece;
    }
}

void TestPublishNameReader::readsCaptures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, name);
    QFETCH(int, piece);

    // The data directory comes from the build through the macro; if opening fails, the message
    // gives the file's error string.
    QFile capture(QStringLiteral(VANTOREL_TESTDATA_DIR "/rtmp-publish/") + file);
    QVERIFY2(capture.open(QIODevice::ReadOnly), qPrintable(capture.errorString()));
    PublishNameReader reader;
    feedInPieces(reader, capture.readAll(), piece);
    QCOMPARE(reader.state(), State::Found);
    QCOMPARE(reader.name(), name);
}

void TestPublishNameReader::readsSessions_data()
{
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<State>("state");
    QTest::addColumn<QByteArray>("name");

    const Message decoy = fcPublish("decoy");

    // Baseline: commands in the order a client sends them, with media after publish that the
    // reader need not reach.
    QTest::newRow("default chunk size")
        << session({connectCommand(), releaseStream(key), fcPublish(key), createStream(), publish(key),
                    media(Video, 5000)})
        << State::Found << key;
    QTest::newRow("chunk size set before connect") << sessionWithChunkSize(4096, longKey) << State::Found << longKey;
    // Connect is chunked at 128 and publish at 4096, so the reader must apply a size change in the
    // middle of a session.
    QTest::newRow("chunk size set after connect")
        << session({connectCommand(), controlMessage(SetChunkSize, 4096), createStream(), publish(longKey)})
        << State::Found << longKey;
    // These rows try sizes from 1 to 65536, and the 70000-byte media spans more than one chunk at
    // each of them.
    QTest::newRow("chunk size 1") << sessionWithChunkSize(1, key) << State::Found << key;
    QTest::newRow("chunk size 50") << sessionWithChunkSize(50, longKey) << State::Found << longKey;
    QTest::newRow("chunk size 65536") << sessionWithChunkSize(65536, longKey) << State::Found << longKey;
    // Found only if the reader also drops the top bit, which leaves 4096.
    QTest::newRow("chunk size with its top bit set")
        << sessionWithChunkSize(0x80000000 | 4096, longKey) << State::Found << longKey;

    // fmt 1 leaves out the message stream id; createStream is moved to chunk stream 8 first, so
    // publish has a full header there to build on.
    QTest::newRow("fmt 1 header")
        << session({connectCommand(), onChunkStream(createStream(), 8), withHeader(publish(longKey), 1, 40)})
        << State::Found << longKey;
    // The decoy sets up chunk stream 8 with publish's length and type; the fmt 2 header then
    // carries only a timestamp delta.
    QTest::newRow("fmt 2 header")
        << session({connectCommand(), paddedTo(decoy, publish(longKey)), withHeader(publish(longKey), 2, 40)})
        << State::Found << longKey;
    // fmt 3 carries nothing, so length, type and timestamp all come from the decoy.
    QTest::newRow("fmt 3 header")
        << session({connectCommand(), paddedTo(decoy, publish(longKey)), withHeader(publish(longKey), 3)})
        << State::Found << longKey;

    // Pairs whose ids a careless reading of 2- and 3-byte basic headers would confuse.
    const QList<QPair<quint32, quint32>> chunkStreams = {{6, 70}, {63, 64}, {64, 320}, {319, 65599}};
    for (const auto& [mediaCsid, publishCsid] : chunkStreams) {
        // For 6 and 70, 70 - 64 is 6; for 63 and 64, one byte switches to two; for 64 and 320, 320
        // is written as 0 then 1, while 64 is written as 0; and 65599 is the largest three-byte
        // id.
        QTest::addRow("chunk streams %u and %u", mediaCsid, publishCsid)
            << ChunkWriter()
                   .send({connectCommand()})
                   .interleave(media(Video, 3000, mediaCsid), onChunkStream(publish(longKey), publishCsid))
                   .bytes()
            << State::Found << longKey;
    }

    // 0x1000000 exceeds the 3-byte field and 0xFFFFFF equals its maximum, so both use the extended
    // field, which the media's fmt 3 chunks repeat.
    QTest::newRow("extended timestamp on fmt 0 and its fmt 3 chunks")
        << session({connectCommand(), withHeader(media(Video, 1000), 0, 0x1000000),
                    withHeader(publish(longKey), 0, 0xFFFFFF)})
        << State::Found << longKey;
    // The decoy's fmt 0 header sets the extended flag on chunk stream 8, so four extended bytes
    // follow publish's fmt 3 header.
    QTest::newRow("extended timestamp carried into a fmt 3 message")
        << session({connectCommand(), withHeader(paddedTo(decoy, publish(longKey)), 0, 0x12345678),
                    withHeader(publish(longKey), 3)})
        << State::Found << longKey;
    // Media on chunk stream 6 and publish on 8, with their chunks alternating.
    QTest::newRow("media interleaved with publish")
        << ChunkWriter().send({connectCommand(), createStream()}).interleave(media(Video, 3000), publish(longKey)).bytes()
        << State::Found << longKey;

    Message amf3 = publish(key);
    amf3.type = Amf3Command;
    // The AMF3 command form has a byte before the AMF0 data; prepending 0 builds that form around
    // the same publish.
    amf3.body.prepend('\0');
    QTest::newRow("AMF3 command") << session({connectCommand(), amf3}) << State::Found << key;

    // Names passed to releaseStream and FCPublish must not be taken for the publish name.
    QTest::newRow("only publish counts")
        << session({connectCommand(), releaseStream("other"), fcPublish("decoy"), createStream(), publish(key)})
        << State::Found << key;
    Message dataMessage = publish("in-data");
    dataMessage.type = Amf0Data;
    // The same body with the data type id must be skipped, and the later publish command found.
    QTest::newRow("publish in a data message is no command")
        << session({connectCommand(), dataMessage, media(Audio, 300), publish(key)}) << State::Found << key;

    // 255 bytes is Found and 256 is TooLong, so the reader's name limit lies between the two.
    QTest::newRow("name of 255 bytes") << session({publish(QByteArray(255, 'n'))}) << State::Found << QByteArray(255, 'n');
    QTest::newRow("name of 256 bytes") << session({publish(QByteArray(256, 'n'))}) << State::TooLong << QByteArray();
    QTest::newRow("name of 64 KiB") << session({publishWith(amfLongString(QByteArray(65536, 'n')))})
                                    << State::TooLong << QByteArray();
    // A long string is accepted when the name it holds fits.
    QTest::newRow("name as long string") << session({publishWith(amfLongString(key))}) << State::Found << key;
    QTest::newRow("empty name") << session({publish("")}) << State::Found << QByteArray();
    // The name comes before a 10000-byte argument, so it is found even though the command runs far
    // past it.
    QTest::newRow("publish beyond the kept bytes of a command")
        << session({command("publish", 5, amfNull + amfString(key) + amfString(QByteArray(10000, 'x')))})
        << State::Found << key;

    // Each malformed publish in these rows must be passed over without a decision, leaving the
    // next publish to be found.
    QTest::newRow("malformed: name not a string, then a good publish")
        << session({publishWith(amfNumber(1)), publish(key)}) << State::Found << key;
    QTest::newRow("malformed: no null command object, then a good publish")
        << session({command("publish", 5, amfString("bad") + amfString("live")), publish(key)})
        << State::Found << key;
    // The string declares more bytes than the five of "short" that follow before the body ends.
    QTest::newRow("malformed: name cut short, then a good publish")
        << session({command("publish", 5, amfNull + QByteArray("\x02\x00\x14short", 8)), publish(key)})
        << State::Found << key;

    const Message unfinished = publish(QByteArray(200, 'a'));
    const Message next = publish(QByteArray(200, 'b'));
    // The second publish starts with a full header on the same chunk stream while part of the
    // first is still owed.
    QTest::newRow("new header drops an unfinished message")
        << cutShort(unfinished, {next}) << State::Found << QByteArray(200, 'b');
    // Without the Abort the fmt 3 header would continue the unfinished message.
    QTest::newRow("abort drops the message in progress")
        << cutShort(unfinished, {controlMessage(Abort, unfinished.csid), withHeader(next, 3)})
        << State::Found << QByteArray(200, 'b');

    // Without any chunk after the handshake, the reader stays Reading.
    QTest::newRow("handshake only") << session({}) << State::Reading << QByteArray();
    // The media carries the session past ScanLimit without a publish.
    QTest::newRow("no publish") << session({connectCommand(), createStream(), media(Video, 300000)})
                                << State::GaveUp << QByteArray();
    // A publish that only arrives after the bound is never read.
    QTest::newRow("publish after the bound") << session({connectCommand(), media(Video, 300000), publish(key)})
                                             << State::GaveUp << QByteArray();
}

void TestPublishNameReader::readsSessions()
{
    QFETCH(QByteArray, session);
    QFETCH(State, state);
    QFETCH(QByteArray, name);

    // Each row is fed whole and then one byte at a time; the name is checked only for Found, since
    // the other states have none.
    for (int piece : {0, 1}) {
        PublishNameReader reader;
        feedInPieces(reader, session, piece);
        QCOMPARE(reader.state(), state);
        if (state == State::Found)
            QCOMPARE(reader.name(), name);
    }
}

void TestPublishNameReader::tellsDeclaredLengthOfTooLongName()
{
    PublishNameReader reader;
    reader.feed(session({publishWith(amfLongString(QByteArray(70000, 'n')))}));
    QCOMPARE(reader.state(), State::TooLong);
    // declaredNameLength gives the length stated in the string's header, even though the name
    // itself was not kept.
    QCOMPARE(reader.declaredNameLength(), 70000u);
}

void TestPublishNameReader::stopsOnceDecided()
{
    PublishNameReader found;
    found.feed(session({publish("first")}));
    // mid(HandshakeSize) drops the second writer's handshake, so only its chunks continue the
    // first session.
    found.feed(ChunkWriter().send({publish("second")}).bytes().mid(HandshakeSize));
    QCOMPARE(found.state(), State::Found);
    QCOMPARE(found.name(), QByteArray("first"));

    PublishNameReader tooLong;
    tooLong.feed(session({publish(QByteArray(300, 'n'))}));
    tooLong.feed(ChunkWriter().send({publish("second")}).bytes().mid(HandshakeSize));
    QCOMPARE(tooLong.state(), State::TooLong);
    // Once TooLong, the state stays and the name stays empty, even after a later valid publish.
    QCOMPARE(tooLong.name(), QByteArray());
}

void TestPublishNameReader::givesUpAtTheBound()
{
    const QByteArray bytes = session({connectCommand(), media(Video, 300000)});
    PublishNameReader reader;
    // ScanLimit - 1 bytes leave the reader Reading, and one more byte turns it to GaveUp;
    // handshake bytes count toward the bound.
    reader.feed(bytes.left(PublishNameReader::ScanLimit - 1));
    QCOMPARE(reader.state(), State::Reading);
    reader.feed(bytes.mid(PublishNameReader::ScanLimit - 1, 1));
    QCOMPARE(reader.state(), State::GaveUp);
}

void TestPublishNameReader::survivesRandomBytes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("handshake");
    // Three seeds, each with and without a handshake before the noise.
    for (quint32 seed : {1u, 2u, 3u}) {
        QTest::addRow("seed %u", seed) << seed << false;
        QTest::addRow("seed %u after a handshake", seed) << seed << true;
    }
}

void TestPublishNameReader::survivesRandomBytes()
{
    QFETCH(quint32, seed);
    QFETCH(bool, handshake);

    QByteArray bytes = handshake ? session({}) : QByteArray();
    QRandomGenerator random(seed);
    // Over ScanLimit bytes of noise, in random pieces, must end in GaveUp rather than Found or
    // TooLong.
    while (bytes.size() < int(PublishNameReader::ScanLimit) + 1000)
        bytes += char(random.bounded(256));
    PublishNameReader reader;
    feedInPieces(reader, bytes, -1);
    QCOMPARE(reader.state(), State::GaveUp);
}

// No application object is created, since the reader is fed bytes directly.
QTEST_APPLESS_MAIN(TestPublishNameReader)
#include "tst_publishnamereader.moc"
