/*
 * Runs one Peer against the RelaySimulator's data port and a LocalServer standing in as the
 * target. startStandby starts the peer with key K7 and waits for its key line, then returns the
 * relay's side of that data connection. Through it the tests send bytes as a publisher would. They
 * check that the peer connects to the target only after data comes, forwards every byte in both
 * directions, and closes both sides when either one ends. The needNextPeer signal and the "WAKE UP
 * NEXT PEER" log count how often a replacement is requested.
 */
#include "localserver.h"
#include "logcapture.h"
#include "peer.h"
#include "relaysimulator.h"

#include <QSignalSpy>
#include <QtTest>

class TestPeer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sendsKeyLineWhenConnected();
    void asksForOneReplacement_data();
    void asksForOneReplacement();
    void forwardsEveryPieceBeforeLocalConnection_data();
    void forwardsEveryPieceBeforeLocalConnection();
    void copiesLocalBytesBackToRelay();
    void unreachableTargetClosesRelaySide();

private:
    // Starts the peer against the simulator and waits until the relay holds its key line;
    // the relay's side of the data connection, or null if no key line came.
    QTcpSocket* startStandby(Peer& peer, quint16 targetPort);

    RelaySimulator* m_relay = nullptr;
};

void TestPeer::init()
{
    m_relay = new RelaySimulator;
    QVERIFY(m_relay->start());
}

void TestPeer::cleanup()
{
    delete m_relay;
    m_relay = nullptr;
}

QTcpSocket* TestPeer::startStandby(Peer& peer, quint16 targetPort)
{
    // 8082 is the simulator's data port.
    peer.start(QStringLiteral("K7"), m_relay->host(), 8082, QStringLiteral("127.0.0.1"), targetPort);
    // The only data connection is index 0, so the relay's side is returned once its key arrives.
    if (!QTest::qWaitFor([this] { return m_relay->dataKeys().size() == 1; }, 10000))
        return nullptr;
    return m_relay->dataSocket(0);
}

void TestPeer::sendsKeyLineWhenConnected()
{
    LogCapture log;
    LocalServer local;
    Peer peer;
    QVERIFY(startStandby(peer, local.serverPort()));
    QCOMPARE(m_relay->dataKeys(), QList<QByteArray>{"K7"});
    QVERIFY(log.contains("PEER CONNECTED TO PROXY"));
    // A standby peer must not open a connection to the target before the relay sends anything.
    QCOMPARE(local.connections(), 0);
}

void TestPeer::asksForOneReplacement_data()
{
    QTest::addColumn<bool>("publisher");   // the relay hands it a publisher first
    QTest::addColumn<bool>("stopped");     // the peer is stopped before its sockets close
    QTest::addColumn<bool>("localCloses"); // the local side closes instead of the relay
    QTest::addColumn<int>("requests");
    QTest::newRow("used, relay closes later") << true << false << false << 1;
    QTest::newRow("used, local closes later") << true << false << true << 1;
    QTest::newRow("standby closed by relay") << false << false << false << 1;
    // A replacement is expected in every case except a standby stopped by stop().
    QTest::newRow("stopped standby") << false << true << false << 0;
}

void TestPeer::asksForOneReplacement()
{
    QFETCH(bool, publisher);
    QFETCH(bool, stopped);
    QFETCH(bool, localCloses);
    QFETCH(int, requests);

    LogCapture log;
    LocalServer local;
    Peer peer;
    QSignalSpy spy(&peer, &Peer::needNextPeer);
    QTcpSocket* relaySide = startStandby(peer, local.serverPort());
    QVERIFY(relaySide);

    if (publisher) {
        relaySide->write("\x03rtmp-handshake");
        QTRY_COMPARE_WITH_TIMEOUT(local.received(0), QByteArray("\x03rtmp-handshake"), 10000);
        // The request for the next peer already comes when the first bytes are forwarded, and it
        // stays at one after the close.
        QCOMPARE(spy.count(), 1);
    }
    if (stopped) {
        peer.stop();
        QVERIFY(log.contains("stop peer"));
    }
    if (localCloses) {
        local.socket(0)->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("PEER LEFT DISCONNECT"), 10000);
    } else {
        relaySide->disconnectFromHost();
        // A stopped peer is not expected to log the relay side's disconnect.
        if (!stopped)
            QTRY_VERIFY_WITH_TIMEOUT(log.contains("PEER RIGHT DISCONNECT"), 10000);
    }
    // Both sides end up closed whichever side ended first.
    QTRY_COMPARE_WITH_TIMEOUT(relaySide->state(), QAbstractSocket::UnconnectedState, 10000);
    if (publisher)
        QTRY_COMPARE_WITH_TIMEOUT(local.socket(0)->state(), QAbstractSocket::UnconnectedState, 10000);
    QCOMPARE(spy.count(), requests);
    QCOMPARE(log.count("WAKE UP NEXT PEER"), requests);
}

void TestPeer::forwardsEveryPieceBeforeLocalConnection_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::newRow("one piece") << QList<QByteArray>{"abcdef"};
    QTest::newRow("three pieces") << QList<QByteArray>{"abc", "def", "ghi"};
    // The 70000-byte piece is larger than 65536, and the first piece contains a NUL byte.
    QTest::newRow("binary pieces") << QList<QByteArray>{QByteArray("\0\1\2", 3), QByteArray(70000, 'x')};
}

void TestPeer::forwardsEveryPieceBeforeLocalConnection()
{
    QFETCH(QList<QByteArray>, pieces);
    LocalServer local;
    Peer peer;
    QSignalSpy spy(&peer, &Peer::needNextPeer);
    QTcpSocket* relaySide = startStandby(peer, local.serverPort());
    QVERIFY(relaySide);

    // Each piece reaches the kernel on its own before the peer's event loop sees any of them.
    QByteArray all;
    for (const QByteArray& piece : pieces) {
        relaySide->write(piece);
        QVERIFY(relaySide->waitForBytesWritten(5000));
        all += piece;
    }
    // Sizes are compared first, so the wait ends only after every piece has arrived, and then the
    // contents are checked.
    QTRY_COMPARE_WITH_TIMEOUT(local.received(0).size(), all.size(), 10000);
    QCOMPARE(local.received(0), all);
    QCOMPARE(local.connections(), 1);
    // One local connection and one replacement request, however many pieces arrived before it
    // connected.
    QCOMPARE(spy.count(), 1);
}

void TestPeer::copiesLocalBytesBackToRelay()
{
    LocalServer local;
    Peer peer;
    QTcpSocket* relaySide = startStandby(peer, local.serverPort());
    QVERIFY(relaySide);
    // These bytes make the peer open its connection to the target.
    relaySide->write("C0");
    QTRY_COMPARE_WITH_TIMEOUT(local.connections(), 1, 10000);
    local.socket(0)->write("S0S1");
    // No publisher is attached on the relay side, so the answer ends up in dataReceived(0).
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataReceived(0), QByteArray("S0S1"), 10000);
}

void TestPeer::unreachableTargetClosesRelaySide()
{
    LogCapture log;
    quint16 closedPort = 0;
    {
        LocalServer gone;
        // The server is destroyed at the end of this scope, so connecting to this port is refused.
        closedPort = gone.serverPort();
    }
    Peer peer;
    QSignalSpy spy(&peer, &Peer::needNextPeer);
    QTcpSocket* relaySide = startStandby(peer, closedPort);
    QVERIFY(relaySide);
    relaySide->write("publisher bytes");
    // The long timeout leaves room for the peer's own attempts to connect to the target.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("ERROR: CAN'T CONNECT TO TARGET"), 40000);
    QTRY_COMPARE_WITH_TIMEOUT(relaySide->state(), QAbstractSocket::UnconnectedState, 10000);
    // A peer whose target cannot be reached still asks for exactly one replacement.
    QCOMPARE(spy.count(), 1);
}

QTEST_GUILESS_MAIN(TestPeer)
#include "tst_peer.moc"
