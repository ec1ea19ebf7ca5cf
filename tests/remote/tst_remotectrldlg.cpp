// The Remote Control window as a user drives it: its fields from the store, START and STOP
// with the link to the dashboard, the warning while the last run still ends, the warning when
// anyone on the network could control the lines, starting with the program, and the window
// that the main window's tool opens.

#include "childnamed.h"
#include "freeport.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "remoteapi.h"
#include "remotecontrol.h"
#include "remotectrldlg.h"
#include "runendhold.h"
#include "settingskeys.h"
#include "station.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {
// What answerNextBox read from the box, filled in before OK is pressed.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads the message box that comes up next and presses its OK.
void answerNextBox(SeenBox& seen)
{
    // Queued on the event loop, so it runs once the click that raises the modal box has entered
    // the box's own loop. If no modal box is up yet, it queues itself again and keeps trying. seen
    // is captured by reference and must outlive the box.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return answerNextBox(seen);
        seen = {box->windowTitle(), box->text(), box->icon()};
        // Pressing OK ends the box, so the click that raised it can return to the test.
        box->button(QMessageBox::Ok)->click();
    });
}

// The program's own store, fresh, with the remote control on loopback at `port`.
void storeRemoteControl(quint16 port, const QString& secret)
{
    // The caller owns the QSettings that openSettingsStore returns, hence the unique_ptr. clear
    // drops anything that earlier tests stored in the program's own store.
    const std::unique_ptr<QSettings> store(openSettingsStore());
    store->clear();
    store->setValue("REMOTE_IP", "127.0.0.1");
    store->setValue("REMOTE_PORT", port);
    store->setValue("REMOTE_SECRET", secret);
}

// Returns the status of a read request, signed with tick 2 and the secret unless the secret is
// null. An empty secret, unlike a null one, still signs. When nothing answers, the result is -1
// from RemoteApi::status.
int readStatus(const QString& host, quint16 port, const QString& secret)
{
    httplib::Client client(host.toStdString(), port);
    const std::string target = "/api/v1/read" + (secret.isNull() ? "" : "?" + RemoteApi::signedParams(2, secret));
    return RemoteApi::status(client.Get(target.c_str()));
}
}

class TestRemoteCtrlDlg : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and gives it a fresh store and a fresh control.
    void init();
    void formAndDefaults();
    void storedValuesShown();
    void startAndStop_data();
    void startAndStop();
    void closingOnlyHides();
    void startWhileLastRunEnds();
    void germanTexts();
    void warnsWhenOpenToTheNetwork_data();
    void warnsWhenOpenToTheNetwork();
    void startOnRun();
    void mainWindowTool();

private:
    std::unique_ptr<RemoteCtrlDlg> makeDialog(const QString& address, quint16 port, const QString& secret);

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
    // Passed by address to the RemoteControl. It is declared before m_control, so it is destroyed
    // after it.
    const QList<Line*> m_noLines;
    std::unique_ptr<RemoteControl> m_control;
};

void TestRemoteCtrlDlg::init()
{
    QVERIFY(m_dir.isValid());
    // One ini file per test function, so stored values never carry over from one test to the next.
    m_store = std::make_unique<QSettings>(m_dir.filePath(QTest::currentTestFunction() + QString(".ini")),
                                          QSettings::IniFormat);
    m_store->clear();
    m_control = std::make_unique<RemoteControl>(*m_store, &m_noLines);
}

std::unique_ptr<RemoteCtrlDlg> TestRemoteCtrlDlg::makeDialog(const QString& address, quint16 port,
                                                             const QString& secret)
{
    // The fields are set after construction, as a user would type them, so they replace what the
    // dialog read from the store.
    auto dialog = std::make_unique<RemoteCtrlDlg>(*m_control);
    childNamed<QLineEdit>(*dialog, "listenIPLineEdit")->setText(address);
    childNamed<QSpinBox>(*dialog, "webPortSpinBox")->setValue(port);
    childNamed<QLineEdit>(*dialog, "secretKeyLineEdit")->setText(secret);
    return dialog;
}

// The store is empty here, so the values checked are the dialog's defaults.
void TestRemoteCtrlDlg::formAndDefaults()
{
    RemoteCtrlDlg dialog(*m_control);
    QCOMPARE(dialog.objectName(), QString("RemoteCtrlDlg"));
    QCOMPARE(dialog.windowTitle(), QString("Remote Control"));
    QCOMPARE(dialog.size(), QSize(296, 177));
    QVERIFY(dialog.isWindow());
    QVERIFY(dialog.testAttribute(Qt::WA_StyledBackground));
    QCOMPARE(childNamed<QLabel>(dialog, "listenIPLabel")->text(), QString("Listen IP"));
    QCOMPARE(childNamed<QLabel>(dialog, "webPortLabel")->text(), QString("Web Port"));
    QCOMPARE(childNamed<QLabel>(dialog, "secretKeyLabel")->text(), QString("Secret Key"));
    const QLineEdit* address = childNamed<QLineEdit>(dialog, "listenIPLineEdit");
    QCOMPARE(address->text(), QString("0.0.0.0"));
    QCOMPARE(address->placeholderText(), QString());
    const QSpinBox* port = childNamed<QSpinBox>(dialog, "webPortSpinBox");
    QCOMPARE(port->value(), 8080);
    QCOMPARE(port->minimum(), 0);
    QCOMPARE(port->maximum(), 65535);
    QCOMPARE(port->maximumWidth(), 100);
    QCOMPARE(childNamed<QLineEdit>(dialog, "secretKeyLineEdit")->text(), QString("5820"));
    const QLabel* url = childNamed<QLabel>(dialog, "lblURL");
    QVERIFY(url->isHidden());
    QCOMPARE(url->alignment(), Qt::AlignCenter);
    const QPushButton* start = childNamed<QPushButton>(dialog, "cmdStart");
    QVERIFY(start->isCheckable());
    QVERIFY(!start->isChecked());
    QCOMPARE(start->text(), QString("START"));
    // Showing the form writes nothing.
    QVERIFY(m_store->allKeys().isEmpty());
}

void TestRemoteCtrlDlg::storedValuesShown()
{
    m_store->setValue("REMOTE_IP", "127.0.0.3");
    m_store->setValue("REMOTE_PORT", 9000);
    m_store->setValue("REMOTE_SECRET", "abc");
    RemoteCtrlDlg dialog(*m_control);
    QCOMPARE(childNamed<QLineEdit>(dialog, "listenIPLineEdit")->text(), QString("127.0.0.3"));
    QCOMPARE(childNamed<QSpinBox>(dialog, "webPortSpinBox")->value(), 9000);
    QCOMPARE(childNamed<QLineEdit>(dialog, "secretKeyLineEdit")->text(), QString("abc"));
}

void TestRemoteCtrlDlg::startAndStop_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shownHost");
    QTest::newRow("every interface") << "0.0.0.0" << "127.0.0.1";
    QTest::newRow("loopback") << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("other loopback address") << "127.0.0.2" << "127.0.0.2";
}

void TestRemoteCtrlDlg::startAndStop()
{
    QFETCH(QString, address);
    QFETCH(QString, shownHost);
    const quint16 port = freeLoopbackPort();
    auto dialog = makeDialog(address, port, "typed");
    QPushButton* start = childNamed<QPushButton>(*dialog, "cmdStart");
    const QLabel* url = childNamed<QLabel>(*dialog, "lblURL");

    // START stores the typed values and starts the server.
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(start->isChecked());
    QCOMPARE(start->text(), QString("STOP"));
    QVERIFY(!url->isHidden());
    const QString link = QString("http://%1:%2").arg(shownHost).arg(port);
    QCOMPARE(url->text(), "<a style='color:white;' href='" + link + "'>" + link + "</a>");
    QVERIFY(url->openExternalLinks());
    QCOMPARE(url->textInteractionFlags(),
             Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // sync writes the file, so a second QSettings on it shows what really reached the disk.
    m_store->sync();
    QSettings written(m_store->fileName(), QSettings::IniFormat);
    QCOMPARE(written.value("REMOTE_IP").toString(), address);
    QCOMPARE(written.value("REMOTE_PORT").toInt(), int(port));
    QCOMPARE(written.value("REMOTE_SECRET").toString(), QString("typed"));

    // The link leads to the server, which asks for the typed key.
    QTRY_COMPARE(readStatus(shownHost, port, "typed"), 200);
    // Without a signature, the server refuses the request.
    QCOMPARE(readStatus(shownHost, port, QString()), 401);

    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!start->isChecked());
    QCOMPARE(start->text(), QString("START"));
    QVERIFY(url->isHidden());
    // After STOP the port stops answering, giving -1. QTRY_ polls because the server stops on its
    // own thread.
    QTRY_COMPARE(readStatus(shownHost, port, "typed"), -1);
}

void TestRemoteCtrlDlg::closingOnlyHides()
{
    const quint16 port = freeLoopbackPort();
    // An empty secret: the test expects unsigned reads to succeed.
    auto dialog = makeDialog("127.0.0.1", port, "");
    dialog->show();
    QTest::mouseClick(childNamed<QPushButton>(*dialog, "cmdStart"), Qt::LeftButton);
    QTRY_COMPARE(readStatus("127.0.0.1", port, QString()), 200);
    // close returns true but only hides the dialog; the server keeps answering and the button
    // stays checked.
    QVERIFY(dialog->close());
    QVERIFY(dialog->isHidden());
    QCOMPARE(readStatus("127.0.0.1", port, QString()), 200);
    dialog->show();
    QVERIFY(childNamed<QPushButton>(*dialog, "cmdStart")->isChecked());
}

void TestRemoteCtrlDlg::startWhileLastRunEnds()
{
    const quint16 port = freeLoopbackPort();
    auto dialog = makeDialog("127.0.0.1", port, "first");
    QPushButton* start = childNamed<QPushButton>(*dialog, "cmdStart");
    // The server's thread is a child of the control; it is kept here so the test can wait for it
    // to finish.
    QThread* run = m_control->findChild<QThread*>();
    QVERIFY(run);
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_COMPARE(readStatus("127.0.0.1", port, "first"), 200);

    // Installed before STOP, so the thread blocks at its "server run end" log line until release.
    RunEndHold hold;
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(hold.waitHeld(10000));
    childNamed<QLineEdit>(*dialog, "secretKeyLineEdit")->setText("second");
    SeenBox seen;
    // This must be armed before the click, because the click blocks in the box's event loop until
    // answerNextBox presses OK.
    answerNextBox(seen);
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(seen.title, QString("Warning"));
    QCOMPARE(seen.text, QString("Please wait few seconds before start again"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // As before the press: stopped, and nothing stored.
    QVERIFY(!start->isChecked());
    QCOMPARE(start->text(), QString("START"));
    QVERIFY(childNamed<QLabel>(*dialog, "lblURL")->isHidden());
    // The newly typed secret is not stored while the start is refused.
    QCOMPARE(m_store->value("REMOTE_SECRET").toString(), QString("first"));

    // Lets the thread log its last line and finish; once it has, START succeeds with the new
    // secret.
    hold.release();
    QTRY_VERIFY(run->isFinished());
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(start->isChecked());
    QTRY_COMPARE(readStatus("127.0.0.1", port, "second"), 200);
    QCOMPARE(m_store->value("REMOTE_SECRET").toString(), QString("second"));
}

void TestRemoteCtrlDlg::germanTexts()
{
    QTranslator german;
    // The translation is loaded from languages/app_de beside the test binary.
    QVERIFY(german.load(QCoreApplication::applicationDirPath() + "/languages/app_de"));
    // Installed only while the dialog is built, so the texts set at construction come out German.
    QCoreApplication::installTranslator(&german);
    auto dialog = makeDialog("127.0.0.1", freeLoopbackPort(), "");
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(dialog->windowTitle(), QString("Fernsteuerung"));
    QCOMPARE(childNamed<QLabel>(*dialog, "listenIPLabel")->text(), QString("Empfangs-IP"));
    QCOMPARE(childNamed<QLabel>(*dialog, "secretKeyLabel")->text(), QString("Geheimer Schlüssel"));
    // Installed again around the click, because the button's text is set when it is pressed.
    QCoreApplication::installTranslator(&german);
    QPushButton* start = childNamed<QPushButton>(*dialog, "cmdStart");
    QTest::mouseClick(start, Qt::LeftButton);
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(start->text(), QString("STOPP"));
}

void TestRemoteCtrlDlg::warnsWhenOpenToTheNetwork_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("warned");
    QTest::newRow("every interface, default secret") << "0.0.0.0" << "5820" << true;
    QTest::newRow("every interface, no secret") << "0.0.0.0" << "" << true;
    QTest::newRow("every interface, own secret") << "0.0.0.0" << "s3cret" << false;
    QTest::newRow("loopback, no secret") << "127.0.0.1" << "" << false;
    QTest::newRow("other loopback address, default secret") << "127.0.0.2" << "5820" << false;
}

void TestRemoteCtrlDlg::warnsWhenOpenToTheNetwork()
{
    QFETCH(QString, address);
    QFETCH(QString, secret);
    QFETCH(bool, warned);
    const quint16 port = freeLoopbackPort();
    auto dialog = makeDialog(address, port, secret);
    // Shown so that isVisible reflects the label itself and not a hidden window.
    dialog->show();
    const QLabel* warning = childNamed<QLabel>(*dialog, "lblWarning");
    QVERIFY(!warning->isVisible());
    LogCapture log;
    QTest::mouseClick(childNamed<QPushButton>(*dialog, "cmdStart"), Qt::LeftButton);
    QCOMPARE(warning->isVisible(), warned);
    // Told as the start is taken.
    QCOMPARE(log.contains("-- REMOTE CONTROL OPEN TO THE NETWORK:"), warned);
    // STOP hides the warning again.
    QTest::mouseClick(childNamed<QPushButton>(*dialog, "cmdStart"), Qt::LeftButton);
    QVERIFY(!warning->isVisible());
}

// Set in the window, the remote control starts with the next program, before any window
// is opened, with what was stored; the window shows it running.
void TestRemoteCtrlDlg::startOnRun()
{
    const quint16 port = freeLoopbackPort();
    storeRemoteControl(port, "kept");
    {
        // The first window starts with start-on-run off, so the server must not be running. The
        // window and dialog are destroyed at the end of the block, as when the program quits.
        auto window = std::make_unique<MainWindow>();
        QCOMPARE(readStatus("127.0.0.1", port, "kept"), -1);
        RemoteCtrlDlg dialog(window->station().remoteControl());
        QCheckBox* startOnRun = childNamed<QCheckBox>(dialog, "chkStartOnRun");
        QCOMPARE(startOnRun->text(), QString("Start on run"));
        QVERIFY(!startOnRun->isChecked());
        // The click stores REMOTE_START_RUN at once, which the check after the block reads.
        startOnRun->click();
    }
    QVERIFY(std::unique_ptr<QSettings>(openSettingsStore())->value("REMOTE_START_RUN").toBool());

    // A second MainWindow stands for the next program start; the server comes up with no dialog
    // opened.
    auto window = std::make_unique<MainWindow>();
    QTRY_COMPARE(readStatus("127.0.0.1", port, "kept"), 200);
    RemoteCtrlDlg dialog(window->station().remoteControl());
    QVERIFY(childNamed<QCheckBox>(dialog, "chkStartOnRun")->isChecked());
    QPushButton* start = childNamed<QPushButton>(dialog, "cmdStart");
    QVERIFY(start->isChecked());
    QCOMPARE(start->text(), QString("STOP"));
    QVERIFY(!childNamed<QLabel>(dialog, "lblURL")->isHidden());
    start->click();
    QTRY_COMPARE(readStatus("127.0.0.1", port, "kept"), -1);
}

void TestRemoteCtrlDlg::mainWindowTool()
{
    const quint16 port = freeLoopbackPort();
    // An empty secret, so the reads below need no signature.
    storeRemoteControl(port, "");
    auto window = std::make_unique<MainWindow>();
    QAction* tool = nullptr;
    // The tool is found by its tooltip; if several actions match, the last one wins.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->toolTip() == "Remote Control")
            tool = action;
    }
    QVERIFY(tool);
    const auto openDialogs = [] {
        QList<QWidget*> dialogs;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "RemoteCtrlDlg")
                dialogs.append(widget);
        }
        return dialogs;
    };
    QVERIFY(openDialogs().isEmpty());
    tool->trigger();
    QCOMPARE(openDialogs().size(), 1);
    QWidget* dialog = openDialogs().first();
    QVERIFY(dialog->isVisible());
    // Closing only hides, so triggering the tool again shows the same dialog rather than a second
    // one.
    dialog->close();
    tool->trigger();
    QCOMPARE(openDialogs(), QList<QWidget*>{dialog});
    QVERIFY(dialog->isVisible());

    // The server reads the window's own lines.
    QTest::mouseClick(childNamed<QPushButton>(*dialog, "cmdStart"), Qt::LeftButton);
    QTRY_COMPARE(readStatus("127.0.0.1", port, QString()), 200);
    // The reply is a JSON array with one entry for each of the window's lines.
    const httplib::Result reply = RemoteApi::get(port, "/api/v1/read");
    QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).array().size(),
             window->lines().size());

    window->show();
    // Closing the main window also hides the remote control dialog.
    QVERIFY(window->close());
    QVERIFY(dialog->isHidden());
    // Destroying the window takes the dialog with it and stops the server, so the port no longer
    // answers.
    window.reset();
    QVERIFY(openDialogs().isEmpty());
    QCOMPARE(readStatus("127.0.0.1", port, QString()), -1);
}

QTEST_MAIN(TestRemoteCtrlDlg)
#include "tst_remotectrldlg.moc"
