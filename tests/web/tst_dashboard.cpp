// The dashboard as an operator uses it: Debian's chromium (driven by dashboard.test.mjs) signs
// in to a real RemoteCtrlServer, watches a line that a real publisher feeds, resets and
// disconnects it, is refused with a wrong secret, and rides out a server restart.

#include "ffmpegpublisher.h"
#include "freeport.h"
#include "logcapture.h"
#include "remotectrlserver.h"
#include "server.h"
#include "testlines.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {
constexpr int kBindTimeoutMs = 20000;
constexpr int kBrowserTimeoutMs = 240000;
const QString kSecret = "5820";
const QString kChromium = "/usr/bin/chromium";
}

class TestDashboard : public QObject
{
    Q_OBJECT
private slots:
    void browserWatchesAndDrivesLines();

private:
    void onBrowserOutput();
    void restartApiWhenEnded();

    QProcess m_browser;
    QByteArray m_output;
    RemoteCtrlServer m_remote;
    quint16 m_remotePort = 0;
    bool m_restartWanted = false;
    bool m_restarted = false;
};

void TestDashboard::browserWatchesAndDrivesLines()
{
    const QString node = QStandardPaths::findExecutable("node");
    QVERIFY2(!node.isEmpty(), "node is missing: scripts/install-deps.sh installs it");
    QVERIFY2(QFileInfo(kChromium).isExecutable(), "chromium is missing: scripts/install-deps.sh installs it");
    const QString webFolder = RemoteCtrlServer::defaultWebFolder();
    QVERIFY2(QFileInfo::exists(webFolder + "/index.html"), qPrintable("no dashboard in " + webFolder));

    TestLines lines({"live", "other"});
    const QList<Line*> tiles{&lines[0], &lines[1]};
    const int instance = freeInstanceIndex();
    QVERIFY(instance >= 0);
    const quint16 rtmpPort = freeLoopbackPort();
    Server server(instance, "T", "$INSTANCE-$LINE", lines.list());
    QVERIFY(server.start(QHostAddress::LocalHost, rtmpPort));
    m_remote.setLines(&tiles);
    // The server must not outlive the tiles, however this test ends.
    const auto stopRemote = qScopeGuard([this] {
        m_remote.stop();
        m_remote.wait();
    });
    m_remotePort = freeLoopbackPort();
    QVERIFY(m_remote.start("127.0.0.1", m_remotePort, kSecret));

    PublishOptions options;
    options.streamName = "live";
    options.frameRate = "25";
    options.size = QSize(320, 180);
    options.seconds = 300;
    FfmpegPublisher publisher(options);
    publisher.start(rtmpPort);
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
    QCOMPARE(lines[1].state(), LineState::Wait);

    LogCapture log;
    const quint64 browserStart = quint64(QDateTime::currentMSecsSinceEpoch());
    // The lines' statistics, the queued actions and the server restart all need this thread's
    // event loop while the browser runs.
    QEventLoop loop;
    connect(&m_browser, &QProcess::readyReadStandardOutput, this, &TestDashboard::onBrowserOutput);
    connect(&m_browser, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    connect(&m_browser, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    connect(&m_remote, &QThread::finished, this, &TestDashboard::restartApiWhenEnded);
    QTimer::singleShot(kBrowserTimeoutMs, &loop, &QEventLoop::quit);
    m_browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_browser.start(node, {VANTOREL_DASHBOARD_SCRIPT,
                           QString("http://127.0.0.1:%1/").arg(m_remotePort), kSecret});
    loop.exec();
    const bool finished = m_browser.state() == QProcess::NotRunning;
    if (!finished) {
        m_browser.kill();
        m_browser.waitForFinished(5000);
    }
    onBrowserOutput();
    m_output += m_browser.readAll();
    const QByteArray report = "browser steps:\n" + m_output;
    QVERIFY2(finished, ("the browser steps did not end in time; " + report).constData());
    QVERIFY2(m_browser.exitStatus() == QProcess::NormalExit && m_browser.exitCode() == 0, report.constData());
    QVERIFY2(m_output.contains("dashboard: all steps passed"), report.constData());
    qInfo().noquote() << report;

    // What the browser asked for reached the line and its publisher.
    QTRY_VERIFY(log.contains("-- RESET BUFFERS"));
    QTRY_VERIFY2_WITH_TIMEOUT(!publisher.isRunning(), "the publisher was not dropped", 20000);
    QCOMPARE(lines[0].state(), LineState::Wait);
    QVERIFY(!lines[0].hasStreamManager());
    QCOMPARE(lines[1].state(), LineState::Wait);
    QVERIFY(m_restarted);
    // The browser signed with its clock's milliseconds.
    const quint64 tick = m_remote.lastAcceptedTick();
    QVERIFY2(tick >= browserStart && tick <= quint64(QDateTime::currentMSecsSinceEpoch()),
             qPrintable(QString("last tick %1").arg(tick)));
}

// The script asks for the API server to go away and to come back, one request a line.
void TestDashboard::onBrowserOutput()
{
    while (m_browser.canReadLine()) {
        const QByteArray line = m_browser.readLine();
        m_output += line;
        if (line.trimmed() == "stop-server") {
            m_remote.stop();
        } else if (line.trimmed() == "start-server") {
            m_restartWanted = true;
            restartApiWhenEnded();
        }
    }
}

void TestDashboard::restartApiWhenEnded()
{
    if (!m_restartWanted || !m_remote.isIdle())
        return;
    m_restartWanted = false;
    m_restarted = m_remote.start("127.0.0.1", m_remotePort, kSecret);
}

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
