// The remote-control API on lines with real publishers behind the listener: Disconnect and
// Reset buffer reach the lines, and many readers at once meet publishers coming and going.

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

PublishOptions publishing(const QString& key)
{
    PublishOptions options;
    options.streamName = key;
    options.frameRate = "25";
    options.size = QSize(320, 180);
    options.seconds = 60;
    return options;
}

struct ReaderTally
{
    int reads = 0;
    int failures = 0;
    int sawConnected = 0;
    std::string firstFailure;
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
    QList<StreamCtrl*> list;
    std::unique_ptr<Server> listener;
    const quint16 remotePort = freeLoopbackPort();
    RemoteCtrlServer remote;
};

// Ends the readers however the test leaves.
struct Readers
{
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    ~Readers()
    {
        done = true;
        for (std::thread& thread : threads)
            thread.join();
    }
};
}

class TestRemoteLines : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void actionsReachTheLine();
    void readersWhilePublishersComeAndGo();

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
    FfmpegPublisher publisher(publishing("k"));
    publisher.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(rig.lines[0].state(), QString("CONNECTED"), kBindTimeoutMs);

    LogCapture log;
    httplib::Result reply = post(rig.remotePort, "/api/v1/line/1/resetbuffer", signedParams(2, "s"));
    QCOMPARE(status(reply), 200);
    QCOMPARE(body(reply), QString("OK"));
    QTRY_VERIFY(log.contains("-- RESET BUFFERS"));
    QCOMPARE(log.count("-- RESET BUFFERS"), 1);
    QCOMPARE(rig.lines[0].state(), QString("CONNECTED"));
    QVERIFY(publisher.isRunning());

    reply = post(rig.remotePort, "/api/v1/line/1/disconnect", signedParams(3, "s"));
    QCOMPARE(status(reply), 200);
    QCOMPARE(body(reply), QString("OK"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.lines[0].state(), QString("WAIT"), 10000);
    QVERIFY(publisher.waitForFinished(20000));
    QVERIFY(!rig.lines[0].hasStreamManager());
}

void TestRemoteLines::readersWhilePublishersComeAndGo()
{
    Rig rig({"a", "b"}, m_instance, m_port);
    QTRY_COMPARE(status(get(rig.remotePort, "/api/v1/hello")), 200);
    TestLines& lines = rig.lines;

    // Equal ticks pass: every reader signs the same one.
    const std::string read = "/api/v1/read?" + signedParams(50, "s");
    std::vector<ReaderTally> tallies(kReaders);
    Readers readers;
    for (ReaderTally& tally : tallies) {
        readers.threads.emplace_back([&readers, &tally, &read, port = rig.remotePort] {
            httplib::Client client("127.0.0.1", port);
            while (!readers.done && tally.reads < kMaxReadsEach) {
                bool connected = false;
                const std::string problem = readProblem(client.Get(read.c_str()), connected);
                ++tally.reads;
                tally.sawConnected += connected ? 1 : 0;
                if (!problem.empty() && tally.failures++ == 0)
                    tally.firstFailure = problem;
                // Leaves the two cores some room for the publishers and their decoding.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    for (int round = 0; round < 2; ++round) {
        FfmpegPublisher first(publishing("a")), second(publishing("b"));
        first.start(m_port);
        second.start(m_port);
        QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), QString("CONNECTED"), kBindTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(lines[1].state(), QString("CONNECTED"), kBindTimeoutMs);
        for (const char* line : {"1", "2"}) {
            const std::string target = std::string("/api/v1/line/") + line + "/disconnect";
            QCOMPARE(status(post(rig.remotePort, target, signedParams(50, "s"))), 200);
        }
        QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), QString("WAIT"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(lines[1].state(), QString("WAIT"), 10000);
        QVERIFY(first.waitForFinished(20000));
        QVERIFY(second.waitForFinished(20000));
    }
    readers.done = true;
    for (std::thread& thread : readers.threads)
        thread.join();
    readers.threads.clear();

    int connected = 0;
    for (const ReaderTally& tally : tallies) {
        QVERIFY(tally.reads > 0);
        QVERIFY2(tally.failures == 0, (std::to_string(tally.failures) + " failed, first: " + tally.firstFailure).c_str());
        connected += tally.sawConnected;
    }
    // The reads met lines with publishers on them, not only idle ones.
    QVERIFY(connected > 0);
}

QTEST_MAIN(TestRemoteLines)
#include "tst_remotelines.moc"
