// Misbehaving clients on the public port while a real publisher streams through it: the
// stream goes on untouched, the next publisher is still served, and the pool of stream
// managers gets every manager back.

#include "ffmpegpublisher.h"
#include "freeport.h"
#include "hostileattack.h"
#include "ndipictures.h"
#include "server.h"
#include "signalrecorder.h"
#include "testlines.h"

#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {
constexpr int kBindTimeoutMs = 20000;
constexpr int kAttackTimeoutMs = HostileAttack::kPatienceMs + 10000;
constexpr double kRateTolerance = 0.1;
const QString kStreamingKey = "k1";
const QString kSecondKey = "k2";

int64_t drops(const Line& line)
{
    return int64_t(line.statusRecord()["in_drops"].toDouble());
}
}

class TestHostileConnections : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void streamGoesOnUnderAttack_data();
    void streamGoesOnUnderAttack();

private:
    // Every manager the server made has a port of its own.
    int poolSize() const { return m_server->lastManagerPort() - m_portBase; }
    Line& line(int index) { return (*m_lines)[index]; }
    void serveSecondPublisher();

    quint16 m_port = 0;
    int m_portBase = 0;
    std::unique_ptr<TestLines> m_lines;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<FfmpegPublisher> m_streaming;
};

// One publisher streams on line 1 through every attack.
void TestHostileConnections::initTestCase()
{
    m_port = freeLoopbackPort();
    const int instance = freeInstanceIndex(Server::kMaxPoolSize);
    QVERIFY(instance >= 0);
    m_portBase = Server::kPortBase + Server::kPortsPerInstance * instance;
    m_lines = std::make_unique<TestLines>(QStringList{kStreamingKey, kSecondKey});
    m_server = std::make_unique<Server>(instance, "H", "$INSTANCE-$LINE", m_lines->list());
    QVERIFY(m_server->start(QHostAddress::LocalHost, m_port));
    QTRY_COMPARE(m_server->freeManagerCount(), 4);
    m_streaming = std::make_unique<FfmpegPublisher>(smallStream(kStreamingKey, 600));
    m_streaming->start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(line(0).state(), LineState::Connected, kBindTimeoutMs);
    // Past the start, while pacing settles.
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(m_server->ndiSender(0)) >= 2 * kSmallStreamFps, kBindTimeoutMs);
}

void TestHostileConnections::cleanupTestCase()
{
    m_streaming.reset();
    m_server.reset();
    m_lines.reset();
}

void TestHostileConnections::streamGoesOnUnderAttack_data()
{
    using Kind = HostileAttack::Kind;
    QTest::addColumn<HostileAttack::Kind>("kind");
    QTest::addColumn<bool>("serverCloses");
    QTest::newRow("random bytes") << Kind::RandomBytes << true;
    QTest::newRow("truncated handshake, then silence") << Kind::TruncatedHandshakeThenSilence << true;
    QTest::newRow("truncated handshake, then close") << Kind::TruncatedHandshakeThenClose << false;
    QTest::newRow("garbage chunks after the handshake") << Kind::GarbageAfterHandshake << true;
    QTest::newRow("publish with a 64 KiB name") << Kind::LongPublishName << true;
    QTest::newRow("one byte a second") << Kind::OneBytePerSecond << true;
    QTest::newRow("a thousand connections at once") << Kind::ThousandConnections << false;
}

void TestHostileConnections::streamGoesOnUnderAttack()
{
    QFETCH(HostileAttack::Kind, kind);
    QFETCH(bool, serverCloses);
    const bool flood = kind == HostileAttack::Kind::ThousandConnections;
    QVERIFY(m_streaming->isRunning());
    QCOMPARE(line(0).state(), LineState::Connected);
    const int poolBefore = poolSize();
    QTRY_COMPARE(m_server->freeManagerCount(), poolBefore - 1);

    SignalRecorder streamingStates(&line(0), &Line::stateChanged);
    SignalRecorder secondStates(&line(1), &Line::stateChanged);
    SignalRecorder notifications(m_server.get(), &Server::notification);
    const NdiOutput* output = m_server->ndiSender(0);
    const uint64_t picturesBefore = picturesSent(output);
    const int64_t dropsBefore = drops(line(0));
    QElapsedTimer period;
    period.start();
    {
        // A name that begins like line 2's key and goes on with a query: cut anywhere, it
        // would take line 2.
        HostileAttack attack(kind, m_port, kSecondKey.toLatin1() + "?");
        QTRY_VERIFY_WITH_TIMEOUT(attack.hasStruck(), kAttackTimeoutMs);
        // Served while a connection that stays is still open; a flood is let pass first.
        if (!flood)
            serveSecondPublisher();
        QTRY_VERIFY_WITH_TIMEOUT(attack.isOver(), kAttackTimeoutMs);
        QVERIFY2(attack.problem().isEmpty(), qPrintable(attack.problem()));
        QCOMPARE(attack.closedByServer(), serverCloses ? 1 : 0);
        if (flood)
            QCOMPARE(attack.connectionsMade(), HostileAttack::kFloodSize);
    }
    if (flood) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->freeManagerCount(), poolSize() - 1, kAttackTimeoutMs);
        serveSecondPublisher();
    }
    if (QTest::currentTestFailed())
        return;
    const double seconds = period.elapsed() / 1000.0;

    const double rate = double(picturesSent(output) - picturesBefore) / seconds;
    QVERIFY2(qAbs(rate - kSmallStreamFps) <= kSmallStreamFps * kRateTolerance,
             qPrintable(QString("%1 pictures a second over %2 s").arg(rate).arg(seconds)));
    QCOMPARE(drops(line(0)), dropsBefore);
    QCOMPARE(streamingStates.count(), 0);
    QCOMPARE(line(0).state(), LineState::Connected);
    QVERIFY(m_streaming->isRunning());
    // Our publisher came and went; nothing else took line 2.
    QCOMPARE(secondStates.count(), 2);

    if (flood) {
        QVERIFY2(poolSize() <= Server::kMaxPoolSize, qPrintable(QString::number(poolSize())));
        QVERIFY(notifications.count() >= 1);
    } else {
        QCOMPARE(poolSize(), poolBefore);
        QCOMPARE(notifications.count(), 0);
    }
    // Every manager waits again: none is held by what the attack left behind.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->freeManagerCount(), poolSize() - 1, kBindTimeoutMs);
    // Nor is any overload reply still pending.
    QTRY_VERIFY(m_server->findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

void TestHostileConnections::serveSecondPublisher()
{
    FfmpegPublisher publisher(smallStream(kSecondKey, 60));
    publisher.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(line(1).state(), LineState::Connected, kBindTimeoutMs);
    const NdiOutput* output = m_server->ndiSender(1);
    const uint64_t before = picturesSent(output);
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(output) >= before + kSmallStreamFps, kBindTimeoutMs);
    publisher.kill();
    QTRY_COMPARE_WITH_TIMEOUT(line(1).state(), LineState::Wait, kBindTimeoutMs);
}

QTEST_MAIN(TestHostileConnections)
#include "tst_hostileconnections.moc"
