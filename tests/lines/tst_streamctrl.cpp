/*
 * Tests the line tile StreamCtrl against a Line model. It covers the tile's fixed parts, the
 * two-way sync of options between widgets and model, and state pictures set from any thread. It
 * also covers the copy button, the record-folder menu and the network status label fed by an
 * NdiOutput. Each test builds a fresh Line and a StreamCtrl bound to it. Some model changes reach
 * the widgets only through the event loop, which is why several checks use QTRY_ macros that spin
 * the loop until they hold.
 */
#include "childnamed.h"
#include "logcapture.h"
#include "ndioutput.h"
#include "reportingndiruntime.h"
#include "line.h"
#include "streamctrl.h"
#include "testlines.h"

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
QImage iconImage(const QIcon& icon)
{
    // Renders at a fixed 30x30, so two icons compare pixel for pixel.
    return icon.pixmap(30, 30).toImage();
}

// The tally light as one sees it: the colour behind the label's text.
QString lightOf(QLabel* label)
{
    // Samples a single pixel near the corner of the rendered label; a colour that meets neither
    // test counts as "none".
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
    void optionsCopyFollowsWidgets();
    void statesAndPictures();
    void stateFromAnotherThreadIsQueued();
    void copyPutsKeyOnClipboard();
    void recordMenuAsksForFolders();
    void showsReceiversAndTally_data();
    void showsReceiversAndTally();
    void followsTheNetworkOnceASecond();

private:
    QTemporaryDir m_dir;
};

void TestStreamCtrl::initTestCase()
{
    // Registers the compiled-in resources once, so ":WAIT", ":COPY" and the like resolve in style
    // sheets and in QIcon.
    Q_INIT_RESOURCE(resources);
    QVERIFY(m_dir.isValid());
}

void TestStreamCtrl::formHasItsParts()
{
    Line model(3);
    StreamCtrl line(model);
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
    // Every item of the options column must be a widget, or the loop would dereference a null one.
    for (int i = 0; i < options->count(); ++i)
        order << options->itemAt(i)->widget()->objectName();
    // The two WDGDelay forms share a class and object name; only the captions the tile sets tell
    // them apart.
    QCOMPARE(order, (QStringList{"WDGInputFPS", "WDGIgnoreAudio", "WDGDelay", "WDGDelay", "WDGRecord"}));
    const QList<QLabel*> titles = line.findChildren<QLabel*>("lblTitle");
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles[0]->text(), QString("Start Delay(ms)"));
    QCOMPARE(titles[1]->text(), QString("Max Delay(ms)"));

    // isVisible() holds only once the tile is shown; boxInput must then show while boxProcess
    // stays hidden.
    line.show();
    QVERIFY(childNamed<QGroupBox>(line, "boxInput")->isVisible());
    QVERIFY(!childNamed<QGroupBox>(line, "boxProcess")->isVisible());
}

// The tile edits the line's options, and shows options the line was given elsewhere.
void TestStreamCtrl::optionsCopyFollowsWidgets()
{
    Line model(1);
    StreamCtrl line(model);
    childNamed<QLineEdit>(line, "txtStreamName")->setText("typed");
    // Index 2 is the 30 fps entry, which the model must report as frame rate 30.
    line.findChild<QComboBox*>("comboBox")->setCurrentIndex(2);
    line.findChild<QCheckBox*>("checkBox")->setChecked(true);
    const QList<QSpinBox*> delays = line.findChildren<QSpinBox*>("spnBuffer");
    delays[0]->setValue(2500);
    delays[1]->setValue(6000);
    line.findChild<QCheckBox*>("chkRec")->setChecked(true);
    compareOptions(model.options(), LineOptions{"typed", 30, true, 2500, 6000, true});
    // compareOptions reports through QTest failures rather than a return value, so stop here to
    // avoid a cascade of follow-on failures.
    if (QTest::currentTestFailed())
        return;

    // Model to widgets: 60 fps must select combo entry 4, and the delays and record flag must be
    // pushed back into the forms.
    model.setOptions(LineOptions{"loaded", 60, false, 300, 0, false});
    QCOMPARE(childNamed<QLineEdit>(line, "txtStreamName")->text(), QString("loaded"));
    QCOMPARE(line.findChild<QComboBox*>("comboBox")->currentIndex(), 4);
    QVERIFY(!line.findChild<QCheckBox*>("checkBox")->isChecked());
    QCOMPARE(delays[0]->value(), 300);
    QCOMPARE(delays[1]->value(), 0);
    QVERIFY(!line.findChild<QCheckBox*>("chkRec")->isChecked());
    compareOptions(model.options(), LineOptions{"loaded", 60, false, 300, 0, false});

    // cmdNDIOFF is checkable; one click must turn the model's output off.
    childNamed<QPushButton>(line, "cmdNDIOFF")->click();
    QVERIFY(model.isNdiOff());
}


void TestStreamCtrl::statesAndPictures()
{
    Line model(1);
    StreamCtrl line(model);
    QLabel* icon = childNamed<QLabel>(line, "lblIcon");
    // LogCapture collects log messages from its construction on, here the tile's setStateIcon
    // trace.
    LogCapture log;
    // QTRY_ allows the initial picture to arrive through the event loop.
    QTRY_VERIFY(icon->styleSheet().contains("url(:NOTACTIVE)"));
    model.setState(LineState::Wait);
    QTRY_COMPARE(icon->styleSheet(), QString("background-image:url(:WAIT) right top;background-repeat: no-repeat;"));
    QTRY_COMPARE(childNamed<QLabel>(line, "lblState")->text(), QString("waiting connection from source..."));
    QVERIFY(log.contains("setStateIcon: \"WAIT\""));
    model.setState(LineState::Disable);
    QCOMPARE(model.state(), LineState::Disable);
    // One pass of the event loop lets any queued update land before asserting that none happened:
    // Disable changes the model but keeps the WAIT picture and logs nothing.
    QCoreApplication::processEvents();
    QVERIFY(icon->styleSheet().contains("url(:WAIT)"));
    QVERIFY(!log.contains("setStateIcon: \"DISABLE\""));
    model.setState(LineState::NotActive);
    QTRY_VERIFY(icon->styleSheet().contains("url(:NOTACTIVE)"));
}



// The listener sets states from stream-manager threads: the widgets change on the GUI thread.
void TestStreamCtrl::stateFromAnotherThreadIsQueued()
{
    Line model(1);
    StreamCtrl line(model);
    QLabel* icon = childNamed<QLabel>(line, "lblIcon");
    // setState runs on a plain std::thread. The model's state changes at once, but the icon may
    // change only when the GUI thread's event loop runs, which QTRY_VERIFY provides.
    std::thread binder([&model] { model.setState(LineState::Connected); });
    binder.join();
    QCOMPARE(model.state(), LineState::Connected);
    QTRY_VERIFY(icon->styleSheet().contains("url(:CONNECTED)"));
}

void TestStreamCtrl::copyPutsKeyOnClipboard()
{
    Line model(1);
    StreamCtrl line(model);
    childNamed<QLineEdit>(line, "txtStreamName")->setText("copy me");
    QPushButton* copy = childNamed<QPushButton>(line, "cmdCopy");
    const QImage normal = iconImage(QIcon(":COPY"));
    const QImage copied = iconImage(QIcon(":COPY2"));
    // Guards the test: if both resources rendered alike, the icon checks below would prove
    // nothing.
    QVERIFY(normal != copied);
    QCOMPARE(iconImage(copy->icon()), normal);
    // A real mouse click, delivered through the event system.
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString("copy me"));
    QCOMPARE(iconImage(copy->icon()), copied);
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_COMPARE(iconImage(copy->icon()), normal);
    // The copied icon must stay for at least 180 ms before reverting to the normal one.
    QVERIFY(elapsed.elapsed() >= 180);
}


void TestStreamCtrl::recordMenuAsksForFolders()
{
    Line model(4);
    StreamCtrl line(model);
    QSignalSpy open(&line, &StreamCtrl::needOpenRecFolder);
    QSignalSpy set(&line, &StreamCtrl::needSetRecFolder);
    QPushButton* option = line.findChild<QPushButton*>("cmdRecOption");
    QVERIFY(option);
    QCOMPARE(option->cursor().shape(), Qt::PointingHandCursor);
    // The menu is found as the tile's QMenu child and must hold exactly two actions.
    QMenu* menu = line.findChild<QMenu*>();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QString("Open Folder"));
    QCOMPARE(actions[1]->text(), QString("Set Folder"));
    actions[0]->trigger();
    actions[1]->trigger();
    QCOMPARE(open.count(), 1);
    // Both signals carry the tile's line number, 4 here, as their first argument.
    QCOMPARE(open.at(0).at(0).toInt(), 4);
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.at(0).at(0).toInt(), 4);
}

void TestStreamCtrl::showsReceiversAndTally_data()
{
    // receivers is the count the network reports, and program and preview are the tally. The text
    // ends with the tally only when one is on, with program taking precedence when both are; "1
    // receiver" is singular.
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
    QVERIFY(output.create("T", "Line 1"));
    Line model(1);
    StreamCtrl line(model);
    line.show();
    QLabel* ndi = childNamed<QLabel>(line, "lblNdi");
    // The network label stays hidden until an output is attached. Attaching reads the network at
    // once, since the text is compared without waiting.
    QVERIFY(!ndi->isVisible());
    line.setNdiOutput(&output);
    QVERIFY(ndi->isVisible());
    if (german) {
        QTranslator translator;
        // Loads the built German catalogue; retranslate() then rebuilds the label text in German
        // from the values already read.
        QVERIFY(translator.load("app_de", VANTOREL_LANGUAGES_DIR));
        QCoreApplication::installTranslator(&translator);
        line.retranslate();
        QCoreApplication::removeTranslator(&translator);
    }
    QCOMPARE(ndi->text(), text);
    QCOMPARE(lightOf(ndi), light);
    // longestWaitMs() of 0 means none of the tile's reads of the network had to wait.
    QCOMPARE(network.longestWaitMs(), 0u);
}

void TestStreamCtrl::followsTheNetworkOnceASecond()
{
    ReportingNdiRuntime network;
    NdiOutput output;
    QVERIFY(output.create("T", "Line 2"));
    Line model(2);
    StreamCtrl line(model);
    line.show();
    QLabel* ndi = childNamed<QLabel>(line, "lblNdi");
    QElapsedTimer elapsed;
    elapsed.start();
    line.setNdiOutput(&output);
    QCOMPARE(ndi->text(), QString("NDI: 0 receivers"));

    network.setReceivers(2);
    network.setTally(true, false);
    QTRY_COMPARE(ndi->text(), QString("NDI: 2 receivers, on program"));
    // New counts must not show before about a second has passed since attaching, so the tile polls
    // rather than reacting at once.
    QVERIFY(elapsed.elapsed() >= 900);
    QCOMPARE(lightOf(ndi), QString("red"));
    network.setTally(false, true);
    QTRY_COMPARE(lightOf(ndi), QString("green"));
    network.setReceivers(0);
    network.setTally(false, false);
    QTRY_COMPARE(ndi->text(), QString("NDI: 0 receivers"));
    // The light clears together with the text, in the same refresh.
    QCOMPARE(lightOf(ndi), QString("none"));

    // Let go of before the listener goes: the tile no longer shows it.
    line.setNdiOutput(nullptr);
    // Detaching with nullptr hides the label again.
    QVERIFY(!ndi->isVisible());
}

// Runs with a QApplication, as the tile is a widget.
QTEST_MAIN(TestStreamCtrl)
#include "tst_streamctrl.moc"
