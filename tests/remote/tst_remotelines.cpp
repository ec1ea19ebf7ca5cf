// The remote-control API on lines with real publishers behind the listener: Disconnect and
// Reset buffer reach the lines, and many readers at once meet publishers coming and going, or
// the server stopping under them.

#include "ffmpegpublisher.h"
#include "freeport.h"
#include "logcapture.h"
#include "remoteapi.h"
#include "remotectrlserver.h"
#include "server.h"
#include "testlines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace RemoteApi;

namespace {
constexpr int kBindTimeoutMs = 20000;
constexpr int kReaders = 8;
constexpr int kMaxReadsEach = 20000;

// Counted by one reader while the test looks on.
struct ReaderTally
{
    std::atomic<int> reads{0};
    std::atomic<int> refused{0};  // the port took no connection
    std::atomic<int> cutOff{0};   // taken, then closed without an answer
    std::atomic<int> failures{0};
    std::atomic<int> sawConnected{0};
    std::string firstFailure;  // read once its reader has ended
};

// What is wrong with a reply to /api/v1/read on two lines; empty when nothing is.
std::string readProblem(const httplib::Result& reply, bool& connected)
{
    if (!reply)
        return "no reply: " + httplib::to_string(reply.error());
    if (reply->status != 200)
        return "status " + std::to_string(reply->status);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return "not a JSON array: " + reply->body;
    const QJsonArray records = document.array();
    if (records.size() != 2)
        return "records: " + std::to_string(records.size());
    for (const QJsonValue& record : records) {
        if (record.toObject().size() != 17)
            return "members: " + std::to_string(record.toObject().size());
        connected = connected || record.toObject()["state"].toString() == "CONNECTED";
    }
    return {};
}

// Lines behind a listening server, and the remote-control server on the same lines.
struct Rig
{
    Rig(const QStringList& keys, int instance, quint16 port) : lines(keys)
    {
        for (int i = 0; i < keys.size(); ++i)
            list.append(&lines[i]);
        listener = std::make_unique<Server>(instance, "T", "$INSTANCE-$LINE", lines.list());
        remote.setLines(&list);
        if (!listener->start(QHostAddress::LocalHost, port) || !remote.start("127.0.0.1", remotePort, "s"))
            qFatal("servers did not start");
    }

    TestLines lines;
    QList<Line*> list;
    std::unique_ptr<Server> listener;
    const quint16 remotePort = freeLoopbackPort();
    RemoteCtrlServer remote;
};

// Threads that ask for the target over and over, each with a client of its own, until they
// are stopped; stopped however the test leaves.
struct Readers
{
    Readers(quint16 port, const std::string& target) : tallies(kReaders)
    {
        for (ReaderTally& tally : tallies)
            threads.emplace_back([this, &tally, port, target] { read(tally, port, target); });
    }
    ~Readers() { stop(); }

    void stop()
    {
        done = true;
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }

    template <typename Predicate>
    bool all(Predicate predicate) const
    {
        return std::all_of(tallies.begin(), tallies.end(), predicate);
    }

    std::atomic<bool> done{false};
    std::vector<ReaderTally> tallies;
    std::vector<std::thread> threads;

private:
    void read(ReaderTally& tally, quint16 port, const std::string& target)
    {
        httplib::Client client("127.0.0.1", port);
        while (!done && tally.reads < kMaxReadsEach) {
            const httplib::Result reply = client.Get(target.c_str());
            ++tally.reads;
            if (!reply && reply.error() == httplib::Error::Connection) {
                ++tally.refused;
            } else if (!reply && (reply.error() == httplib::Error::Read || reply.error() == httplib::Error::Write)) {
                ++tally.cutOff;
            } else {
                bool connected = false;
                const std::string problem = readProblem(reply, connected);
                tally.sawConnected += connected ? 1 : 0;
                if (!problem.empty() && tally.failures++ == 0)
                    tally.firstFailure = problem;
            }
            // Leaves the two cores some room for the publishers and their decoding.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

bool noFailures(const std::vector<ReaderTally>& tallies)
{
    for (const ReaderTally& tally : tallies) {
        if (tally.reads == 0 || tally.failures > 0) {
            qWarning() << tally.reads << "reads," << tally.failures << "failed, first:" << tally.firstFailure.c_str();
            return false;
        }
    }
    return true;
}
}

class TestRemoteLines : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void actionsReachTheLine();
    void readersWhilePublishersComeAndGo();
    void stopWhileEightRead();

private:
    quint16 m_port = 0;
    int m_instance = -1;
};

void TestRemoteLines::init()
{
    m_port = freeLoopbackPort();
    m_instance = freeInstanceIndex();
    QVERIFY(m_instance >= 0);
}

void TestRemoteLines::actionsReachTheLine()
{
    Rig rig({"k"}, m_instance, m_port);
    QTRY_COMPARE(status(get(rig.remotePort, "/api/v1/hello")), 200);
    FfmpegPublisher publisher(smallStream("k"));
    publisher.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(rig.lines[0].state(), LineState::Connected, kBindTimeoutMs);

    LogCapture log;
    httplib::Result reply = post(rig.remotePort, "/api/v1/line/1/resetbuffer", signedParams(2, "s"));
    QCOMPARE(status(reply), 200);
    QCOMPARE(body(reply), QString("OK"));
    QTRY_VERIFY(log.contains("-- RESET BUFFERS"));
    QCOMPARE(log.count("-- RESET BUFFERS"), 1);
    QCOMPARE(rig.lines[0].state(), LineState::Connected);
    QVERIFY(publisher.isRunning());

    reply = post(rig.remotePort, "/api/v1/line/1/disconnect", signedParams(3, "s"));
    QCOMPARE(status(reply), 200);
    QCOMPARE(body(reply), QString("OK"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.lines[0].state(), LineState::Wait, 10000);
    QVERIFY(publisher.waitForFinished(20000));
    QVERIFY(!rig.lines[0].hasStreamManager());
}

void TestRemoteLines::readersWhilePublishersComeAndGo()
{
    Rig rig({"a", "b"}, m_instance, m_port);
    QTRY_COMPARE(status(get(rig.remotePort, "/api/v1/hello")), 200);
    TestLines& lines = rig.lines;

    // Equal ticks pass: every reader signs the same one.
    Readers readers(rig.remotePort, "/api/v1/read?" + signedParams(50, "s"));

    for (int round = 0; round < 2; ++round) {
        FfmpegPublisher first(smallStream("a")), second(smallStream("b"));
        first.start(m_port);
        second.start(m_port);
        QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(lines[1].state(), LineState::Connected, kBindTimeoutMs);
        for (const char* line : {"1", "2"}) {
            const std::string target = std::string("/api/v1/line/") + line + "/disconnect";
            QCOMPARE(status(post(rig.remotePort, target, signedParams(50, "s"))), 200);
        }
        QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Wait, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(lines[1].state(), LineState::Wait, 10000);
        QVERIFY(first.waitForFinished(20000));
        QVERIFY(second.waitForFinished(20000));
    }
    readers.stop();

    QVERIFY(noFailures(readers.tallies));
    QVERIFY(readers.all([](const ReaderTally& tally) { return tally.refused == 0 && tally.cutOff == 0; }));
    // The reads met lines with publishers on them, not only idle ones.
    QVERIFY(!readers.all([](const ReaderTally& tally) { return tally.sawConnected == 0; }));
}

// Every request is answered in full, or finds the port closed. The one exception is a request
// that the stop catches between its connection being taken and being served: the stop closes
// the listening socket, and such a connection is closed unanswered, at most one per reader.
void TestRemoteLines::stopWhileEightRead()
{
    Rig rig({"a", "b"}, m_instance, m_port);
    QTRY_COMPARE(status(get(rig.remotePort, "/api/v1/hello")), 200);
    Readers readers(rig.remotePort, "/api/v1/read?" + signedParams(50, "s"));
    QTRY_VERIFY(readers.all([](const ReaderTally& tally) { return tally.reads >= 10; }));
    QVERIFY(readers.all([](const ReaderTally& tally) { return tally.refused == 0 && tally.cutOff == 0; }));

    rig.remote.stop();
    QTRY_VERIFY_WITH_TIMEOUT(rig.remote.isIdle(), 5000);
    QVERIFY(rig.remote.wait(5000));
    QTRY_VERIFY(readers.all([](const ReaderTally& tally) { return tally.refused > 0; }));
    readers.stop();

    QVERIFY(noFailures(readers.tallies));
    QVERIFY(readers.all([](const ReaderTally& tally) { return tally.cutOff <= 1; }));
    QVERIFY(readers.all([](const ReaderTally& tally) { return tally.reads > tally.refused + tally.cutOff; }));
}

QTEST_MAIN(TestRemoteLines)
#include "tst_remotelines.moc"
