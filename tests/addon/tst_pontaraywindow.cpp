/*
 * Checks the add-on's main window and settings dialog against a relay simulator that serves both
 * the server directory and the relay ports. init points the directory URL variable at the
 * simulator and empties the settings store, so each window starts with no custom servers and
 * fetches from the simulator when it is built. writeSegment fills the shared memory segment from
 * which the window takes its local address. Tests call waitForDirectory before reading the server
 * combo box, because the choice is only rebuilt when the directory reply arrives.
 */
#include "localserver.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "relaysimulator.h"
#include "settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// What Vantorel leaves for the add-on: the proxy segment holding its local address.
std::unique_ptr<QSharedMemory> writeSegment(const QByteArray& text)
{
    // Creates a 300-byte segment, or attaches if one with this key already exists. Returns null
    // only if both fail.
    auto segment = std::make_unique<QSharedMemory>(QStringLiteral("4f2f1544-58e6-3a1b-c6a8-81f9c83224ba"));
    if (!segment->create(300) && !segment->attach())
        return nullptr;
    segment->lock();
    // Copies the text and its terminating zero, so the text must stay under 300 bytes. The caller
    // keeps the returned object to keep the segment alive.
    memcpy(segment->data(), text.constData(), size_t(text.size()) + 1);
    segment->unlock();
    return segment;
}

QStringList items(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Every test reads and writes through this one user-scope INI store, which init clears.
QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Teskoria", "Pontaray");
}

} // namespace

class TestPontarayWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serverChoiceFromSettingsAndDirectory_data();
    void serverChoiceFromSettingsAndDirectory();
    void settingsDialogWritesOnOkOnly_data();
    void settingsDialogWritesOnOkOnly();
    void acceptedSettingsRebuildTheChoice();
    void localAddressComesFromTheSegment_data();
    void localAddressComesFromTheSegment();
    void connectTwiceClosesChannelAndPeers();
    void connectWithoutLocalAddressStartsNothing();

private:
    // Waits until the window has the directory's answer.
    bool waitForDirectory(MainWindow& window);

    RelaySimulator* m_relay = nullptr;
};

void TestPontarayWindow::init()
{
    m_relay = new RelaySimulator;
    QVERIFY(m_relay->start());
    // Must be set before any MainWindow is built, because the window requests the directory on
    // construction.
    qputenv("PONTARAY_DIRECTORY_URL", m_relay->directoryBase().toLocal8Bit());
    QSettings settings = store();
    // sync writes the cleared state at once, so a window built later sees no custom servers.
    settings.clear();
    settings.sync();
}

void TestPontarayWindow::cleanup()
{
    // Deleting the simulator closes every listener and connection it owns before the next test's
    // init.
    delete m_relay;
    m_relay = nullptr;
}

bool TestPontarayWindow::waitForDirectory(MainWindow& window)
{
    // Returns false if the window has no network manager, or if no reply finishes within 10 s.
    auto* http = window.findChild<QNetworkAccessManager*>();
    if (!http)
        return false;
    // Connected after the window's own handler, so the choice is rebuilt when this fires.
    bool finished = false;
    const auto connection = connect(http, &QNetworkAccessManager::finished, this,
                                    [&finished] { finished = true; });
    // qWaitFor keeps the event loop running, which is what lets the reply, and the window's
    // handler, run at all.
    const bool ok = QTest::qWaitFor([&finished] { return finished; }, 10000);
    // The lambda captures a local by reference, so it must not stay connected once this returns.
    disconnect(connection);
    return ok;
}

void TestPontarayWindow::serverChoiceFromSettingsAndDirectory_data()
{
    QTest::addColumn<QStringList>("custom");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("choice");
    // A non-array body yields no fetched entries. Empty custom slots are skipped, and custom
    // entries come before fetched ones, as the third row shows.
    QTest::newRow("all empty, empty list") << QStringList{"", "", ""} << QByteArray("[]") << QStringList{};
    QTest::newRow("all empty, not a list") << QStringList{"", "", ""} << QByteArray("{}") << QStringList{};
    QTest::newRow("custom then fetched") << QStringList{"c1:1940", "", "c3"}
                                         << QByteArray(R"(["r1","r2:1950"])")
                                         << QStringList{"c1:1940", "c3", "r1", "r2:1950"};
}

void TestPontarayWindow::serverChoiceFromSettingsAndDirectory()
{
    QFETCH(QStringList, custom);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, choice);
    {
        QSettings settings = store();
        // All three keys are written, including empty ones. The block ends before the window is
        // built, so the QSettings destructor has written them out by then.
        for (int i = 0; i < 3; ++i)
            settings.setValue(QStringLiteral("SERVER_%1").arg(i + 1), custom.at(i));
    }
    m_relay->setDirectoryBody(body);
    MainWindow window;
    auto* servers = window.findChild<QComboBox*>("cmbServers");
    QVERIFY(servers);
    QVERIFY(waitForDirectory(window));
    QCOMPARE(items(servers), choice);
    // Building one window sends exactly one directory request.
    QCOMPARE(m_relay->directoryRequests(), 1);
}

void TestPontarayWindow::settingsDialogWritesOnOkOnly_data()
{
    QTest::addColumn<int>("button"); // QDialogButtonBox::StandardButton
    QTest::addColumn<QString>("stored");
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << "new:1940";
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "old";
}

void TestPontarayWindow::settingsDialogWritesOnOkOnly()
{
    QFETCH(int, button);
    QFETCH(QString, stored);
    QSettings settings = store();
    settings.setValue("SERVER_2", "old");
    // txt2 edits SERVER_2, as its initial text "old" shows.
    Settings dialog(settings);
    auto* field = dialog.findChild<QLineEdit*>("txt2");
    QVERIFY(field);
    QCOMPARE(field->text(), QString("old"));
    field->setText("new:1940");
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::StandardButton(button))->click();
    // A fresh store() is read, so the check sees what actually reached the settings, not the
    // dialog's copy.
    QCOMPARE(store().value("SERVER_2").toString(), stored);
}

void TestPontarayWindow::acceptedSettingsRebuildTheChoice()
{
    {
        QSettings settings = store();
        settings.setValue("SERVER_1", "c1");
        settings.setValue("SERVER_3", "c3");
    }
    m_relay->setDirectoryBody(R"(["r1"])");
    MainWindow window;
    auto* servers = window.findChild<QComboBox*>("cmbServers");
    QVERIFY(waitForDirectory(window));
    QCOMPARE(items(servers), (QStringList{"c1", "c3", "r1"}));

    // The dialog is modal: empty its fields and press OK from inside its event loop.
    bool seen = false;
    // Posted before the click. The modal dialog's own event loop delivers it while the dialog is
    // the active modal widget. If no modal widget is found, seen stays false and the QVERIFY below
    // fails.
    QTimer::singleShot(0, this, [&seen] {
        auto* dialog = qobject_cast<Settings*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        for (const char* name : {"txt1", "txt2", "txt3"})
            dialog->findChild<QLineEdit*>(name)->clear();
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    window.findChild<QPushButton*>("cmdSettings")->click();
    QVERIFY(seen);
    // Clearing every custom field and accepting leaves only the fetched entry.
    QCOMPARE(items(servers), QStringList{"r1"});
}

void TestPontarayWindow::localAddressComesFromTheSegment_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("log");
    // With a segment, the label shows its text and "BUF" is logged. Without one, the label reads
    // "not detected" and "error attach" is logged.
    QTest::newRow("segment") << true << "rtmp://192.168.1.20:1935/live" << "BUF";
    QTest::newRow("no segment") << false << "not detected" << "error attach";
}

void TestPontarayWindow::localAddressComesFromTheSegment()
{
    QFETCH(bool, present);
    QFETCH(QString, shown);
    QFETCH(QString, log);
    std::unique_ptr<QSharedMemory> segment;
    if (present) {
        // The segment must exist before the window is built, because the label is filled at
        // construction.
        segment = writeSegment(shown.toLocal8Bit());
        QVERIFY(segment);
    }
    LogCapture capture;
    MainWindow window;
    QCOMPARE(window.findChild<QLabel*>("txtLocalURL")->text(), shown);
    QVERIFY(capture.contains(log));
    if (!present)
        return;

    // Connect parses the target; nothing reaches it until a publisher arrives.
    QSettings settings = store();
    // Written after construction, which still works: no event loop has run yet, so the directory
    // reply is pending, and the rebuild it triggers picks up SERVER_1.
    settings.setValue("SERVER_1", m_relay->host());
    settings.sync();
    QVERIFY(waitForDirectory(window));
    window.findChild<QPushButton*>("cmdStart")->click();
    // One greeting means the control channel reached the relay.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->greetings().size(), 1, 10000);
    const QStringList target = capture.lines().filter("TARGET HOST:");
    QCOMPARE(target.size(), 1);
    // The host from the segment URL is logged quoted, and the port appears at the end of the same
    // single TARGET line.
    QVERIFY(target.at(0).contains("\"192.168.1.20\""));
    QVERIFY(target.at(0).endsWith("TARGET PORT: 1935"));
}

void TestPontarayWindow::connectTwiceClosesChannelAndPeers()
{
    LocalServer vantorel;
    // The local listener's real port goes into the segment, so anything the add-on forwards would
    // reach it.
    auto segment = writeSegment("rtmp://127.0.0.1:" + QByteArray::number(vantorel.serverPort()) + "/live");
    QVERIFY(segment);
    m_relay->setAutoReplyKey("KW");
    m_relay->setDirectoryBody(QByteArray("[\"") + m_relay->host().toLatin1() + ":1940\"]");
    MainWindow window;
    QVERIFY(waitForDirectory(window));
    auto* start = window.findChild<QPushButton*>("cmdStart");
    auto* publicUrl = window.findChild<QLineEdit*>("txtPublicURL");

    start->click();
    QVERIFY(start->isChecked());
    // The relay must receive exactly this one line, CRLF included, as the control greeting.
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->greetings(), QList<QByteArray>{"quietharborkey1940\r\n"}, 10000);
    // The shown public URL is built from the relay host and the last public port the simulator
    // handed out.
    QTRY_COMPARE_WITH_TIMEOUT(publicUrl->text(),
                              QStringLiteral("rtmp://%1:%2/live").arg(m_relay->host()).arg(m_relay->lastPublicPort()),
                              10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataKeys().size(), 3, 10000);

    // A second click on the checked button disconnects: it unchecks, clears the URL and closes the
    // control channel and every data socket.
    start->click();
    QVERIFY(!start->isChecked());
    QVERIFY(publicUrl->text().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_relay->openControlConnections(), 0, 10000);
    for (int i = 0; i < m_relay->dataConnections(); ++i)
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->dataSocket(i)->state(), QAbstractSocket::UnconnectedState, 10000);
    // No publisher arrived, so nothing was ever forwarded to the local listener.
    QCOMPARE(vantorel.connections(), 0);
}

void TestPontarayWindow::connectWithoutLocalAddressStartsNothing()
{
    // No segment is written in this test, so the window finds no local address.
    QSettings settings = store();
    settings.setValue("SERVER_1", m_relay->host());
    settings.sync();
    LogCapture log;
    MainWindow window;
    QVERIFY(waitForDirectory(window));
    auto* start = window.findChild<QPushButton*>("cmdStart");
    start->click();
    // Without a local address the click does not stay checked, parses no target and opens no
    // control connection.
    QVERIFY(!start->isChecked());
    QVERIFY(log.contains("-- NO LOCAL ADDRESS"));
    QVERIFY(window.findChild<QLineEdit*>("txtPublicURL")->text().contains("not detected"));
    QVERIFY(!log.contains("TARGET HOST:"));
    QCOMPARE(m_relay->controlConnections(), 0);
    // A second press tries again rather than acting as a disconnect.
    start->click();
    QVERIFY(!start->isChecked());
    QCOMPARE(log.count("-- NO LOCAL ADDRESS"), 2);
}

QTEST_MAIN(TestPontarayWindow)
#include "tst_pontaraywindow.moc"
