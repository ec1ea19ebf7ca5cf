// The process running out of file descriptors: the public port turns publishers away rather
// than start threads that would abort the process, stops accepting while none are left, and
// serves the next publisher as soon as descriptors are back.

#include "descriptorlimit.h"
#include "ffmpegpublisher.h"
#include "freeport.h"
#include "logcapture.h"
#include "ndipictures.h"
#include "rawconnection.h"
#include "server.h"
#include "testlines.h"

#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kBindTimeoutMs = 20000;
constexpr int kConnectMs = 5000;
// Low enough to fill quickly, high enough for the server and its reserve.
constexpr rlim_t kTestLimit = 512;
const QString kKey = "k1";

rlimit descriptorLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

bool setSoftLimit(rlim_t soft)
{
    rlimit limit = descriptorLimit();
    limit.rlim_cur = soft;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Takes every descriptor the process may still open, then gives `left` of them back.
class DescriptorHog
{
public:
    explicit DescriptorHog(int left)
    {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_fds.push_back(fd);
        for (int i = 0; i < left && !m_fds.empty(); ++i) {
            ::close(m_fds.back());
            m_fds.pop_back();
        }
    }
    ~DescriptorHog()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    DescriptorHog(const DescriptorHog&) = delete;
    DescriptorHog& operator=(const DescriptorHog&) = delete;

    bool tookAny() const { return !m_fds.empty(); }

private:
    std::vector<int> m_fds;
};
} // namespace

class TestDescriptorLimit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startRaisesTheSoftLimit();
    void servesAgainOnceDescriptorsAreBack_data();
    void servesAgainOnceDescriptorsAreBack();

private:
    quint16 m_port = 0;
    int m_instance = -1;
    rlimit m_original{};
};

void TestDescriptorLimit::init()
{
    m_original = descriptorLimit();
    QVERIFY2(m_original.rlim_max > kTestLimit, "the hard limit leaves no room for the test");
    m_port = freeLoopbackPort();
    m_instance = freeInstanceIndex();
    QVERIFY(m_instance >= 0);
}

void TestDescriptorLimit::cleanup()
{
    setrlimit(RLIMIT_NOFILE, &m_original);
}

void TestDescriptorLimit::startRaisesTheSoftLimit()
{
    QVERIFY(setSoftLimit(kTestLimit));
    TestLines lines({kKey});
    const auto server = startedServer(m_instance, "D", lines, m_port);
    QCOMPARE(descriptorLimit().rlim_cur, descriptorLimit().rlim_max);
}

void TestDescriptorLimit::servesAgainOnceDescriptorsAreBack_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("answer");
    // The client takes one: nothing is left for the server's accept.
    QTest::newRow("none for the accept") << 1 << "accept failed:";
    // The accept takes the last one; a relay thread would find none.
    QTest::newRow("none after the accept") << 2 << "file descriptors running out";
    QTest::newRow("within the reserve") << descriptorlimit::kReserve / 2 << "file descriptors running out";
}

void TestDescriptorLimit::servesAgainOnceDescriptorsAreBack()
{
    QFETCH(int, left);
    QFETCH(QString, answer);
    TestLines lines({kKey});
    const auto server = startedServer(m_instance, "D", lines, m_port);
    QTRY_COMPARE(server->freeManagerCount(), 2);
    QVERIFY(setSoftLimit(kTestLimit));
    LogCapture log;
    {
        DescriptorHog hog(left);
        QVERIFY(hog.tookAny());
        // The kernel completes the connection whether or not the server can accept it.
        RawConnection client(m_port, kConnectMs);
        QVERIFY(client.isOpen());
        QTRY_VERIFY(log.contains(answer));
    }

    FfmpegPublisher publisher(smallStream(kKey, 30));
    publisher.start(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(picturesSent(server->ndiSender(0)) >= kSmallStreamFps, kBindTimeoutMs);
}

QTEST_MAIN(TestDescriptorLimit)
#include "tst_descriptorlimit.moc"
