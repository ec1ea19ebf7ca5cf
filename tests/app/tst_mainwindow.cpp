/*
 * Drives MainWindow against a settings store cleared before every test, checking its defaults, the
 * grid of line tiles, export and import of configuration files, record folders, switching
 * translations, starting and stopping the server and the notices it shows. Modal dialogs are
 * handled by whenModal, which polls from a timer until the wanted dialog is the active modal
 * widget and then acts on it while the window's call is still blocked. Tests write the store
 * before building the window, which reads its settings when built.
 */
#include "childnamed.h"
#include "ffmpegpublisher.h"
#include "freeport.h"
#include "globalsettings.h"
#include "line.h"
#include "mainwindow.h"
#include "noticebar.h"
#include "server.h"
#include "settingskeys.h"
#include "streamctrl.h"
#include "testlines.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// Wraps what openSettingsStore returns in a unique_ptr, so a call like store()->clear() deletes
// its object at the end of the statement.
std::unique_ptr<QSettings> store()
{
    return std::unique_ptr<QSettings>(openSettingsStore());
}

// Runs `act` on the modal dialog of type T once it is open.
template <typename T>
void whenModal(std::function<void(T*)> act)
{
    // Checks every 10 ms: if the active modal widget is not yet a T it schedules itself again, so
    // it keeps polling until one opens.
    QTimer::singleShot(10, [act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(dialog);
        else
            whenModal<T>(act);
    });
}

// The stream key typed into a tile's txtStreamName is read back here from the line's options.
QString key(StreamCtrl* line)
{
    return line->line().options().key;
}
}

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void freshStore();
    void gridShape_data();
    void gridShape();
    void exportThenImport();
    void importFewerLines();
    void unreadableFileGivesDefaults();
    void recordFolders();
    void cancelledFolderChoiceChangesNothing();
    void germanSwitchesEveryText();
    void startListenOnRun();
    void startToggleAndClose();
    void copyButtons();
    void addressesAfterRegistration();
    void notificationsWithoutTrayShowInTheWindow();

private:
    // One temporary folder for the whole test object; files such as config.ini may be written
    // again by later tests.
    QTemporaryDir m_dir;
};

void TestMainWindow::init()
{
    // Clearing the store lets each test start from the defaults of a fresh installation.
    store()->clear();
    QVERIFY(m_dir.isValid());
}

void TestMainWindow::freshStore()
{
    MainWindow window;
    QCOMPARE(window.windowTitle(), QString("Vantorel for NewTek NDI®  (A)"));
    QCOMPARE(childNamed<QLabel>(window, "lblVersion")->text(), QString("ver 1.7.8 (build 92)    Instance A"));
    // A fresh store gives 8 lines, and the first key is streamkey1ABC.
    QCOMPARE(window.lines().size(), 8);
    QCOMPARE(key(window.lines()[0]), QString("streamkey1ABC"));
    QCOMPARE(window.instanceNumber(), 0);
    QVERIFY(!window.isStarted());

    QComboBox* decoders = childNamed<QComboBox>(window, "cbxDecoders");
    QCOMPARE(decoders->itemText(0), QString("Software decoder"));
    QCOMPARE(decoders->itemData(0).toInt(), 0);
    // Entry 0 is the software decoder with data 0; any further entries are hardware devices with
    // positive data, so their count depends on the host.
    for (int i = 1; i < decoders->count(); ++i) {
        QVERIFY(decoders->itemText(i).startsWith("HW:"));
        QVERIFY(decoders->itemData(i).toInt() > 0);
    }
    QCOMPARE(window.decoderDeviceType(), 0);

    QToolBar* toolBar = childNamed<QToolBar>(window, "mainToolBar");
    QCOMPARE(window.toolBarArea(toolBar), Qt::RightToolBarArea);
    QStringList tips;
    for (QAction* action : toolBar->actions())
        tips << action->toolTip();
    // Entries with an empty tip, such as separators, are dropped before comparing.
    tips.removeAll(QString());
    QCOMPARE(tips, (QStringList{"Start", "Preview", "Proxy", "Remote Control", "Sandrivel", "Settings", "Help"}));

    // The settings dialog shows the defaults of a fresh store.
    whenModal<GlobalSettings>([](GlobalSettings* dialog) {
        QCOMPARE(dialog->port(), 1935);
        QCOMPARE(dialog->networkInterface(), QString("use all"));
        QCOMPARE(dialog->lineCount(), 8);
        QVERIFY(!dialog->startListenOnRun());
        QCOMPARE(dialog->colorbarText(), QString("Korvel $INSTANCE-Line $LINE"));
        dialog->reject();
    });
    // whenModal is armed before this call because the dialog runs modally inside it; rejecting
    // leaves the port unwritten, checked next.
    window.onSettingsTriggered();
    QVERIFY(!store()->contains(SettingsKeys::kPort));
}

void TestMainWindow::gridShape_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("4") << 4 << 2 << 2;
    // Rows of 4 columns at most here: 8 lines give 2 rows of 4, 12 give 3 of 4, and 4 lines make a
    // 2 by 2 square.
    QTest::newRow("8") << 8 << 2 << 4;
    QTest::newRow("12") << 12 << 3 << 4;
}

void TestMainWindow::gridShape()
{
    QFETCH(int, lines);
    QFETCH(int, rows);
    QFETCH(int, columns);
    store()->setValue(SettingsKeys::kMaxLines, lines);
    MainWindow window;
    const QGridLayout* grid = childNamed<QGridLayout>(window, "gridLayout");
    QCOMPARE(grid->rowCount(), rows);
    QCOMPARE(grid->columnCount(), columns);
    for (int i = 0; i < lines; ++i) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(window.lines()[i]), &row, &column, &rowSpan, &columnSpan);
        // Tiles fill row by row: with 4 columns, index 5 sits at row 1, column 1.
        QCOMPARE(row, i / columns);
        QCOMPARE(column, i % columns);
    }
}

void TestMainWindow::exportThenImport()
{
    store()->setValue(SettingsKeys::kPort, 4444);
    store()->setValue(SettingsKeys::kLang, "DE");
    store()->setValue(SettingsKeys::kRecFolder, "/records");
    MainWindow window;
    childNamed<QSpinBox>(window, "spbThreads")->setValue(3);
    childNamed<QCheckBox>(window, "chkForceUYVY")->setChecked(true);
    StreamCtrl* line2 = window.lines()[1];
    childNamed<QLineEdit>(*line2, "txtStreamName")->setText("exported");
    // Index 4 of the frame-rate box is later read back as an input rate of 60.
    childNamed<QComboBox>(*line2, "comboBox")->setCurrentIndex(4);
    childNamed<QCheckBox>(*line2, "chkRec")->setChecked(true);
    const QString path = m_dir.filePath("config.ini");
    window.exportConfig(path);

    QSettings file(path, QSettings::IniFormat);
    // The file holds exactly three decoder entries and six per line for the 8 lines, 51 keys, and
    // none of the store's own settings such as port or language.
    QStringList expected{"decoder", "threads", "force_uyvy"};
    for (int n = 1; n <= 8; ++n) {
        for (const char* suffix : {"key", "fpsindex", "ignore_audio", "start_delay", "max_delay", "need_rec"})
            expected << QString("LINE_%1_%2").arg(n).arg(suffix);
    }
    QStringList keys = file.allKeys();
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);

    // Values are changed after export so the import visibly restores them.
    childNamed<QSpinBox>(window, "spbThreads")->setValue(0);
    childNamed<QCheckBox>(window, "chkForceUYVY")->setChecked(false);
    childNamed<QLineEdit>(*line2, "txtStreamName")->setText("changed");
    childNamed<QComboBox>(*line2, "comboBox")->setCurrentIndex(0);
    window.importConfig(path);
    QCOMPARE(window.decoderThreads(), 3);
    QVERIFY(window.forceUyvy());
    QCOMPARE(key(line2), QString("exported"));
    QCOMPARE(line2->line().options().inputFps, 60);
    QVERIFY(line2->line().options().record);
    // Import leaves the store-only settings untouched.
    QCOMPARE(store()->value(SettingsKeys::kPort).toInt(), 4444);
    QCOMPARE(store()->value(SettingsKeys::kLang).toString(), QString("DE"));
}

void TestMainWindow::importFewerLines()
{
    const QString path = m_dir.filePath("four.ini");
    {
        // A 4-line window exports entries for LINE_1 to LINE_4 only.
        store()->setValue(SettingsKeys::kMaxLines, 4);
        MainWindow small;
        for (int i = 0; i < 4; ++i)
            childNamed<QLineEdit>(*small.lines()[i], "txtStreamName")->setText(QString("four%1").arg(i + 1));
        small.exportConfig(path);
    }
    store()->clear();
    MainWindow window;
    for (int i = 4; i < 8; ++i) {
        childNamed<QLineEdit>(*window.lines()[i], "txtStreamName")->setText("typed");
        childNamed<QSpinBox>(*window.lines()[i], "spnBuffer")->setValue(5000);
    }
    window.importConfig(path);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(key(window.lines()[i]), QString("four%1").arg(i + 1));
    for (int i = 4; i < 8; ++i) {
        const LineOptions options = window.lines()[i]->line().options();
        QVERIFY2(QRegularExpression(QString("^streamkey%1[A-HJ-NP-Z]{3}$").arg(i + 1)).match(options.key).hasMatch(),
                 qPrintable(options.key));
        QCOMPARE(options.startDelay, 100);
        QCOMPARE(options.maxDelay, 1000);
    }
}

void TestMainWindow::unreadableFileGivesDefaults()
{
    MainWindow window;
    childNamed<QSpinBox>(window, "spbThreads")->setValue(7);
    childNamed<QLineEdit>(*window.lines()[0], "txtStreamName")->setText("typed");
    // A file that cannot be read resets the window to defaults instead of keeping typed values.
    window.importConfig(m_dir.filePath("missing/none.ini"));
    QCOMPARE(window.decoderThreads(), 0);
    QCOMPARE(key(window.lines()[0]), QString("streamkey1ABC"));
}

void TestMainWindow::recordFolders()
{
    const QString own = m_dir.filePath("line3");
    // A line's own folder under LINE_n_REC takes precedence over the general folder, checked again
    // at the end.
    store()->setValue("LINE_3_REC", own);
    MainWindow window;
    QCOMPARE(window.recordFolder(3), own);
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/Vantorel";
    // Removed first so the check below shows recordFolder creates the fallback folder.
    QDir(fallback).removeRecursively();
    QCOMPARE(window.recordFolder(1), fallback);
    QVERIFY(QDir(fallback).exists());
    store()->setValue(SettingsKeys::kRecFolder, m_dir.path());
    QCOMPARE(window.recordFolder(1), m_dir.path());
    QCOMPARE(window.recordFolder(3), own);
}

void TestMainWindow::cancelledFolderChoiceChangesNothing()
{
    MainWindow window;
    whenModal<QFileDialog>([](QFileDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QString("Select Directory"));
        dialog->reject();
    });
    // Cancelling the picker must not write a per-line folder.
    window.on_SetLineRecFolder(2);
    QVERIFY(!store()->contains("LINE_2_REC"));

    const QString chosen = m_dir.path();
    whenModal<QFileDialog>([chosen](QFileDialog* dialog) {
        dialog->setDirectory(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // Accepting stores the chosen folder under LINE_2_REC.
    window.on_SetLineRecFolder(2);
    QCOMPARE(store()->value("LINE_2_REC").toString(), chosen);
}

void TestMainWindow::germanSwitchesEveryText()
{
    // Both translations must be present, or the German checks below would see English texts.
    QCOMPARE(GlobalSettings::availableLanguages(), (QStringList{"DE", "EN"}));
    MainWindow window;
    QLabel* decoderLabel = childNamed<QLabel>(window, "label_3");
    QPushButton* disconnect = childNamed<QPushButton>(*window.lines()[0], "cmdDisconnect");
    // The tiles show their lines' NDI sources, which the stand-in never gives a receiver.
    QLabel* ndi = childNamed<QLabel>(*window.lines()[7], "lblNdi");
    QCOMPARE(decoderLabel->text(), QString("Decoder:"));
    QCOMPARE(disconnect->text(), QString("Disconnect"));
    QCOMPARE(ndi->text(), QString("NDI: 0 receivers"));
    whenModal<GlobalSettings>([](GlobalSettings* dialog) {
        auto* languages = dialog->findChild<QComboBox*>("cmbLangs");
        languages->setCurrentText("DE");
        dialog->accept();
    });
    window.onSettingsTriggered();
    QCOMPARE(store()->value(SettingsKeys::kLang).toString(), QString("DE"));
    QCOMPARE(decoderLabel->text(), QString("Decoder:"));  // the same word in German
    QCOMPARE(disconnect->text(), QString("Trennen"));
    QCOMPARE(ndi->text(), QString("NDI: 0 Empfänger"));
    QCOMPARE(childNamed<QLabel>(window, "label_4")->text(), QString("BirdDog-kompatibel erzwingen"));
    QCOMPARE(window.findChild<QTabWidget*>("tabWidget")->tabText(0), QString("LOKALES NETZ"));
    // The instance letter stays in the title after retranslation.
    QVERIFY(window.windowTitle().endsWith("(A)"));

    // Back to English: the source texts return.
    whenModal<GlobalSettings>([](GlobalSettings* dialog) {
        dialog->findChild<QComboBox*>("cmbLangs")->setCurrentText("EN");
        dialog->accept();
    });
    window.onSettingsTriggered();
    QCOMPARE(disconnect->text(), QString("Disconnect"));
}

void TestMainWindow::startListenOnRun()
{
    // A free loopback port keeps the listener from clashing with anything else on the host.
    const quint16 port = freeLoopbackPort();
    store()->setValue(SettingsKeys::kStartListenRun, true);
    store()->setValue(SettingsKeys::kPort, port);
    store()->setValue("LINE_1_key", "onrun");
    MainWindow window;
    // With start-listen-on-run stored, building the window already starts the server.
    QVERIFY(window.isStarted());
    QVERIFY(window.server()->isListening());

    PublishOptions options;
    options.streamName = "onrun";
    options.seconds = 30;
    FfmpegPublisher publisher(options);
    publisher.start(port);
    QTRY_COMPARE_WITH_TIMEOUT(window.lines()[0]->line().state(), LineState::Connected, 20000);
}

void TestMainWindow::startToggleAndClose()
{
    store()->setValue(SettingsKeys::kPort, freeLoopbackPort());
    MainWindow window;
    childNamed<QLineEdit>(*window.lines()[2], "txtStreamName")->setText("saved at start");
    window.onStartTriggered();
    QVERIFY(window.isStarted());
    QCOMPARE(store()->value("LINE_3_key").toString(), QString("saved at start"));
    // Lines wait while started and return to NotActive when stopped.
    QCOMPARE(window.lines()[2]->line().state(), LineState::Wait);
    window.onStartTriggered();
    QVERIFY(!window.isStarted());
    QCOMPARE(window.lines()[2]->line().state(), LineState::NotActive);

    window.onStartTriggered();
    QVERIFY(window.isStarted());
    window.show();
    // Closing the shown window stops the server, so nothing listens once close returns true.
    QVERIFY(window.close());
    QVERIFY(!window.isStarted());
    QVERIFY(!window.server()->isListening());
}

void TestMainWindow::copyButtons()
{
    MainWindow window;
    childNamed<QLineEdit>(window, "forConnectFromLocalNetworkLineEdit")->setText("rtmp://local/live");
    childNamed<QLineEdit>(window, "forConnectFromINTERNETLineEdit")->setText("rtmp://public/live");
    QTest::mouseClick(childNamed<QPushButton>(window, "cmdCopyLOC"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString("rtmp://local/live"));
    QTest::mouseClick(childNamed<QPushButton>(window, "cmdCopyINT"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString("rtmp://public/live"));
}

// The tests point the maker's services at a closed loopback port: the registration fails, and
// the window still shows both addresses as far as it knows them.
void TestMainWindow::addressesAfterRegistration()
{
    store()->setValue(SettingsKeys::kPort, 2935);
    MainWindow window;
    QLabel* linked = childNamed<QLabel>(window, "lblIP");
    // Polled because registration is asynchronous; the label keeps this failure text once it
    // fails.
    QTRY_COMPARE_WITH_TIMEOUT(linked->text(), QString("this name linked to failed read DynDNS"), 15000);
    // With no public address known, the address carries only the port.
    QCOMPARE(childNamed<QLineEdit>(window, "forConnectFromINTERNETLineEdit")->text(), QString("rtmp://:2935/live"));
    const QString local = childNamed<QLineEdit>(window, "forConnectFromLocalNetworkLineEdit")->text();
    // The local address may be empty on a host without one, but never uses loopback.
    QVERIFY2(local.isEmpty() || QRegularExpression("^rtmp://[0-9.]+:2935/live$").match(local).hasMatch(),
             qPrintable(local));
    QVERIFY(!local.startsWith("rtmp://127."));
    QVERIFY(childNamed<QLabel>(window, "lblNetConditions")->text().contains("NETWORK SETUP"));
    QVERIFY(childNamed<QLabel>(window, "lblPontaray")->text().contains("PONTARAY"));
}

// No tray on the offscreen platform: the server's runtime warning must reach the window, not
// only the log. Two managers wait on the one line; a third connection finds none free.
void TestMainWindow::notificationsWithoutTrayShowInTheWindow()
{
    // The test depends on the offscreen platform having no tray.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    const quint16 port = freeLoopbackPort();
    store()->setValue(SettingsKeys::kPort, port);
    // One line only, so two connections fill it and the third brings warning 103.
    store()->setValue(SettingsKeys::kMaxLines, 1);
    MainWindow window;
    window.show();
    auto* notice = childNamed<NoticeBar>(window, "lblNotice");
    QVERIFY(!notice->isVisible());
    window.onStartTriggered();
    QVERIFY(window.isStarted());

    // The sockets live until the test ends, so no connection closes before the warning appears.
    std::vector<std::unique_ptr<QTcpSocket>> connections;
    for (int i = 0; i < 3; ++i) {
        connections.push_back(std::make_unique<QTcpSocket>());
        connections.back()->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(connections.back()->waitForConnected(5000));
    }
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
    QVERIFY2(notice->text().startsWith("Warning #103: No free worker."), qPrintable(notice->text()));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
