// The whole way as a user goes it: Vantorel listening, its Proxy button starts the real
// Pontaray program, a click on Connect in Pontaray's window (on a private X display), and
// real publishers that reach Vantorel's lines only through the relay simulator's public port.

#include "childnamed.h"
#include "ffmpegpublisher.h"
#include "relayedpublisher.h"
#include "freeport.h"
#include "mainwindow.h"
#include "ndipictures.h"
#include "relaysimulator.h"
#include "server.h"
#include "settingskeys.h"
#include "streamctrl.h"
#include "testlines.h"
#include "xvfbdisplay.h"

#include <QLineEdit>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {
constexpr int kTimeoutMs = 20000;

QToolButton* toolButton(MainWindow& window, const QString& toolTip)
{
    QToolBar* bar = childNamed<QToolBar>(window, "mainToolBar");
    for (QAction* action : bar->actions()) {
        if (action->toolTip() == toolTip)
            return qobject_cast<QToolButton*>(bar->widgetForAction(action));
    }
    return nullptr;
}
}

class TestPontarayProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void publishersThroughTheProxyButton();

private:
    // Presses Connect in the running Pontaray window; its process id, or 0.
    qint64 pressConnect();

    XvfbDisplay m_display;
    RelaySimulator m_relay;
    qint64 m_pontaray = 0;
};

void TestPontarayProgram::initTestCase()
{
    QVERIFY(m_display.start());
    QVERIFY(m_relay.start());
    m_relay.setAutoReplyKey("PK");
    // What the started program inherits: our X display, and the simulator as its directory.
    qputenv("DISPLAY", m_display.name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("PONTARAY_DIRECTORY_URL", m_relay.directoryBase().toLocal8Bit());
    // The simulator as the user's own custom relay server: first in the choice.
    QSettings pontaray(QSettings::IniFormat, QSettings::UserScope, "Teskoria", "Pontaray");
    pontaray.setValue("SERVER_1", m_relay.host());
    pontaray.sync();
}

void TestPontarayProgram::cleanup()
{
    if (m_pontaray > 0)
        ::kill(pid_t(m_pontaray), SIGTERM);
    m_pontaray = 0;
}

qint64 TestPontarayProgram::pressConnect()
{
    const quint64 window = m_display.findWindow("Pontaray", kTimeoutMs);
    if (window == 0)
        return 0;
    const qint64 pid = m_display.windowPid(window);
    const QRect frame = m_display.geometry(window);
    // Connect is the right-most button of the bottom row, inside the 11-pixel margins.
    if (!frame.isValid() || !m_display.click(window, QPoint(frame.width() - 30, frame.height() - 18)))
        return 0;
    return pid;
}

void TestPontarayProgram::publishersThroughTheProxyButton()
{
    const quint16 port = freeLoopbackPort();
    {
        const std::unique_ptr<QSettings> store(openSettingsStore());
        store->setValue(SettingsKeys::kPort, port);
        store->setValue(SettingsKeys::kStartListenRun, true);
        store->setValue("LINE_1_key", "relayed1");
        store->setValue("LINE_2_key", "relayed2");
    }
    MainWindow window;
    QVERIFY(window.server()->isListening());
    // Once the name registration has answered (here: failed), LOCALNET keeps its text. The
    // machine's own network address stands in as loopback, where tests may send.
    QTRY_VERIFY_WITH_TIMEOUT(!childNamed<QLineEdit>(window, "forConnectFromINTERNETLineEdit")->text().isEmpty(), kTimeoutMs);
    const QString local = QString("rtmp://127.0.0.1:%1/live").arg(port);
    childNamed<QLineEdit>(window, "forConnectFromLocalNetworkLineEdit")->setText(local);

    QToolButton* proxy = toolButton(window, "Proxy");
    QVERIFY(proxy);
    const int asked = m_relay.directoryRequests();
    QTest::mouseClick(proxy, Qt::LeftButton);
    // The program started, read its address and asked for the relay list.
    QTRY_VERIFY_WITH_TIMEOUT(m_relay.directoryRequests() > asked, kTimeoutMs);
    m_pontaray = pressConnect();
    QVERIFY(m_pontaray > 0);

    QTRY_COMPARE_WITH_TIMEOUT(m_relay.greetings().size(), 1, kTimeoutMs);
    QCOMPARE(m_relay.greetings().first(), QByteArray("quietharborkey\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(m_relay.dataKeys().size(), 3, kTimeoutMs);
    const quint16 publicPort = m_relay.lastPublicPort();
    QVERIFY(publicPort != 0);

    Server* server = window.server();
    for (int round = 1; round <= 3; ++round) {
        const uint64_t before = picturesSent(server->ndiSender(0));
        {
            FfmpegPublisher publisher(relayedPublisher(m_relay, "relayed1"));
            publisher.start(publicPort);
            QTRY_COMPARE_WITH_TIMEOUT(window.lines()[0]->line().state(), LineState::Connected, kTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(picturesSent(server->ndiSender(0)) >= before + 25, kTimeoutMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(window.lines()[0]->line().state(), LineState::Wait, kTimeoutMs);
    }

    FfmpegPublisher first(relayedPublisher(m_relay, "relayed1")), second(relayedPublisher(m_relay, "relayed2"));
    first.start(publicPort);
    second.start(publicPort);
    for (int i = 0; i < 2; ++i) {
        const uint64_t before = picturesSent(server->ndiSender(i));
        QTRY_COMPARE_WITH_TIMEOUT(window.lines()[i]->line().state(), LineState::Connected, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSent(server->ndiSender(i)) >= before + 25, kTimeoutMs);
    }
    // Every publisher took a standby peer, and each of those asked for one more.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay.dataKeys().size(), 3 + 5, kTimeoutMs);
}

QTEST_MAIN(TestPontarayProgram)
#include "tst_pontarayprogram.moc"
