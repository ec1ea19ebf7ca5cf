// Starting the add-ons: what reaches them through their shared-memory mailboxes, read back by
// separate processes, and the boxes when Sandrivel cannot be started. The add-ons themselves
// are a stand-in program that records every start and what its mailbox held at that moment.

#include "addonlauncher.h"
#include "logcapture.h"
#include "messageboxcatcher.h"

#include <QProcess>
#include <QSettings>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Shared-memory key of the Pontaray mailbox; readBack hands it to a separate process, so the
// segment is checked from outside this one.
const QString kProxyKey = "4f2f1544-58e6-3a1b-c6a8-81f9c83224ba";
// Key of the Sandrivel mailbox, which the sandrivel test reads back with the read-int mode.
const QString kSdiKey = "8a6a0001-27f4-7d9a-c4e3-43a1b40332AB";

// What a separate process finds in the segment.
QString readBack(const char* mode, const QString& key)
{
    // Runs the ADDON_STANDIN program in the given mode and returns whatever it printed, which the
    // tests compare as a whole, e.g. "no segment" when nothing holds the key.
    QProcess reader;
    reader.start(ADDON_STANDIN, {mode, key});
    // A hung reader gives a text no test expects, so the comparison fails instead of blocking the
    // run.
    if (!reader.waitForFinished(15000))
        return "reader hangs";
    return QString::fromLocal8Bit(reader.readAllStandardOutput());
}

// Copies the stand-in under an add-on's name; its starts are recorded in the returned file.
QString installStandIn(const QString& path)
{
    // mkpath creates sub-folders such as Pontaray/ for the sub-folder row; QFile::copy refuses to
    // overwrite, so an earlier copy is removed first.
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QFile::copy(ADDON_STANDIN, path);
    // The runs file is derived from the copy's path, e.g. .../Pontaray gives .../Pontaray.runs, so
    // each copy has its own record.
    return path + ".runs";
}

// Gives one entry per recorded start; a missing or unreadable file gives an empty list, which the
// QTRY checks keep polling past.
QStringList runsOf(const QString& runsFile)
{
    QFile file(runsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString runs = QString::fromLocal8Bit(file.readAll());
    // A run still being written counts as none yet.
    if (!runs.endsWith('\n'))
        return {};
    // Dropping the final newline keeps split from yielding a trailing empty entry: "a\nb\n" gives
    // {"a","b"}.
    runs.chop(1);
    return runs.split('\n');
}

// Writes the user-scope native settings under "Sandrivel" where the tests place its install
// folder; a null folder leaves the store cleared, which the "none" rows use for not installed.
void setSandrivelFolder(const QString& folder)
{
    QSettings installer(QSettings::NativeFormat, QSettings::UserScope, "Sandrivel");
    installer.clear();
    if (!folder.isNull())
        installer.setValue("Default", folder);
    // Flushes the clear and the value to the native store now, rather than when this object is
    // destroyed.
    installer.sync();
}
}

class TestAddonLauncher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pontaray_data();
    void pontaray();
    void pressingTwiceRewrites();
    void joinsASegmentLeftByAnotherProcess();
    void sandrivel_data();
    void sandrivel();

private:
    // Recreated by init before every test function and every data row, so each row installs its
    // copies into an empty folder that also serves as the program folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Parent handed to each AddonLauncher; the sandrivel test requires every box to have it as
    // parent.
    QWidget m_window;
};

void TestAddonLauncher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestAddonLauncher::pontaray_data()
{
    QTest::addColumn<QString>("place");  // relative to the program folder; empty for none
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("handed");
    const QString address = "rtmp://192.0.2.2:1935/live";
    // 400 characters of host make the address longer than the mailbox keeps; only the first 299
    // characters arrive.
    const QString longText = "rtmp://" + QString(400, 'a') + ":1935/live";
    QTest::newRow("beside the program") << "Pontaray" << address << address;
    QTest::newRow("in its sub-folder") << "Pontaray/Pontaray" << address << address;
    // An empty address still creates the segment, read back as empty text rather than "no
    // segment".
    QTest::newRow("before the first reply") << "Pontaray" << "" << "";
    QTest::newRow("long text cut") << "Pontaray" << longText << longText.left(299);
    // Without a copy the mailbox is still written and the start logged, and no box appears.
    QTest::newRow("not installed") << "" << address << address;
}

void TestAddonLauncher::pontaray()
{
    QFETCH(QString, place);
    QFETCH(QString, address);
    QFETCH(QString, handed);
    // Null for the not installed row, where no runs are checked.
    const QString runs = place.isEmpty() ? QString() : installStandIn(m_dir->filePath(place));
    LogCapture log;
    {
        AddonLauncher launcher(&m_window, m_dir->path());
        MessageBoxCatcher boxes;
        launcher.startPontaray(address);
        QCOMPARE(readBack("read-text", kProxyKey), handed);
        QVERIFY(log.contains("start Pontaray"));
        if (!place.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(runsOf(runs), QStringList{handed}, 15000);
        QCOMPARE(boxes.boxes().size(), 0);
    }
    // Detached with the last handle, the segment is gone.
    QCOMPARE(readBack("read-text", kProxyKey), QString("no segment"));
}

void TestAddonLauncher::pressingTwiceRewrites()
{
    const QString runs = installStandIn(m_dir->filePath("Pontaray"));
    AddonLauncher launcher(&m_window, m_dir->path());
    launcher.startPontaray("rtmp://10.0.0.1:1935/live");
    // The first run must be recorded before the log is captured, so only the second press's
    // messages are checked.
    QTRY_COMPARE_WITH_TIMEOUT(runsOf(runs).size(), 1, 15000);
    LogCapture log;
    launcher.startPontaray("rtmp://10.0.0.2:1935/live");
    // The second start found the new address, so the same segment was rewritten rather than left
    // with the old text.
    QTRY_COMPARE_WITH_TIMEOUT(runsOf(runs), (QStringList{"rtmp://10.0.0.1:1935/live", "rtmp://10.0.0.2:1935/live"}),
                              15000);
    QCOMPARE(readBack("read-text", kProxyKey), QString("rtmp://10.0.0.2:1935/live"));
    // The segment stays attached between presses.
    QVERIFY(!log.contains("proxy shared: all normal"));
}

void TestAddonLauncher::joinsASegmentLeftByAnotherProcess()
{
    QProcess holder;
    // A separate process creates and holds the segment with an old address first; its "held" line
    // confirms the segment exists before the launcher is built.
    holder.start(ADDON_STANDIN, {"hold", kProxyKey, "300", "rtmp://old:1935/live"});
    QVERIFY(holder.waitForReadyRead(15000));
    QCOMPARE(holder.readAllStandardOutput(), QByteArray("held\n"));
    QCOMPARE(readBack("read-text", kProxyKey), QString("rtmp://old:1935/live"));

    const QString runs = installStandIn(m_dir->filePath("Pontaray"));
    LogCapture log;
    AddonLauncher launcher(&m_window, m_dir->path());
    launcher.startPontaray("rtmp://new:1935/live");
    // Here the launcher attaches to a segment it did not create, which the log reports with this
    // message; pressingTwiceRewrites requires it to be absent there.
    QVERIFY(log.contains("proxy shared: all normal"));
    QCOMPARE(readBack("read-text", kProxyKey), QString("rtmp://new:1935/live"));
    QTRY_COMPARE_WITH_TIMEOUT(runsOf(runs), QStringList{"rtmp://new:1935/live"}, 15000);
    // The holder is released by closing its input and must then end with exit code 0 within 15
    // seconds.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(15000));
    QCOMPARE(holder.exitCode(), 0);
}

void TestAddonLauncher::sandrivel_data()
{
    QTest::addColumn<QString>("installed");  // "none", "folder" (without the program) or "program"
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("title");  // of the box; empty for none
    QTest::addColumn<QString>("text");
    // The box text must match exactly, blanks and link markup included.
    const QString install = "Please install Sandrivel    <a href='http://www.vantorel.invalid/download/sandrivel' "
                            "style='color:white;'>Download</a>";
    QTest::newRow("not installed") << "none" << true << "Not found" << install;
    QTest::newRow("not installed, stopped") << "none" << false << "Not found" << install;
    // A folder in the store with no program in it still counts as not installed.
    QTest::newRow("program missing") << "folder" << true << "Not found" << install;
    // An installed program with listening false gives a warning instead of a start.
    QTest::newRow("server stopped") << "program" << false << "Warning" << "Please start server";
    QTest::newRow("installed and listening") << "program" << true << "" << "";
}

void TestAddonLauncher::sandrivel()
{
    QFETCH(QString, installed);
    QFETCH(bool, listening);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // A folder with blanks, as installers make them.
    const QString folder = m_dir->filePath("Sandrivel Program");
    QDir().mkpath(folder);
    setSandrivelFolder(installed == "none" ? QString() : folder);
    const QString runs = installed == "program" ? installStandIn(folder + "/Sandrivel") : QString();

    LogCapture log;
    AddonLauncher launcher(&m_window, m_dir->path());
    MessageBoxCatcher boxes;
    launcher.startSandrivel(listening);
    // The path is logged exactly once in every row, whether a box, a start or neither follows.
    QCOMPARE(log.count("Sandrivel Path: "), 1);
    if (!title.isEmpty()) {
        QCOMPARE(boxes.boxes().size(), 1);
        const MessageBoxCatcher::Box box = boxes.boxes().first();
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, text);
        // Only the server-stopped row is a warning; the not-found rows show an information icon.
        QCOMPARE(box.icon, title == "Warning" ? QMessageBox::Warning : QMessageBox::Information);
        QCOMPARE(box.parent, &m_window);
        QCOMPARE(box.buttons, 1);
        // Neither a mailbox nor a start.
        QVERIFY(!log.contains("Start Sandrivel:"));
        // No segment under kSdiKey shows the mailbox was never written.
        QCOMPARE(readBack("read-int", kSdiKey), QString("no segment"));
        return;
    }
    QCOMPARE(boxes.boxes().size(), 0);
    // The folder name has a blank, so the program path sits in quotes inside the logged string,
    // whose own quotes are escaped.
    QCOMPARE(log.count(QString("Start Sandrivel: \"\\\"%1/Sandrivel\\\"\" true").arg(folder)), 1);
    // Another process reads 10 from the mailbox after the start.
    QCOMPARE(readBack("read-int", kSdiKey), QString("10"));
    // The stand-in found the 10 already there when it started.
    QTRY_COMPARE_WITH_TIMEOUT(runsOf(runs), QStringList{"10"}, 15000);
}

QTEST_MAIN(TestAddonLauncher)
#include "tst_addonlauncher.moc"
