// The Debian package as an admin gets it: made by cpack from this build, installed on this
// machine with dpkg, the service's command run as its unit runs it, and purged without a trace.
// It changes the machine, so it needs root and refuses to touch a vantorel already installed;
// whatever it installed is purged again even when a step fails.

#include "freeport.h"
#include "remoteapi.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {
const QString kPackage = "vantorel";
const QString kProgramDir = "/usr/lib/vantorel";
const QString kUnitFile = "/lib/systemd/system/vantorel.service";
const QString kSettingsFile = "/etc/vantorel/vantorel.conf";
const QString kDesktopFile = "/usr/share/applications/vantorel.desktop";
// Where systemd keeps the state of the service's dynamic user.
const QString kStateLink = "/var/lib/vantorel";
// The link's target, where the state really lives. purgeLeavesNothing creates both, as a run of
// the service would leave them.
const QString kStateFolder = "/var/lib/private/vantorel";
// Written into the copied settings as the remote API secret and used to sign the read requests.
const QString kSecret = "package test";

struct Outcome
{
    // Stays -1 when the process did not finish in time or ended abnormally, so such a run never
    // passes a code == 0 check.
    int code = -1;
    QString command;
    QString output;
    // Command and merged output as one text, for QVERIFY2 failure messages.
    QByteArray report() const { return (command + ":\n" + output).toLocal8Bit(); }
};

// Runs a program to completion with stdout and stderr merged, waiting up to 240 s. An empty folder
// leaves the test's own working directory in effect.
Outcome run(const QString& program, const QStringList& arguments, const QString& folder = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Outcome outcome;
    if (process.waitForFinished(240000) && process.exitStatus() == QProcess::NormalExit)
        outcome.code = process.exitCode();
    outcome.command = program + " " + arguments.join(' ');
    outcome.output = QString::fromLocal8Bit(process.readAll());
    return outcome;
}

// A path on this machine, a dangling link included.
bool present(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone reports false; isSymLink() catches
    // that case.
    return info.exists() || info.isSymLink();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so comparisons treat it like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below `folder`, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // System and Hidden widen the filter to dot files and special files too. The sort makes the
    // result independent of directory order.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The value of the first "key=" line of a unit file.
QString unitValue(const QString& key)
{
    // Reads the unit file afresh on each call: for "ExecStart=/usr/bin/x --y" and key "ExecStart"
    // it returns "/usr/bin/x --y". A missing key or unreadable file gives an empty string.
    for (const QString& line : QString::fromUtf8(contents(kUnitFile)).split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

bool knownToDpkg()
{
    // dpkg-query exits non-zero for a package it never heard of, and a package it remembers as
    // "not-installed" also counts as absent. Any other status, including one with only
    // configuration files left, counts as known.
    const Outcome status = run("dpkg-query", {"-W", "-f=${Status}", kPackage});
    return status.code == 0 && !status.output.contains("not-installed");
}
} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void declaresItsDependencies();
    void installsFilesBesideTheProgram();
    void shipsTheServiceAndItsSettings();
    void desktopEntryIsValid();
    void serviceCommandServesAndEndsOnTerm();
    void purgeLeavesNothing();
    void cleanup();
    void cleanupTestCase();

private:
    // Every path in the package, folders included, from the .deb listing with the leading dot
    // removed.
    QStringList m_packagePaths;
    // Only the non-folder entries, sorted, to be compared with the expected install set.
    QStringList m_packageFiles;
    // Package paths that already existed before the install, such as shared system folders; purge
    // is required to remove only the others.
    QSet<QString> m_presentBefore;
    // /etc/passwd and /etc/group as they were, to show that purge leaves no user or group behind.
    QByteArray m_users;
    QByteArray m_groups;
    // Set before dpkg -i runs, so cleanupTestCase purges even an install that failed halfway.
    bool m_touched = false;
    // Set only after dpkg reports the package installed; each later test refuses to run without
    // it.
    bool m_installed = false;
    // True when this test created /var/lib/private, so cleanupTestCase removes that folder only if
    // the test made it.
    bool m_madeStateRoot = false;
    // The service command started by serviceCommandServesAndEndsOnTerm; cleanup() kills it if a
    // failed check left it running.
    QProcess m_program;
};

void TestPackage::initTestCase()
{
    // Both checks come before anything is built or installed, so a failure here leaves the machine
    // untouched.
    QVERIFY2(geteuid() == 0, "installing a package needs root");
    QVERIFY2(!knownToDpkg(), "a vantorel package is on this machine already; the test would replace it");

    // Removing any old .deb first means the exists check below passes only for a file this cpack
    // run wrote.
    QFile::remove(VANTOREL_DEB);
    const Outcome cpack = run(VANTOREL_CPACK, {}, VANTOREL_BUILD_DIR);
    QVERIFY2(cpack.code == 0 && QFileInfo::exists(VANTOREL_DEB), cpack.report().constData());

    // "drwxr-xr-x root/root 0 2024-01-01 00:00 ./usr/bin/" or "... ./usr/bin/x -> target".
    const Outcome listing = run("dpkg-deb", {"--contents", VANTOREL_DEB});
    QVERIFY2(listing.code == 0, listing.report().constData());
    for (const QString& line : listing.output.split('\n')) {
        // The sixth field is the path. Lines with fewer fields and the root "./" are skipped, and
        // "./usr/bin/" becomes "/usr/bin". A link's target sits in later fields and is ignored.
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[5] == "./")
            continue;
        QString path = fields[5].mid(1);
        if (path.endsWith('/'))
            path.chop(1);
        m_packagePaths << path;
        // The permission string starts with 'd' for folders, so links and files both count as
        // files.
        if (!fields[0].startsWith('d'))
            m_packageFiles << path;
    }
    m_packageFiles.sort();

    // What was there before, to tell what the package leaves behind.
    for (const QString& path : m_packagePaths)
        if (present(path))
            m_presentBefore.insert(path);
    m_users = contents("/etc/passwd");
    m_groups = contents("/etc/group");
}

void TestPackage::declaresItsDependencies()
{
    const Outcome depends = run("dpkg-deb", {"--field", VANTOREL_DEB, "Depends"});
    QVERIFY2(depends.code == 0, depends.report().constData());
    QStringList names;
    // Splits on commas and on the | between alternatives, then keeps each part's first word, so
    // "liba (>= 1) | libb" yields liba and libb.
    for (const QString& alternative : depends.output.split(QRegularExpression("[,|]")))
        names << alternative.trimmed().section(' ', 0, 0);
    for (const char* name : {"libqt5widgets5", "libqt5network5", "libqt5svg5", "libavformat59", "libavcodec59",
                             "libswscale6", "libswresample4"})
        QVERIFY2(names.contains(name), qPrintable(name + QString(" missing from ") + depends.output));
    const Outcome description = run("dpkg-deb", {"--field", VANTOREL_DEB, "Description"});
    QVERIFY2(description.output.contains("Install the NDI runtime"), description.report().constData());
}

void TestPackage::installsFilesBesideTheProgram()
{
    m_touched = true;
    const Outcome install = run("dpkg", {"-i", VANTOREL_DEB});
    QVERIFY2(install.code == 0, install.report().constData());
    // The exact status text dpkg gives a fully installed package.
    QCOMPARE(run("dpkg-query", {"-W", "-f=${Status}", kPackage}).output, QString("install ok installed"));
    m_installed = true;

    // The programs with the translations and the dashboard as built, and nothing else of the build.
    const QString bin = VANTOREL_BIN_DIR;
    // Fixed files come first. The loop adds every file of the build's languages and WEB folders,
    // each required to be byte-for-byte equal to the build's copy.
    QStringList expected = {"/usr/bin/vantorel", kProgramDir + "/Vantorel", kProgramDir + "/Pontaray",
                            kDesktopFile, "/usr/share/icons/hicolor/scalable/apps/vantorel.svg", kUnitFile,
                            kSettingsFile};
    for (const QString& folder : QStringList{"languages", "WEB"}) {
        for (const QString& file : filesBelow(bin + "/" + folder)) {
            const QString installed = kProgramDir + "/" + folder + "/" + file;
            expected << installed;
            QVERIFY2(contents(installed) == contents(bin + "/" + folder + "/" + file), qPrintable(installed));
        }
    }
    expected.sort();
    // Comparing the full sorted lists fails on an extra file as well as on a missing one.
    QCOMPARE(m_packageFiles, expected);

    // The /usr/bin entry must resolve, through any links, to the main program inside the program
    // folder.
    QCOMPARE(QFileInfo("/usr/bin/vantorel").canonicalFilePath(), kProgramDir + "/Vantorel");
    for (const QString& program : QStringList{"Vantorel", "Pontaray"})
        QVERIFY(QFileInfo(kProgramDir + "/" + program).isExecutable());
}

void TestPackage::shipsTheServiceAndItsSettings()
{
    QVERIFY(m_installed);
    const Outcome conffiles = run("dpkg-query", {"-W", "-f=${Conffiles}", kPackage});
    // dpkg lists each conffile as " path checksum", so the surrounding spaces match the whole path
    // only.
    QVERIFY2(conffiles.output.contains(" " + kSettingsFile + " "), conffiles.report().constData());
    const QSettings settings(kSettingsFile, QSettings::IniFormat);
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value("START_LISTEN_RUN").toBool(), true);
    QCOMPARE(settings.value("REMOTE_START_RUN").toBool(), true);
    QCOMPARE(settings.value("REMOTE_IP").toString(), QString("127.0.0.1"));

    // The unit must run headless with the shipped settings path, under a dynamic user, and restart
    // only on failure.
    QCOMPARE(unitValue("ExecStart"), "/usr/bin/vantorel --headless --config " + kSettingsFile);
    QCOMPARE(unitValue("DynamicUser"), QString("yes"));
    QCOMPARE(unitValue("Restart"), QString("on-failure"));
    // systemd's own checker must accept the unit file as installed.
    const Outcome verify = run("systemd-analyze", {"verify", kUnitFile});
    QVERIFY2(verify.code == 0, verify.report().constData());
}

void TestPackage::desktopEntryIsValid()
{
    QVERIFY(m_installed);
    const Outcome validate = run("desktop-file-validate", {kDesktopFile});
    QVERIFY2(validate.code == 0, validate.report().constData());
    // Read with QSettings' INI parser, with each key addressed as "group/key".
    const QSettings entry(kDesktopFile, QSettings::IniFormat);
    QCOMPARE(entry.value("Desktop Entry/Exec").toString(), QString("vantorel"));
    QCOMPARE(entry.value("Desktop Entry/Icon").toString(), QString("vantorel"));
}

void TestPackage::serviceCommandServesAndEndsOnTerm()
{
    QVERIFY(m_installed);
    // The unit's command, with a copy of its settings on free loopback ports.
    QStringList command = QProcess::splitCommand(unitValue("ExecStart"));
    // indexOf() gives -1 when the option is absent, which makes config 0 and fails the check
    // below. The check also rejects --config as the last word.
    const int config = command.indexOf("--config") + 1;
    QVERIFY(config > 0 && config < command.size());
    QTemporaryDir home;
    const QString settingsCopy = home.filePath("vantorel.conf");
    QVERIFY(QFile::copy(command[config], settingsCopy));
    const quint16 rtmpPort = freeLoopbackPort();
    const quint16 remotePort = freeLoopbackPort();
    {
        QSettings settings(settingsCopy, QSettings::IniFormat);
        settings.setValue("port", rtmpPort);
        settings.setValue("REMOTE_PORT", remotePort);
        settings.setValue("REMOTE_SECRET", kSecret);
    }
    command[config] = settingsCopy;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so the run writes no per-user
    // files into root's home.
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    // As under systemd: no display of any kind.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    // Nothing goes to the network, even where an NDI runtime is installed.
    environment.insert("VANTOREL_NDI", "standin");
    m_program.setProcessEnvironment(environment);
    // The first word is the program and the rest are its arguments.
    const QString program = command.takeFirst();
    m_program.start(program, command);

    int status = -1;
    QByteArray body;
    // Polls the signed read endpoint until it answers 200 or the program exits. An early exit ends
    // the wait, and the check below then fails with the program's stderr.
    const bool settled = QTest::qWaitFor([&] {
        const httplib::Result read = RemoteApi::get(remotePort, "/api/v1/read?" + RemoteApi::signedParams(2, kSecret));
        status = RemoteApi::status(read);
        body = RemoteApi::body(read).toUtf8();
        return status == 200 || m_program.state() == QProcess::NotRunning;
    }, 30000);
    QVERIFY2(settled && status == 200, m_program.readAllStandardError().constData());
    const QJsonArray lines = QJsonDocument::fromJson(body).array();
    QVERIFY2(!lines.isEmpty(), body.constData());
    // The lines must come back numbered 1, 2, 3 and so on, in order.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i].toObject()["line"].toInt(), i + 1);
    // The settings' secret is in force, and the dashboard is found beside the real program.
    QCOMPARE(RemoteApi::status(RemoteApi::get(remotePort, "/api/v1/read")), 401);
    QCOMPARE(RemoteApi::body(RemoteApi::get(remotePort, "/index.html")).toUtf8(),
             contents(kProgramDir + "/WEB/index.html"));
    // Publishers are let in at the start.
    QVERIFY(QTest::qWaitFor([rtmpPort] {
        QTcpSocket publisher;
        publisher.connectToHost(QHostAddress::LocalHost, rtmpPort);
        return publisher.waitForConnected(1000);
    }, 10000));

    // terminate() sends SIGTERM; a normal exit with code 0 within 5 s is required.
    m_program.terminate();
    QVERIFY2(m_program.waitForFinished(5000), "still running 5 s after SIGTERM");
    QVERIFY2(m_program.exitStatus() == QProcess::NormalExit && m_program.exitCode() == 0,
             m_program.readAllStandardError().constData());
}

void TestPackage::purgeLeavesNothing()
{
    QVERIFY(m_installed);
    // As an admin who turned the service on, and with the state a run of it leaves.
    const Outcome enable = run("systemctl", {"enable", "vantorel.service"});
    QVERIFY2(enable.code == 0, enable.report().constData());
    // Taken before mkpath creates the folder, so cleanupTestCase removes /var/lib/private only if
    // this test made it.
    m_madeStateRoot = !present("/var/lib/private");
    QVERIFY(QDir().mkpath(kStateFolder + "/.local/share"));
    // A relative link target, so the link at /var/lib points into private/ beside it.
    QVERIFY(QFile::link("private/vantorel", kStateLink));

    const Outcome purge = run("dpkg", {"--purge", kPackage});
    QVERIFY2(purge.code == 0, purge.report().constData());
    // Cleared once purge succeeds, so cleanupTestCase does not purge again.
    m_installed = false;
    m_touched = false;

    QVERIFY(!knownToDpkg());
    // Each package path must be gone unless it existed before the install.
    for (const QString& path : m_packagePaths)
        QVERIFY2(m_presentBefore.contains(path) || !present(path), qPrintable(path + " is left"));
    for (const QString& state : {kStateLink, kStateFolder})
        QVERIFY2(!present(state), qPrintable(state + " is left"));
    // Unchanged account files show that no user or group entry was left.
    QVERIFY(m_users == contents("/etc/passwd"));
    QVERIFY(m_groups == contents("/etc/group"));
    QStringList units;
    // Looks for any leftover unit file or enable link named after the package, in every subfolder.
    QDirIterator it("/etc/systemd/system", {"vantorel*"}, QDir::AllEntries | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        units << it.next();
    QVERIFY2(units.isEmpty(), qPrintable(units.join(", ") + " left"));
}

// Runs after every test function and kills the service command if a failed check returned before
// terminating it.
void TestPackage::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

void TestPackage::cleanupTestCase()
{
    // Purges whatever a failed or interrupted run left installed; the result is ignored.
    if (m_touched)
        run("dpkg", {"--purge", kPackage});
    if (m_madeStateRoot)
        QDir().rmdir("/var/lib/private");
}

// Runs without a GUI application object, as the package checks need no widgets.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
