// Publishers coming and going on four lines must leave nothing behind: after the cycles the
// process has the threads and open descriptors it had after the first, and its memory has
// not grown. The long run (hundreds of cycles) is bench/churnbench.

#include "freeport.h"
#include "processcounts.h"
#include "publishchurn.h"
#include "server.h"
#include "testlines.h"

#include <QtTest>

namespace {
constexpr int kCycles = 20;
constexpr int kSettledAfter = 5;
constexpr double kGrowthAllowedMiB = 10.0;

// Both sanitizers' allocators keep freed memory (AddressSanitizer's quarantine, ThreadSanitizer's
// own heap and shadow), so resident memory says nothing about leaks under them.
bool underSanitizerAllocator()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}
}

class TestChurn : public QObject
{
    Q_OBJECT
private slots:
    void publishAndDropOnFourLines();
};

void TestChurn::publishAndDropOnFourLines()
{
    const QStringList keys{"churn1", "churn2", "churn3", "churn4"};
    TestLines lines(keys);
    const int instance = freeInstanceIndex();
    QVERIFY(instance >= 0);
    const quint16 port = freeLoopbackPort();
    Server server(instance, "T", "$INSTANCE-$LINE", lines.list());
    QVERIFY(server.start(QHostAddress::LocalHost, port));
    PublishChurn churn(port, keys, [&lines](int i) { return lineStateName(lines[i].state()); });

    // Each freed line's manager is replaced by a new one that binds its port a moment later;
    // counts are compared only once every manager of the pool listens again.
    const int poolSize = Server::kManagersPerLine * keys.size();
    const int lastPort = server.lastManagerPort();
    const auto settle = [&] {
        QTRY_COMPARE_WITH_TIMEOUT(server.freeManagerCount(), poolSize, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(listeningLoopbackPorts(lastPort - poolSize + 1, lastPort), poolSize, 10000);
    };

    QVERIFY2(churn.cycle(), qPrintable(churn.lastError()));
    settle();
    if (QTest::currentTestFailed())
        return;
    const ProcessCounts first = ProcessCounts::now();
    ProcessCounts settled;
    for (int cycle = 2; cycle <= kCycles; ++cycle) {
        QVERIFY2(churn.cycle(), qPrintable(QString("cycle %1: %2").arg(cycle).arg(churn.lastError())));
        if (cycle == kSettledAfter)
            settled = ProcessCounts::now();
    }
    settle();
    if (QTest::currentTestFailed())
        return;
    // Ended connections hand their threads and sockets back a moment after the line frees.
    QTRY_COMPARE_WITH_TIMEOUT(ProcessCounts::now().threads, first.threads, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ProcessCounts::now().openFiles, first.openFiles, 10000);
    // Under AddressSanitizer its leak check stands in for this; under ThreadSanitizer threads and
    // descriptors are what this run checks.
    const ProcessCounts last = ProcessCounts::now();
    qDebug("threads %d, open files %d, resident %.1f MiB after cycle 1; %.1f MiB after cycle %d; %.1f MiB after cycle %d",
          first.threads, first.openFiles, first.residentMiB, settled.residentMiB, kSettledAfter, last.residentMiB, kCycles);
    if (!underSanitizerAllocator()) {
        const double grown = last.residentMiB - settled.residentMiB;
        QVERIFY2(grown < kGrowthAllowedMiB, qPrintable(QString("grew by %1 MiB").arg(grown)));
    }
}

QTEST_MAIN(TestChurn)
#include "tst_churn.moc"
