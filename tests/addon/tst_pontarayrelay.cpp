// End to end through the relay: real publishers (the ffmpeg program) reach a Vantorel listener
// only through the relay simulator's public port and Pontaray's standby peers.

#include "ffmpegpublisher.h"
#include "relayedpublisher.h"
#include "freeport.h"
#include "manager.h"
#include "ndipictures.h"
#include "relaysimulator.h"
#include "server.h"
#include "testlines.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// Used for waits that depend on an external publisher process starting and pushing pictures
// through the relay, so it is longer than the 10 s used for relay bookkeeping.
constexpr int kBindTimeoutMs = 20000;
}

class TestPontarayRelay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void publishersOneAfterAnother();
    void twoPublishersAtOnce();

private:
    // Starts the listener and the control channel; the public port, or 0.
    quint16 connectThroughRelay(const QStringList& keys);

    // Created fresh in init for every test and destroyed last in cleanup, after everything that
    // holds connections to it.
    std::unique_ptr<RelaySimulator> m_relay;
    std::unique_ptr<TestLines> m_lines; // outlive the server, which stops them
    std::unique_ptr<Server> m_server;
    std::unique_ptr<Manager> m_manager;
};

void TestPontarayRelay::init()
{
    m_relay = std::make_unique<RelaySimulator>();
    QVERIFY(m_relay->start());
    m_relay->setAutoReplyKey("KE");
}

void TestPontarayRelay::cleanup()
{
    // Manager goes first so its control channel and peers stop before the server. The server goes
    // before the lines because its destructor stops them.
    m_manager.reset();
    m_server.reset();
    m_lines.reset();
    m_relay.reset();
}

quint16 TestPontarayRelay::connectThroughRelay(const QStringList& keys)
{
    m_lines = std::make_unique<TestLines>(keys);
    const int instance = freeInstanceIndex();
    const quint16 port = freeLoopbackPort();
    m_server = std::make_unique<Server>(instance, "T", "$INSTANCE-$LINE", m_lines->list());
    // The Server object is built even when the instance is -1; the check here stops it from being
    // started.
    if (instance < 0 || !m_server->start(QHostAddress::LocalHost, port))
        return 0;
    m_manager = std::make_unique<Manager>();
    // The spy exists before start, so an address emitted during start is not missed.
    QSignalSpy addresses(m_manager.get(), &Manager::onPublicPortInfo);
    if (!m_manager->start(m_relay->host(), QStringLiteral("127.0.0.1"), port))
        return 0;
    if (!addresses.wait(10000))
        return 0;
    const QUrl url(addresses.at(0).at(0).toString());
    return url.host() == m_relay->host() && url.path() == "/live" ? quint16(url.port()) : 0;
}

void TestPontarayRelay::publishersOneAfterAnother()
{
    const quint16 publicPort = connectThroughRelay({"k1"});
    TestLines& lines = *m_lines;
    QVERIFY(publicPort != 0);
    // Before any publisher connects, the relay must have seen three data connections: the standby
    // peers.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 3, 10000);

    for (int round = 1; round <= 3; ++round) {
        // The sender's count keeps growing across rounds, so each round measures from its own
        // starting point.
        const uint64_t before = picturesSent(m_server->ndiSender(0));
        {
            // Scoped so the publisher is destroyed at the end of the block. Its stream then ends,
            // and the line must fall back to Wait before the next round reuses it.
            FfmpegPublisher publisher(relayedPublisher(*m_relay, "k1"));
            publisher.start(publicPort);
            QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(picturesSent(m_server->ndiSender(0)) >= before + 25, kBindTimeoutMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Wait, kBindTimeoutMs);
        // Each publisher took one standby peer, which asked for exactly one more.
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 3 + round, 10000);
    }
}

void TestPontarayRelay::twoPublishersAtOnce()
{
    // Line i is bound by the publisher using key k(i+1), so lines[0] and lines[1] match first and
    // second.
    const quint16 publicPort = connectThroughRelay({"k1", "k2"});
    TestLines& lines = *m_lines;
    QVERIFY(publicPort != 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 3, 10000);

    FfmpegPublisher first(relayedPublisher(*m_relay, "k1")), second(relayedPublisher(*m_relay, "k2"));
    first.start(publicPort);
    second.start(publicPort);
    for (int i = 0; i < 2; ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(lines[i].state(), LineState::Connected, kBindTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSent(m_server->ndiSender(i)) >= 25, kBindTimeoutMs);
    }
    // Two standby peers were used, and each was replaced, giving 3 + 2.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 5, 10000);
}

QTEST_MAIN(TestPontarayRelay)
#include "tst_pontarayrelay.moc"
