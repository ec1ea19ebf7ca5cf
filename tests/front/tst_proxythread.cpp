#include "logcapture.h"
#include "signalrecorder.h"
#include "proxythread.h"
#include "rtmpmessages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {

using RtmpMessages::bigEndian;
using RtmpMessages::randomBytes;

// C0 is one byte and C1 and C2 are 1536 bytes each, so 1 + 3072 = 3073 bytes.
constexpr int HandshakeSize = 1 + 2 * 1536; // C0, C1, C2

// The handshake, a Set Chunk Size that fits the publish into one chunk, then publish with the name.
QByteArray publishSession(const QByteArray& name)
{
    // An AMF0 command body: the string "publish" (marker 0x02, two-byte length 7), the number 0
    // (marker 0x00 and eight zero bytes), null (0x05), then the name as an AMF0 string with a
    // two-byte length. A 300-byte name gives 10 + 9 + 2 + 2 + 300 = 323 bytes.
    const QByteArray body = QByteArray("\x02\x00\x07publish", 10) + QByteArray(9, '\0')
                            + QByteArray("\x05\x02", 2) + bigEndian(name.size(), 2) + name;
    // A handshake of 0x03 bytes, then a type 1 message on chunk stream 2 with a four-byte payload
    // of 4096. The publish follows as a type 0x14 message on chunk stream 3, its body length in
    // three bytes. A 323-byte body is under 4096, so it travels in a single chunk.
    return QByteArray(HandshakeSize, '\x03')
           + QByteArray("\x02\x00\x00\x00\x00\x00\x04\x01\x00\x00\x00\x00", 12) + bigEndian(4096, 4)
           + QByteArray("\x03\x00\x00\x00", 4) + bigEndian(body.size(), 3) + '\x14' + QByteArray(4, '\0')
           + body;
}

quint16 listenOnLoopback(QTcpServer& server)
{
    // Port 0 lets the system choose a free port; serverPort reads back the one it chose.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Hands each connection it accepts to a ProxyThread bound for the manager's port.
class PublicPort : public QTcpServer
{
public:
    explicit PublicPort(quint16 managerPort) : m_managerPort(managerPort) { listenOnLoopback(*this); }

    ProxyThread* relay() const { return m_relay; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The relay is parented to the port, so it is deleted with it. Each accepted connection
        // overwrites m_relay, so only the latest relay is reachable; every test makes one
        // connection per port.
        m_relay = new ProxyThread(descriptor, m_managerPort, this);
        m_relay->start();
    }

private:
    const quint16 m_managerPort;
    // Null until the first connection is accepted, which is why callers poll relay() before using
    // it.
    ProxyThread* m_relay = nullptr;
};

// A publisher relayed through the public port to a stand-in for the manager's private port.
struct Relay
{

    // Connects the publisher, which sends `early` before the relay exists; true once the relay
    // has reached the manager.
    bool connect(const QByteArray& early = {})
    {
        client.connectToHost(QHostAddress::LocalHost, publicPort.serverPort());
        if (!client.waitForConnected(5000))
            return false;
        if (!early.isEmpty() && (client.write(early) != early.size() || !client.waitForBytesWritten(5000)))
            return false;
        // The relay connects to the manager only once its thread runs, so the manager's pending
        // connection is what shows the relay has reached it.
        if (!QTest::qWaitFor([this] { return manager.hasPendingConnections(); }, 5000))
            return false;
        managerSide = manager.nextPendingConnection();
        return true;
    }

    ProxyThread* relay() const { return publicPort.relay(); }

    QTcpServer manager;
    // Declared after manager so that manager is already listening when its port is read here;
    // reordering the members would hand PublicPort a port that is not yet chosen.
    PublicPort publicPort{listenOnLoopback(manager)};
    QTcpSocket client;
    QTcpSocket* managerSide = nullptr;
};

// What the socket holds once it has received `size` bytes, or when it gives up waiting.
QByteArray receive(QTcpSocket& socket, int size)
{
    // Returns whatever has arrived even after a timeout, so a short delivery fails the caller's
    // QCOMPARE instead of hanging the test.
    if (!QTest::qWaitFor([&] { return socket.bytesAvailable() >= size; }, 10000))
        qWarning() << "gave up waiting for" << size << "bytes";
    return socket.readAll();
}

} // namespace

class TestProxyThread : public QObject
{
    Q_OBJECT

private slots:
    void relaysBothWaysUnchanged_data();
    void relaysBothWaysUnchanged();
    void relaysCaptureAndKnowsItsName_data();
    void relaysCaptureAndKnowsItsName();
    void deliversBytesSentBeforeTheRelayRuns();
    void waitsForAManagerThatListensLate();
    void holdsBoundedBytesForASlowManager();
    void cutsPublisherThatSaysNothing();
    void endsWhenOneSideCloses_data();
    void endsWhenOneSideCloses();
    void refusesTooLongName();
    void endsOnExitFromOutside();
    void endsOnBadDescriptor();
};

void TestProxyThread::relaysBothWaysUnchanged_data()
{
    QTest::addColumn<int>("fromClient");
    QTest::addColumn<int>("fromManager");
    QTest::newRow("handshake sized") << HandshakeSize << HandshakeSize;
    QTest::newRow("1 MiB each way") << (1 << 20) << (1 << 20);
}

void TestProxyThread::relaysBothWaysUnchanged()
{
    QFETCH(int, fromClient);
    QFETCH(int, fromManager);

    Relay r;
    QVERIFY(r.connect());
    const QByteArray up = randomBytes(fromClient, 1);
    const QByteArray down = randomBytes(fromManager, 2);
    r.client.write(up);
    r.managerSide->write(down);
    QCOMPARE(receive(*r.managerSide, up.size()), up);
    QCOMPARE(receive(r.client, down.size()), down);
    QCOMPARE(r.relay()->bytesFromClient(), uint64_t(up.size()));
}

void TestProxyThread::relaysCaptureAndKnowsItsName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("ffmpeg") << "ffmpeg-lavf.bin" << QByteArray("streamkey1ABC?token=abc123");
    QTest::newRow("librtmp") << "gst-rtmpsink-librtmp.bin" << QByteArray("streamkey2XYZ");
    QTest::newRow("rtmp2sink") << "gst-rtmp2sink.bin" << QByteArray("streamkey3QRS?x=1&y=2");
}

void TestProxyThread::relaysCaptureAndKnowsItsName()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, name);

    QFile capture(QStringLiteral(VANTOREL_TESTDATA_DIR "/rtmp-publish/") + file);
    QVERIFY2(capture.open(QIODevice::ReadOnly), qPrintable(capture.errorString()));
    const QByteArray bytes = capture.readAll();
    Relay r;
    QVERIFY(r.connect());
    QCOMPARE(r.relay()->publishName(), QByteArray());
    // The offset just past the name that follows the first "publish" string. Once the manager side
    // holds that many bytes, the publish command has been forwarded.
    const int publishEnd = bytes.indexOf(name, bytes.indexOf(QByteArray("\x02\x00\x07publish", 10))) + name.size();
    r.client.write(bytes);
    // Known by the time the manager has the publish command, not some time after.
    QByteArray received = receive(*r.managerSide, publishEnd);
    QCOMPARE(r.relay()->publishName(), name);
    received += receive(*r.managerSide, bytes.size() - received.size());
    QCOMPARE(received, bytes);
    QCOMPARE(r.relay()->bytesFromClient(), uint64_t(bytes.size()));
}

void TestProxyThread::deliversBytesSentBeforeTheRelayRuns()
{
    const QByteArray c0c1 = randomBytes(1 + 1536, 3);
    Relay r;
    QVERIFY(r.connect(c0c1));
    QCOMPARE(receive(*r.managerSide, c0c1.size()), c0c1);
    QCOMPARE(r.relay()->bytesFromClient(), uint64_t(c0c1.size()));
}

// A manager announces itself just before it listens: a relay that comes too early keeps
// trying, and what the publisher sent meanwhile still arrives.
void TestProxyThread::waitsForAManagerThatListensLate()
{
    QTcpServer probe;
    const quint16 managerPort = listenOnLoopback(probe);
    probe.close();
    PublicPort publicPort(managerPort);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, publicPort.serverPort());
    QVERIFY(client.waitForConnected(5000));
    const QByteArray early = randomBytes(HandshakeSize, 7);
    client.write(early);
    QVERIFY(client.waitForBytesWritten(5000));
    QTRY_VERIFY(publicPort.relay() && publicPort.relay()->isRunning());
    QTest::qWait(300); // the manager is still starting up

    QTcpServer manager;
    QVERIFY(manager.listen(QHostAddress::LocalHost, managerPort));
    QTRY_VERIFY_WITH_TIMEOUT(manager.hasPendingConnections(), 5000);
    QTcpSocket* managerSide = manager.nextPendingConnection();
    QCOMPARE(receive(*managerSide, early.size()), early);
}

// A manager that stops reading: the relay stops taking the publisher's bytes instead of
// holding them all, and once the manager reads again everything arrives unchanged.
void TestProxyThread::holdsBoundedBytesForASlowManager()
{
    Relay relay;
    QVERIFY(relay.connect());
    relay.managerSide->setReadBufferSize(64 * 1024); // a manager that reads no more than this
    const QByteArray sent = randomBytes(64 << 20, 11);
    relay.client.write(sent);

    // More than 4 MiB of the 64 MiB must pass first, so the relay is known to be moving data
    // before its limit is judged.
    QTRY_VERIFY_WITH_TIMEOUT(relay.relay()->bytesFromClient() > (4 << 20), 10000);
    QTest::qWait(500); // room for an unbounded relay to take everything
    // With the manager holding at most 64 KiB, a relay that bounds what it buffers stays well
    // under half of what was sent, and the client is still left with unsent bytes.
    QVERIFY2(relay.relay()->bytesFromClient() < (32u << 20), qPrintable(QString::number(relay.relay()->bytesFromClient())));
    QVERIFY(relay.client.bytesToWrite() > 0);

    // A read buffer size of 0 removes the limit, so the manager drains everything again.
    relay.managerSide->setReadBufferSize(0);
    QCOMPARE(receive(*relay.managerSide, sent.size()), sent);
    QCOMPARE(relay.relay()->bytesFromClient(), uint64_t(sent.size()));
}

void TestProxyThread::cutsPublisherThatSaysNothing()
{
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    Relay silent;
    Relay talking;
    QVERIFY(silent.connect());
    // A single byte (a C0) counts as the publisher having spoken, which is what keeps this relay
    // from being cut.
    QVERIFY(talking.connect("\x03"));

    QTRY_VERIFY_WITH_TIMEOUT(silent.relay()->isFinished(), 15000);
    // The silent relay may end no earlier than about 9 s, and the wait above allows up to 15 s.
    QVERIFY2(clock.elapsed() >= 9000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(log.contains("ProxyThread finished (no data from client)"));
    QTRY_COMPARE(silent.client.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(silent.managerSide->state(), QAbstractSocket::UnconnectedState);

    // Its timer fires at about the same time, and leaves a publisher that has spoken alone.
    QTRY_COMPARE(log.count("ProxyThread SINGLE SHOT"), 2);
    QCOMPARE(log.count("ProxyThread finished (no data from client)"), 1);
    QVERIFY(!talking.relay()->isFinished());
    talking.client.write("more");
    QCOMPARE(receive(*talking.managerSide, 5), QByteArray("\x03more"));
}

void TestProxyThread::endsWhenOneSideCloses_data()
{
    QTest::addColumn<bool>("clientLeaves");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("notLogged");
    QTest::newRow("client leaves") << true << "client disconnected" << "rtmpserver disconnected";
    QTest::newRow("manager closes") << false << "rtmpserver disconnected" << "client disconnected";
}

void TestProxyThread::endsWhenOneSideCloses()
{
    QFETCH(bool, clientLeaves);
    QFETCH(QString, logged);
    QFETCH(QString, notLogged);

    LogCapture log;
    Relay r;
    QVERIFY(r.connect("\x03"));
    QCOMPARE(receive(*r.managerSide, 1), QByteArray("\x03"));
    // Either side may close. The other must still get the last words sent before the close, and
    // then see the close itself.
    QTcpSocket& leaving = clientLeaves ? r.client : *r.managerSide;
    QTcpSocket& staying = clientLeaves ? *r.managerSide : r.client;

    leaving.write("last words");
    leaving.disconnectFromHost();
    QCOMPARE(receive(staying, 10), QByteArray("last words"));
    QTRY_COMPARE(staying.state(), QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(r.relay()->isFinished());
    QVERIFY(log.contains(logged));
    QVERIFY(!log.contains(notLogged));
    QTRY_VERIFY(log.contains("call onFinished"));
}

void TestProxyThread::refusesTooLongName()
{
    LogCapture log;
    Relay r;
    QVERIFY(r.connect());
    // A 300-character name is forwarded untouched but not taken as the publish name, and the log
    // reports its length.
    const QByteArray session = publishSession(QByteArray(300, 'n'));
    r.client.write(session);
    QCOMPARE(receive(*r.managerSide, session.size()), session);
    QCOMPARE(r.relay()->publishName(), QByteArray());

    // Once said is enough, and the stream keeps flowing.
    r.client.write(session);
    QCOMPARE(receive(*r.managerSide, session.size()), session);
    QCOMPARE(log.count("STREAM KEY TOO LONG 300"), 1);
}

void TestProxyThread::endsOnExitFromOutside()
{
    Relay r;
    QVERIFY(r.connect("\x03"));
    // Called from the test's thread, this ends the relay's event loop; both of its sockets must
    // then be closed, not left open.
    r.relay()->exit(0);
    QTRY_VERIFY(r.relay()->isFinished());
    QTRY_COMPARE(r.client.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(r.managerSide->state(), QAbstractSocket::UnconnectedState);
}

void TestProxyThread::endsOnBadDescriptor()
{
    LogCapture log;
    QTcpServer manager;
    // -1 is no descriptor, so the hand-over fails: handOverFailed is expected once, and the relay
    // never connects to the manager. The relay lives on the stack, so wait() must return before it
    // is destroyed.
    ProxyThread relay(-1, listenOnLoopback(manager), nullptr);
    SignalRecorder failed(&relay, &ProxyThread::handOverFailed);
    relay.start();
    QVERIFY(relay.wait(5000));
    QVERIFY(log.contains("ProxyThread: ERROR setSocketDescriptor"));
    QCOMPARE(failed.count(), 1);
    QTRY_VERIFY(log.contains("call onFinished"));
    QVERIFY(!manager.hasPendingConnections());
}

// Only sockets and timers are used, so a core application is enough and no QGuiApplication is
// made.
QTEST_GUILESS_MAIN(TestProxyThread)
#include "tst_proxythread.moc"
