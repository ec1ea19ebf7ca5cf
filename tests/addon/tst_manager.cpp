/*
 * Runs Manager against a RelaySimulator that each test function creates fresh and deletes
 * afterwards. Manager gets an entry of the form host[:port], a target host and a target port. The
 * tests check the greeting on the relay's control channel, how "port*key" reply lines become three
 * keyed data connections and a public RTMP address, and that entries without a host are refused.
 * They also cover failure when the relay is unreachable, what stop() closes, and publishers
 * reaching a LocalServer through the relay. LogCapture lets tests count Manager's log messages.
 */
#include "localserver.h"
#include "logcapture.h"
#include "manager.h"
#include "relaysimulator.h"

#include <QSignalSpy>
#include <QtTest>

using Keys = QList<QByteArray>;

class TestManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void greetsWithKeyAndWishedPort_data();
    void greetsWithKeyAndWishedPort();
    void replyLinesOpenThreeStandbyPeersEach_data();
    void replyLinesOpenThreeStandbyPeersEach();
    void entryWithoutHostConnectsNowhere_data();
    void entryWithoutHostConnectsNowhere();
    void unreachableRelayReportsFailure();
    void stopClosesChannelAndEveryPeer();
    void publishersAreHandedToTheLocalServer();

private:
    RelaySimulator* m_relay = nullptr;
};

// A new simulator per test, because start() binds the fixed ports 8080 and 8082; cleanup deletes
// it so the next test can bind again.
void TestManager::init()
{
    m_relay = new RelaySimulator;
    QVERIFY(m_relay->start());
}

void TestManager::cleanup()
{
    delete m_relay;
    m_relay = nullptr;
}

void TestManager::greetsWithKeyAndWishedPort_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("greeting");
    // The expected greeting is the key followed by the port after the colon, or the key alone when
    // no port is given.
    QTest::newRow("wished-for port") << ":1940" << QByteArray("quietharborkey1940\r\n");
    QTest::newRow("no port") << "" << QByteArray("quietharborkey\r\n");
}

void TestManager::greetsWithKeyAndWishedPort()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, greeting);
    LogCapture log;
    Manager manager;
    // The simulator listens on 8080 only, so a greeting there proves the port was not 1940.
    QVERIFY(manager.start(m_relay->host() + suffix, QStringLiteral("127.0.0.1"), 1935));
    // The whole greeting list is compared, so exactly one line must arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->greetings(), Keys{greeting}, 10000);
    QCOMPARE(m_relay->controlConnections(), 1);
    QVERIFY(log.contains("manager connected"));
}

void TestManager::replyLinesOpenThreeStandbyPeersEach_data()
{
    QTest::addColumn<QList<QByteArray>>("writes"); // each is one write on the control channel
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("ignored");
    QTest::newRow("one line") << QList<QByteArray>{"31001*K\r\n"} << QStringList{"31001"}
                              << Keys{"K", "K", "K"} << 0;
    QTest::newRow("second line on the same channel")
        << QList<QByteArray>{" 31001*K \r\n", "31002*K2\r\n"} << QStringList{"31001", "31002"}
        << Keys{"K", "K", "K", "K2", "K2", "K2"} << 0;
    QTest::newRow("two lines in one write") << QList<QByteArray>{"31001*A\r\n31002*B\r\n"}
                                            << QStringList{"31001", "31002"}
                                            << Keys{"A", "A", "A", "B", "B", "B"} << 0;
    // The first write holds no line ending, so the manager has to keep the partial line until
    // "01*K\r\n" completes it.
    QTest::newRow("line split over two writes") << QList<QByteArray>{"310", "01*K\r\n"}
                                                << QStringList{"31001"} << Keys{"K", "K", "K"} << 0;
    // Five lines lack a port, a key or both and are each logged as ignored; only the sixth opens
    // peers.
    QTest::newRow("bad lines are ignored")
        << QList<QByteArray>{"\r\n", "31001\r\n", "*\r\n", "31001*\r\n", "*K\r\n", "31003*K3\r\n"}
        << QStringList{"31003"} << Keys{"K3", "K3", "K3"} << 5;
}

void TestManager::replyLinesOpenThreeStandbyPeersEach()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, ports);
    QFETCH(Keys, keys);
    QFETCH(int, ignored);

    LogCapture log;
    Manager manager;
    QSignalSpy addresses(&manager, &Manager::onPublicPortInfo);
    QVERIFY(manager.start(m_relay->host(), QStringLiteral("127.0.0.1"), 1935));
    // sendControl writes only to connected sockets, so the greeting is awaited first to be sure
    // the channel exists.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->greetings().size(), 1, 10000);
    for (const QByteArray& bytes : writes) {
        m_relay->sendControl(bytes);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("onManagerRead"), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys(), keys, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(addresses.count(), ports.size(), 10000);
    for (int i = 0; i < ports.size(); ++i)
        QCOMPARE(addresses.at(i).at(0).toString(),
                 QStringLiteral("rtmp://%1:%2/live").arg(m_relay->host(), ports.at(i)));
    QCOMPARE(log.count("-- IGNORED PROXY LINE"), ignored);
    // Exactly three data connections per valid line, with none besides.
    QCOMPARE(m_relay->dataConnections(), keys.size());
}

void TestManager::entryWithoutHostConnectsNowhere_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("empty choice") << "";
    QTest::newRow("port only") << ":1940";
    // Whitespace before the colon counts as no host.
    QTest::newRow("blank host") << "  :1940";
}

void TestManager::entryWithoutHostConnectsNowhere()
{
    QFETCH(QString, entry);
    LogCapture log;
    Manager manager;
    QVERIFY(!manager.start(entry, QStringLiteral("127.0.0.1"), 1935));
    QVERIFY(log.contains("NO PROXY HOST"));
    QVERIFY(!log.contains("manager connected"));
    // The relay saw no control connection at all.
    QCOMPARE(m_relay->controlConnections(), 0);
}

void TestManager::unreachableRelayReportsFailure()
{
    LogCapture log;
    const QString host = m_relay->host();
    delete m_relay; // its 8080 is closed now, so the connection is refused at once
    // The replacement is never started, so nothing listens on the old address; it exists only for
    // cleanup() to delete.
    m_relay = new RelaySimulator;
    Manager manager;
    QVERIFY(!manager.start(host, QStringLiteral("127.0.0.1"), 1935));
    QVERIFY(log.contains("NO CONNECTION TO SERVER"));
}

void TestManager::stopClosesChannelAndEveryPeer()
{
    // With a reply key, the greeting is answered at once, and the manager opens three standby
    // peers.
    m_relay->setAutoReplyKey("KS");
    Manager manager;
    QVERIFY(manager.start(m_relay->host(), QStringLiteral("127.0.0.1"), 1935));
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 3, 10000);
    QCOMPARE(m_relay->openControlConnections(), 1);

    // Logging is captured only from here on, so the counts below cover stop() alone.
    LogCapture log;
    manager.stop();
    QCOMPARE(log.count("stop peer"), 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->openControlConnections(), 0, 10000);
    for (int i = 0; i < 3; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataSocket(i)->state(), QAbstractSocket::UnconnectedState, 10000);
    // Peers closed by stop() must not ask for replacements, so the data connection count stays at
    // three.
    QCOMPARE(log.count("WAKE UP NEXT PEER"), 0);
    QCOMPARE(m_relay->dataConnections(), 3);
}

void TestManager::publishersAreHandedToTheLocalServer()
{
    m_relay->setAutoReplyKey("KP");
    LocalServer local;
    Manager manager;
    QSignalSpy addresses(&manager, &Manager::onPublicPortInfo);
    // The target port is the LocalServer, so forwarded publisher bytes can be checked there.
    QVERIFY(manager.start(m_relay->host() + ":1940", QStringLiteral("127.0.0.1"), local.serverPort()));
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 3, 10000);
    // One greeting gives one public port and thus exactly one address signal.
    QCOMPARE(addresses.count(), 1);
    const QUrl publicUrl(addresses.at(0).at(0).toString());
    QCOMPARE(publicUrl.host(), m_relay->host());
    QCOMPARE(publicUrl.port(), int(m_relay->lastPublicPort()));

    // One after another, then two at once: each takes a standby connection and adds one more.
    QTcpSocket first;
    first.connectToHost(m_relay->host(), quint16(publicUrl.port()));
    QVERIFY(first.waitForConnected(5000));
    first.write("first publisher");
    // The first publisher's bytes open the first connection to the local server and arrive there
    // unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(local.connections(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(local.received(0), QByteArray("first publisher"), 10000);
    local.socket(0)->write("server answer");
    QByteArray answer;
    // readAll is appended on each retry, because the answer can arrive in more than one read.
    QTRY_COMPARE_WITH_TIMEOUT((answer += first.readAll()), QByteArray("server answer"), 10000);
    // Taking a standby peer leads to one replacement, giving four keys.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 4, 10000);
    first.disconnectFromHost();
    // Closing the publisher is expected to close the local connection as well.
    QTRY_COMPARE_WITH_TIMEOUT(local.socket(0)->state(), QAbstractSocket::UnconnectedState, 10000);

    QTcpSocket second;
    QTcpSocket third;
    for (QTcpSocket* publisher : {&second, &third}) {
        publisher->connectToHost(m_relay->host(), quint16(publicUrl.port()));
        QVERIFY(publisher->waitForConnected(5000));
    }
    second.write("second");
    third.write("third");
    QTRY_COMPARE_WITH_TIMEOUT(local.connections(), 3, 10000);
    QStringList received;
    // 11 is the combined length of "second" (6) and "third" (5); the two local connections may
    // pair in either order, so the results are sorted.
    QTRY_VERIFY_WITH_TIMEOUT(local.received(1).size() + local.received(2).size() == 11, 10000);
    received << local.received(1) << local.received(2);
    received.sort();
    QCOMPARE(received, (QStringList{"second", "third"}));
    // The used peer asked for nothing more when it closed; each new publisher asked once.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 6, 10000);
    for (const QByteArray& key : m_relay->dataKeys())
        QCOMPARE(key, QByteArray("KP"));
}

QTEST_GUILESS_MAIN(TestManager)
#include "tst_manager.moc"
