#include "childnamed.h"
#include "logcapture.h"
#include "ndioutput.h"
#include "reportingndiruntime.h"
#include "streamctrl.h"
#include "streammanager.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <thread>

namespace {
void compareOptions(const LineOptions& actual, const LineOptions& expected)
{
    QCOMPARE(actual.key, expected.key);
    QCOMPARE(actual.inputFps, expected.inputFps);
    QCOMPARE(actual.ignoreAudio, expected.ignoreAudio);
    QCOMPARE(actual.startDelay, expected.startDelay);
    QCOMPARE(actual.maxDelay, expected.maxDelay);
    QCOMPARE(actual.record, expected.record);
}

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(30, 30).toImage();
}

// The tally light as one sees it: the colour behind the label's text.
QString lightOf(QLabel* label)
{
    const QColor colour = label->grab().toImage().pixelColor(1, 1);
    if (colour.red() > 150 && colour.green() < 100 && colour.blue() < 100)
        return "red";
    if (colour.green() > 120 && colour.red() < 100 && colour.blue() < 120)
        return "green";
    return "none";
}

// The network's view of a line in one table row.
}

class TestStreamCtrl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formHasItsParts();
    void freshStoreProposesKeys();
    void optionsRoundTripThroughStore();
    void optionsCopyFollowsWidgets();
    void unboundStatusRecord();
    void statesAndPictures();
    void stateFromAnotherThreadIsQueued();
    void endOfReleasedManagerIsIgnored();
    void copyPutsKeyOnClipboard();
    void actionsWithoutManagerDoNothing();
    void recordMenuAsksForFolders();
    void showsReceiversAndTally_data();
    void showsReceiversAndTally();
    void followsTheNetworkOnceASecond();

private:
    QTemporaryDir m_dir;
};

void TestStreamCtrl::initTestCase()
{
    Q_INIT_RESOURCE(resources);
    QVERIFY(m_dir.isValid());
}

void TestStreamCtrl::formHasItsParts()
{
    StreamCtrl line(3);
    QCOMPARE(line.objectName(), QString("StreamCtrl"));
    QCOMPARE(line.size(), QSize(271, 292));
    QCOMPARE(line.minimumWidth(), 250);
    QCOMPARE(line.maximumWidth(), 276);
    QVERIFY(line.testAttribute(Qt::WA_StyledBackground));
    QCOMPARE(childNamed<QLabel>(line, "lblLineTitle")->text(), QString(" # 3 "));
    QCOMPARE(childNamed<QLineEdit>(line, "txtStreamName")->placeholderText(), QString("stream key"));
    QCOMPARE(childNamed<QLineEdit>(line, "txtStreamName")->maximumWidth(), 150);
    QCOMPARE(childNamed<QPushButton>(line, "cmdCopy")->toolTip(), QString("Copy"));
    QCOMPARE(childNamed<QPushButton>(line, "cmdDisconnect")->text(), QString("Disconnect"));
    QCOMPARE(childNamed<QPushButton>(line, "cmdReset")->text(), QString("Reset buffer"));
    QVERIFY(childNamed<QPushButton>(line, "cmdNDIOFF")->isCheckable());
    QCOMPARE(childNamed<QPushButton>(line, "cmdNDIOFF")->font().pointSize(), 8);
    QCOMPARE(childNamed<QLabel>(line, "lblIcon")->minimumWidth(), 24);
    QVERIFY(line.findChild<QLayout*>("titleLayOut"));
    QVERIFY(line.findChild<QLayout*>("ltOnButtons"));

    // The options in their order, with the delay captions the line gives them.
    const QLayout* options = line.findChild<QLayout*>("verticalLayout_Input");
    QVERIFY(options);
    QStringList order;
    for (int i = 0; i < options->count(); ++i)
        order << options->itemAt(i)->widget()->objectName();
    QCOMPARE(order, (QStringList{"WDGInputFPS", "WDGIgnoreAudio", "WDGDelay", "WDGDelay", "WDGRecord"}));
    const QList<QLabel*> titles = line.findChildren<QLabel*>("lblTitle");
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles[0]->text(), QString("Start Delay(ms)"));
    QCOMPARE(titles[1]->text(), QString("Max Delay(ms)"));

    line.show();
    QVERIFY(childNamed<QGroupBox>(line, "boxInput")->isVisible());
    QVERIFY(!childNamed<QGroupBox>(line, "boxProcess")->isVisible());
}

void TestStreamCtrl::freshStoreProposesKeys()
{
    QSettings store(m_dir.filePath("fresh.ini"), QSettings::IniFormat);
    QStringList keys;
    for (int i = 0; i < 4; ++i) {
        StreamCtrl line(i + 1);
        line.loadOptions(store, i);
        keys << line.options().key;
        compareOptions(line.options(), LineOptions{keys.last(), 0, false, 100, 1000, false});
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(keys[0], QString("streamkey1ABC"));
    for (int i = 1; i < 4; ++i)
        QVERIFY2(QRegularExpression(QString("^streamkey%1[A-HJ-NP-Z]{3}$").arg(i + 1)).match(keys[i]).hasMatch(),
                 qPrintable(keys[i]));
    // A proposed key reaches the store only when the line is saved.
    QVERIFY(!store.contains("LINE_1_key"));

    // A stored empty key is kept, not replaced by a proposal.
    store.setValue("LINE_2_key", "");
    StreamCtrl line(2);
    line.loadOptions(store, 1);
    QCOMPARE(line.options().key, QString());
}

void TestStreamCtrl::optionsRoundTripThroughStore()
{
    QSettings store(m_dir.filePath("roundtrip.ini"), QSettings::IniFormat);
    store.setValue("LINE_3_key", " spaced key ");
    store.setValue("LINE_3_fpsindex", 4);
    store.setValue("LINE_3_ignore_audio", true);
    store.setValue("LINE_3_start_delay", 3000);
    store.setValue("LINE_3_max_delay", 0);
    store.setValue("LINE_3_need_rec", true);
    StreamCtrl line(3);
    line.loadOptions(store, 2);
    compareOptions(line.options(), LineOptions{" spaced key ", 60, true, 3000, 0, true});
    if (QTest::currentTestFailed())
        return;

    QSettings copy(m_dir.filePath("copy.ini"), QSettings::IniFormat);
    line.saveOptions(copy, 2);
    const QStringList suffixes{"key", "fpsindex", "ignore_audio", "start_delay", "max_delay", "need_rec"};
    QCOMPARE(copy.allKeys().size(), suffixes.size());
    for (const QString& suffix : suffixes)
        QCOMPARE(copy.value("LINE_3_" + suffix).toString(), store.value("LINE_3_" + suffix).toString());
}

void TestStreamCtrl::optionsCopyFollowsWidgets()
{
    StreamCtrl line(1);
    childNamed<QLineEdit>(line, "txtStreamName")->setText("typed");
    line.findChild<QComboBox*>("comboBox")->setCurrentIndex(2);
    line.findChild<QCheckBox*>("checkBox")->setChecked(true);
    const QList<QSpinBox*> delays = line.findChildren<QSpinBox*>("spnBuffer");
    delays[0]->setValue(2500);
    delays[1]->setValue(6000);
    line.findChild<QCheckBox*>("chkRec")->setChecked(true);
    compareOptions(line.options(), LineOptions{"typed", 30, true, 2500, 6000, true});
}

void TestStreamCtrl::unboundStatusRecord()
{
    QSettings store(m_dir.filePath("unbound.ini"), QSettings::IniFormat);
    StreamCtrl line(2);
    line.loadOptions(store, 1);
    childNamed<QLineEdit>(line, "txtStreamName")->setText("key2");
    line.findChild<QComboBox*>("comboBox")->setCurrentIndex(3);
    line.findChildren<QSpinBox*>("spnBuffer")[1]->setValue(0);
    line.setState("WAIT");
    const QJsonObject record = line.statusRecord();
    const QJsonObject expected{
        {"bitrate", 0},         {"decode_fps", 0},       {"decoder_type", ""},  {"frame_height", 0},
        {"frame_width", 0},     {"ignore_audio", false}, {"in_buffer_ams", 0},  {"in_buffer_vms", 0},
        {"in_drops", 0},        {"line", 2},             {"line_title", " # 2 "}, {"max_buffer", 0},
        {"record", false},      {"source_fps", 50},      {"start_buffer", 100}, {"state", "WAIT"},
        {"stream_key", "key2"},
    };
    QCOMPARE(record, expected);
    QCOMPARE(record.size(), 17);
}

void TestStreamCtrl::statesAndPictures()
{
    StreamCtrl line(1);
    QLabel* icon = childNamed<QLabel>(line, "lblIcon");
    LogCapture log;
    QTRY_VERIFY(icon->styleSheet().contains("url(:NOTACTIVE)"));
    line.setState("WAIT");
    QTRY_COMPARE(icon->styleSheet(), QString("background-image:url(:WAIT) right top;background-repeat: no-repeat;"));
    QTRY_COMPARE(childNamed<QLabel>(line, "lblState")->text(), QString("waiting connection from source..."));
    QVERIFY(log.contains("setStateIcon: \"WAIT\""));
    line.setState("DISABLE");
    QCOMPARE(line.state(), QString("DISABLE"));
    QCoreApplication::processEvents();
    QVERIFY(icon->styleSheet().contains("url(:WAIT)"));
    QVERIFY(!log.contains("setStateIcon: \"DISABLE\""));
    line.setState("NOTACTIVE");
    QTRY_VERIFY(icon->styleSheet().contains("url(:NOTACTIVE)"));
}

// The listener sets states from stream-manager threads: the widgets change on the GUI thread.
void TestStreamCtrl::stateFromAnotherThreadIsQueued()
{
    StreamCtrl line(1);
    QLabel* icon = childNamed<QLabel>(line, "lblIcon");
    std::thread binder([&line] { line.setState("CONNECTED"); });
    binder.join();
    QCOMPARE(line.state(), QString("CONNECTED"));
    QTRY_VERIFY(icon->styleSheet().contains("url(:CONNECTED)"));
}

// A manager's end may already be queued when the server lets the line go (Stop): the line
// must stay as the server left it.
void TestStreamCtrl::endOfReleasedManagerIsIgnored()
{
    StreamCtrl line(1);
    StreamManager manager(nullptr);
    line.setStreamManager(&manager);
    std::thread ending([&manager] { emit manager.stopHandle(); });
    ending.join();
    line.setStreamManager(nullptr);
    line.setState("NOTACTIVE");
    QCoreApplication::processEvents();
    QCOMPARE(line.state(), QString("NOTACTIVE"));
}

void TestStreamCtrl::copyPutsKeyOnClipboard()
{
    StreamCtrl line(1);
    childNamed<QLineEdit>(line, "txtStreamName")->setText("copy me");
    QPushButton* copy = childNamed<QPushButton>(line, "cmdCopy");
    const QImage normal = iconImage(QIcon(":COPY"));
    const QImage copied = iconImage(QIcon(":COPY2"));
    QVERIFY(normal != copied);
    QCOMPARE(iconImage(copy->icon()), normal);
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString("copy me"));
    QCOMPARE(iconImage(copy->icon()), copied);
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_COMPARE(iconImage(copy->icon()), normal);
    QVERIFY(elapsed.elapsed() >= 180);
}

void TestStreamCtrl::actionsWithoutManagerDoNothing()
{
    StreamCtrl line(1);
    line.setState("WAIT");
    line.onDisconnectAction();
    line.onResetBufferAction();
    childNamed<QPushButton>(line, "cmdNDIOFF")->click();
    line.onStatTimer();
    QVERIFY(!line.hasStreamManager());
    QCOMPARE(line.state(), QString("WAIT"));
    QCOMPARE(line.status().decodeFps, 0);
}

void TestStreamCtrl::recordMenuAsksForFolders()
{
    StreamCtrl line(4);
    QSignalSpy open(&line, &StreamCtrl::needOpenRecFolder);
    QSignalSpy set(&line, &StreamCtrl::needSetRecFolder);
    QPushButton* option = line.findChild<QPushButton*>("cmdRecOption");
    QVERIFY(option);
    QCOMPARE(option->cursor().shape(), Qt::PointingHandCursor);
    QMenu* menu = line.findChild<QMenu*>();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QString("Open Folder"));
    QCOMPARE(actions[1]->text(), QString("Set Folder"));
    actions[0]->trigger();
    actions[1]->trigger();
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toInt(), 4);
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.at(0).at(0).toInt(), 4);
}

void TestStreamCtrl::showsReceiversAndTally_data()
{
    QTest::addColumn<int>("receivers");
    QTest::addColumn<bool>("program");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("light");
    QTest::newRow("0 receivers") << 0 << false << false << false << "NDI: 0 receivers" << "none";
    QTest::newRow("1 receiver") << 1 << false << false << false << "NDI: 1 receiver" << "none";
    QTest::newRow("3 receivers") << 3 << false << false << false << "NDI: 3 receivers" << "none";
    QTest::newRow("program") << 2 << true << false << false << "NDI: 2 receivers, on program" << "red";
    QTest::newRow("preview") << 1 << false << true << false << "NDI: 1 receiver, on preview" << "green";
    QTest::newRow("both: program wins") << 3 << true << true << false << "NDI: 3 receivers, on program" << "red";
    QTest::newRow("German, 0 receivers") << 0 << false << false << true << "NDI: 0 Empfänger" << "none";
    QTest::newRow("German, program") << 1 << true << false << true << "NDI: 1 Empfänger, im Programm" << "red";
    QTest::newRow("German, preview") << 3 << false << true << true << "NDI: 3 Empfänger, in der Vorschau" << "green";
}

// An idle line: its colour bars are on the network as well. In German as the main window
// switches language: the tile is there already and is translated again.
void TestStreamCtrl::showsReceiversAndTally()
{
    QFETCH(int, receivers);
    QFETCH(bool, program);
    QFETCH(bool, preview);
    QFETCH(bool, german);
    QFETCH(QString, text);
    QFETCH(QString, light);
    ReportingNdiRuntime network;
    network.setReceivers(receivers);
    network.setTally(program, preview);
    NdiOutput output;
    QVERIFY(output.create("T", "Line 1", QString()));
    StreamCtrl line(1);
    line.show();
    QLabel* ndi = childNamed<QLabel>(line, "lblNdi");
    QVERIFY(!ndi->isVisible());
    line.setNdiOutput(&output);
    QVERIFY(ndi->isVisible());
    if (german) {
        QTranslator translator;
        QVERIFY(translator.load("app_de", VANTOREL_LANGUAGES_DIR));
        QCoreApplication::installTranslator(&translator);
        line.retranslate();
        QCoreApplication::removeTranslator(&translator);
    }
    QCOMPARE(ndi->text(), text);
    QCOMPARE(lightOf(ndi), light);
    QCOMPARE(network.longestWaitMs(), 0u);
}

void TestStreamCtrl::followsTheNetworkOnceASecond()
{
    ReportingNdiRuntime network;
    NdiOutput output;
    QVERIFY(output.create("T", "Line 2", QString()));
    StreamCtrl line(2);
    line.show();
    QLabel* ndi = childNamed<QLabel>(line, "lblNdi");
    QElapsedTimer elapsed;
    elapsed.start();
    line.setNdiOutput(&output);
    QCOMPARE(ndi->text(), QString("NDI: 0 receivers"));

    network.setReceivers(2);
    network.setTally(true, false);
    QTRY_COMPARE(ndi->text(), QString("NDI: 2 receivers, on program"));
    QVERIFY(elapsed.elapsed() >= 900);
    QCOMPARE(lightOf(ndi), QString("red"));
    network.setTally(false, true);
    QTRY_COMPARE(lightOf(ndi), QString("green"));
    network.setReceivers(0);
    network.setTally(false, false);
    QTRY_COMPARE(ndi->text(), QString("NDI: 0 receivers"));
    QCOMPARE(lightOf(ndi), QString("none"));

    // Let go of before the listener goes: the tile no longer shows it.
    line.setNdiOutput(nullptr);
    QVERIFY(!ndi->isVisible());
}

QTEST_MAIN(TestStreamCtrl)
#include "tst_streamctrl.moc"
