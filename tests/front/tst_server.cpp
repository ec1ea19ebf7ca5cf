/*
 * Tests Server from start to stop. Start marks each line Wait or Disable by its key and builds a
 * pool of stream managers, whose ports count up from lastManagerPort; stop sets every line back to
 * NotActive. bindStreamKey gives a manager the sender of the first free line whose key matches
 * exactly, and bindingSettings turns line and global options into a manager's settings. Over TCP,
 * a full pool sends an overload reply and grows, while a silent or failed connection gives its
 * manager back. LogCapture and SignalRecorder check what the server logs and emits.
 */
#include "bindingsettings.h"
#include "freeport.h"
#include "logcapture.h"
#include "ndioutput.h"
#include "server.h"
#include "signalrecorder.h"
#include "streammanager.h"
#include "testlines.h"

#include <QTcpSocket>
#include <QtTest>
#include <climits>

namespace {
// Lets a test hand the server a connection of its own making.
class ExposedServer : public Server
{
public:
    using Server::Server;
    using Server::incomingConnection;
};

bool connectTo(QTcpSocket& socket, quint16 port)
{
    // Waits up to five seconds; false means no connection was made.
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}
}

class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void startSetsStatesAndCreatesPool();
    void startRefused_data();
    void startRefused();
    void bindsFirstFreeLineWithExactKey();
    void keyTypedAfterStartBinds();
    void stoppedServerBindsNothing();
    void maxDelayAndRecordPath_data();
    void maxDelayAndRecordPath();
    void overloadedServerRepliesAndGrows();
    void silentPublisherFreesItsManager();
    void failedHandOverKeepsManagerFree();

private:
    // Listening, with its first pool of managers waiting.
    std::unique_ptr<ExposedServer> startedServer(TestLines& lines, int pool);
    quint16 m_port = 0;
    int m_instance = -1;
};

void TestServer::init()
{
    // Runs before each test, so every test gets its own free loopback port and instance index.
    m_port = freeLoopbackPort();
    m_instance = freeInstanceIndex();
    QVERIFY(m_instance >= 0);
}

std::unique_ptr<ExposedServer> TestServer::startedServer(TestLines& lines, int pool)
{
    // The server is returned only if it starts and reaches exactly pool free managers within ten
    // seconds; otherwise nullptr, which callers QVERIFY.
    auto server = std::make_unique<ExposedServer>(m_instance, "A", "", lines.list());
    if (!server->start(QHostAddress::LocalHost, m_port))
        return nullptr;
    if (!QTest::qWaitFor([&] { return server->freeManagerCount() == pool; }, 10000))
        return nullptr;
    return server;
}

void TestServer::startSetsStatesAndCreatesPool()
{
    TestLines lines({"a", "", "b"});
    // Instance 0 is used so that absolute manager port numbers can be checked.
    Server server(0, "A", "$INSTANCE $LINE", lines.list());
    LogCapture log;
    QVERIFY(server.start(QHostAddress::LocalHost, m_port));
    QVERIFY(server.isStarted());
    QCOMPARE(lines[0].state(), LineState::Wait);
    // A blank key disables its line at start.
    QCOMPARE(lines[1].state(), LineState::Disable);
    QCOMPARE(lines[2].state(), LineState::Wait);
    // Four managers are created, each moving the port up by one from 60100, so the last is 60104,
    // and the log shows all four.
    QCOMPARE(server.lastManagerPort(), 60104);
    for (int port = 60101; port <= 60104; ++port)
        QVERIFY2(log.contains(QString("m_last_smgr_port: %1").arg(port)), qPrintable(QString::number(port)));
    QVERIFY(log.contains("create StreamManager pool: 4"));
    QTRY_COMPARE(server.freeManagerCount(), 4);
    QTRY_COMPARE(lines[0].pictureState(), LineState::Wait);
    // DISABLE keeps the picture of the state before it.
    QCOMPARE(lines[1].pictureState(), LineState::NotActive);

    // Stop empties the pool and sets every line to NotActive, the disabled one included.
    server.stop();
    QVERIFY(!server.isStarted());
    QVERIFY(!server.isListening());
    QCOMPARE(server.freeManagerCount(), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines[i].state(), LineState::NotActive);

    // The counter goes on where it stopped.
    QVERIFY(server.start(QHostAddress::LocalHost, m_port));
    // Four more managers after 60104 give 60108.
    QCOMPARE(server.lastManagerPort(), 60108);
    QTRY_COMPARE(server.freeManagerCount(), 4);
}

void TestServer::startRefused_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Keys made only of whitespace count as no key, while a key with spaces around it still
    // counts.
    QTest::newRow("no key") << QStringList{"", ""} << false << "Setup error" << "Please enter one stream key";
    QTest::newRow("only spaces") << QStringList{"  ", "\t"} << false << "Setup error"
                                 << "Please enter one stream key";
    QTest::newRow("port taken") << QStringList{"a"} << true << "Warning"
                                << "Port %1 not available\nPlease enter other port ( Settings )";
}

void TestServer::startRefused()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, portTaken);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QTcpServer occupant;
    // A listener already on m_port makes the server's own listen fail.
    if (portTaken)
        QVERIFY(occupant.listen(QHostAddress::LocalHost, m_port));
    TestLines lines(keys);
    Server server(m_instance, "A", "", lines.list());
    SignalRecorder messages(&server, &Server::criticalMessage);
    QVERIFY(!server.start(QHostAddress::LocalHost, m_port));
    QVERIFY(!server.isStarted());
    QVERIFY(!server.isListening());
    // Exactly one criticalMessage is emitted, with the port filled into the text.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QStringList{title, text.arg(m_port)}));
    // A refused start creates no manager, so the port stays at its base for the instance.
    QCOMPARE(server.lastManagerPort(), 60100 + 100 * m_instance);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(lines[i].state(), LineState::NotActive);
}

void TestServer::bindsFirstFreeLineWithExactKey()
{
    TestLines lines({"other", "same", " same ", "same"});
    Server server(m_instance, "A", "", lines.list());
    QVERIFY(server.start(QHostAddress::LocalHost, m_port));
    QCOMPARE(lines[2].state(), LineState::Wait);  // surrounding spaces still make a key

    // Managers that never listen: binding is all that is asked of them here.
    StreamManager first(&server), second(&server), third(&server), spaced(&server);
    QCOMPARE(server.bindStreamKey(&first, "same"), server.ndiSender(1));
    QCOMPARE(server.bindStreamKey(&second, "same"), server.ndiSender(3));
    QCOMPARE(server.bindStreamKey(&third, "same"), nullptr);
    // Matching is case-sensitive, an empty key never binds, and " same " binds only the line whose
    // key has the same spaces.
    QCOMPARE(server.bindStreamKey(&third, "Same"), nullptr);
    QCOMPARE(server.bindStreamKey(&third, ""), nullptr);
    QCOMPARE(server.bindStreamKey(&spaced, " same "), server.ndiSender(2));
    // Only senders of bound lines become active.
    QVERIFY(server.ndiSender(1)->isActive());
    QVERIFY(!server.ndiSender(0)->isActive());
    QCOMPARE(lines[1].state(), LineState::Connected);
    QCOMPARE(lines[3].state(), LineState::Connected);
    QCOMPARE(lines[0].state(), LineState::Wait);
    QVERIFY(lines[1].hasStreamManager());
    QTRY_COMPARE(lines[1].pictureState(), LineState::Connected);

    // After stop, no line is still bound to a manager.
    server.stop();
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(lines[i].state(), LineState::NotActive);
        QVERIFY(!lines[i].hasStreamManager());
    }
}

void TestServer::keyTypedAfterStartBinds()
{
    TestLines lines({"a", ""});
    Server server(m_instance, "A", "", lines.list());
    QVERIFY(server.start(QHostAddress::LocalHost, m_port));
    QCOMPARE(lines[1].state(), LineState::Disable);
    StreamManager manager(&server);
    // A line disabled at start still binds once its key is set, since keys are compared when
    // bindStreamKey is called.
    QCOMPARE(server.bindStreamKey(&manager, "late"), nullptr);
    lines.setKey(1, "late");
    QCOMPARE(server.bindStreamKey(&manager, "late"), server.ndiSender(1));
    QCOMPARE(lines[1].state(), LineState::Connected);
    server.stop();
}

void TestServer::stoppedServerBindsNothing()
{
    TestLines lines({"a"});
    Server server(m_instance, "A", "", lines.list());
    StreamManager manager(&server);
    // bindStreamKey returns nullptr both before start and after stop, and the line stays
    // NotActive.
    QCOMPARE(server.bindStreamKey(&manager, "a"), nullptr);
    QVERIFY(server.start(QHostAddress::LocalHost, m_port));
    server.stop();
    QCOMPARE(server.bindStreamKey(&manager, "a"), nullptr);
    QCOMPARE(lines[0].state(), LineState::NotActive);
}

void TestServer::maxDelayAndRecordPath_data()
{
    QTest::addColumn<int>("startDelay");
    QTest::addColumn<int>("maxDelay");
    QTest::addColumn<int>("expectedMax");
    QTest::addColumn<bool>("rewritten");
    // A maxDelay of 0 means unlimited and gives INT_MAX; a max below start is rewritten and
    // logged, here 3400 for a start of 3000; equal or higher values are kept.
    QTest::newRow("unlimited") << 3000 << 0 << INT_MAX << false;
    QTest::newRow("below start") << 3000 << 1000 << 3400 << true;
    QTest::newRow("equal") << 1000 << 1000 << 1000 << false;
    QTest::newRow("above start") << 100 << 1000 << 1000 << false;
}

void TestServer::maxDelayAndRecordPath()
{
    QFETCH(int, startDelay);
    QFETCH(int, maxDelay);
    QFETCH(int, expectedMax);
    QFETCH(bool, rewritten);
    LineOptions options;
    options.startDelay = startDelay;
    options.maxDelay = maxDelay;
    options.inputFps = 50;
    options.ignoreAudio = true;
    options.record = true;
    GlobalProcessing global;
    global.forceUyvy = true;
    global.hwDeviceType = 2;
    global.decoderThreads = 3;
    LogCapture log;
    // Line number 2 gives lineIndex 1; the record path is the directory, "Line_" with the number,
    // the given time as year_month_day_hour_minute_second, and ".flv".
    const StreamSettings s = bindingSettings(2, options, global, "/rec", QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9)));
    QCOMPARE(s.maxDelay, expectedMax);
    QCOMPARE(s.startDelay, startDelay);
    QCOMPARE(log.contains(QString("re-write MaxBuffer: %1").arg(expectedMax)), rewritten);
    QCOMPARE(s.lineIndex, 1);
    QCOMPARE(s.inputFps, 50);
    QVERIFY(s.ignoreAudio);
    QVERIFY(s.forceUyvy);
    QCOMPARE(s.hwDeviceType, 2);
    QCOMPARE(s.decoderThreads, 3);
    QCOMPARE(s.recordPath, QString("/rec/Line_2_2024_03_01_14_05_09.flv"));
    options.record = false;
    // With recording off the path is empty, whatever the time.
    QVERIFY(bindingSettings(2, options, global, "/rec", QDateTime::currentDateTime()).recordPath.isEmpty());
}

void TestServer::overloadedServerRepliesAndGrows()
{
    TestLines lines({"a"});
    const auto started = startedServer(lines, 2);
    QVERIFY(started);
    Server& server = *started;
    SignalRecorder notifications(&server, &Server::notification);
    // Taken before the overload, so the growth can be measured from it.
    const int lastPort = server.lastManagerPort();

    // Two publishers that have not said anything yet take both managers.
    QTcpSocket busy1, busy2;
    QVERIFY(connectTo(busy1, m_port));
    QVERIFY(connectTo(busy2, m_port));
    // Connections that send nothing still hold their managers, leaving none free.
    QTRY_COMPARE(server.freeManagerCount(), 0);

    LogCapture log;
    QTcpSocket rejected;
    QVERIFY(connectTo(rejected, m_port));
    QByteArray reply;
    // Reads on every poll while waiting for the server to close the socket, then once more after
    // the close, so the whole reply is collected.
    QTRY_VERIFY((reply += rejected.readAll(), rejected.state() == QAbstractSocket::UnconnectedState));
    reply += rejected.readAll();
    QCOMPARE(reply, QByteArray("Server is overloaded, try again later...\r\n"));
    QVERIFY(log.contains("no free workers, close incomming connection"));
    QCOMPARE(notifications.count(), 1);
    QCOMPARE(notifications.at(0),
             (QStringList{"Warning #103", "No free worker.The app allocates additional workers."}));
    // An overload adds five managers, moving the port counter by 5, and brings exactly one
    // notification.
    QCOMPARE(server.lastManagerPort(), lastPort + 5);

    // The five new managers are free; the two busy clients still hold the original two.
    QTRY_COMPARE(server.freeManagerCount(), 5);
    QTcpSocket served;
    QVERIFY(connectTo(served, m_port));
    QTRY_COMPARE(server.freeManagerCount(), 4);
    QCOMPARE(served.state(), QAbstractSocket::ConnectedState);
    // A connection that gets a manager receives no bytes: no overload text and no new
    // notification.
    QCOMPARE(served.bytesAvailable(), 0);
    QCOMPARE(notifications.count(), 1);
}

// The relay gives up on a connection that says nothing; its manager waits again.
void TestServer::silentPublisherFreesItsManager()
{
    TestLines lines({"a"});
    const auto server = startedServer(lines, 2);
    QVERIFY(server);
    LogCapture log;
    QTcpSocket silent;
    QVERIFY(connectTo(silent, m_port));
    QTRY_COMPARE(server->freeManagerCount(), 1);
    // Twenty seconds, allowing for the relay's wait before it gives up on a silent client.
    QTRY_VERIFY_WITH_TIMEOUT(silent.state() == QAbstractSocket::UnconnectedState, 20000);
    QVERIFY(log.contains("ProxyThread finished (no data from client)"));
    QTRY_COMPARE(server->freeManagerCount(), 2);
    // The counter moved only for the first pool of two, so the pool never grew.
    QCOMPARE(server->lastManagerPort(), 60100 + 100 * m_instance + 2);
}

void TestServer::failedHandOverKeepsManagerFree()
{
    TestLines lines({"a"});
    const auto server = startedServer(lines, 2);
    QVERIFY(server);
    LogCapture log;
    // Descriptor -1 cannot be taken over, and the manager must return to the pool.
    server->incomingConnection(-1);
    QTRY_VERIFY(log.contains("ProxyThread: ERROR setSocketDescriptor"));
    QTRY_COMPARE(server->freeManagerCount(), 2);
    QCOMPARE(server->lastManagerPort(), 60100 + 100 * m_instance + 2);

    // Both managers still serve: two connections take them without an overload reply.
    QTcpSocket one, two;
    QVERIFY(connectTo(one, m_port));
    QVERIFY(connectTo(two, m_port));
    QTRY_COMPARE(server->freeManagerCount(), 0);
    // No overload reply was logged, so both managers were still usable after the failed hand-over.
    QVERIFY(!log.contains("no free workers"));
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
