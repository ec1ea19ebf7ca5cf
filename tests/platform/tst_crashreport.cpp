/*
 * Tests the crash reporter in two ways. For crashes and failed starts, it runs the separate child
 * program with XDG_DATA_HOME set to a fresh temporary folder, then checks the child's exit, its
 * output and the report file it leaves: the name, the exact header and the crashing function in
 * the backtrace. For argument checks and install/uninstall, it calls the API in this process,
 * using the current SIGSEGV handler as evidence of whether install changed anything, and reads
 * lastErrorMessage with full and short buffers.
 */
#include "crashreport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// This must equal the appVersion the child passes, because the expected report header embeds it.
const QByteArray kVersion = "ver 1.7.8 (build 92)";

// The expected location under a data home. The crash, start and in-process tests all check against
// it.
QString reportsFolderUnder(const QString& dataHome)
{
    return dataHome + QStringLiteral("/CrashRpt/UnsentCrashReports");
}

// The defaults describe a child that never started: finished is false and pid is 0.
struct ChildRun
{
    bool finished = false;
    qint64 pid = 0;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Each run gets its own XDG_DATA_HOME, so reports from different rows never share a folder. The
// program path comes from the CRASHREPORT_CHILD macro.
ChildRun runChild(const QStringList& arguments, const QString& dataHome)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(CRASHREPORT_CHILD), arguments);
    ChildRun run;
    // On a failed start, the defaults come back, and the callers' check on finished then fails.
    if (!child.waitForStarted(30000))
        return run;
    run.pid = child.processId();
    // This is false on timeout, and the status and output are still read, so the failure message
    // can show stderr.
    run.finished = child.waitForFinished(60000);
    run.status = child.exitStatus();
    run.exitCode = child.exitCode();
    run.output = child.readAllStandardOutput();
    run.errors = child.readAllStandardError();
    return run;
}

using Handler = void (*)(int);

// Passing a null new action only reads the current SIGSEGV disposition. Comparing it before and
// after install shows whether install replaced it.
Handler segvHandler()
{
    struct sigaction action {};
    sigaction(SIGSEGV, nullptr, &action);
    return action.sa_handler;
}

} // namespace

class TestCrashReport : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the child's mode, the signal the child must die of, that signal's name as the
    // report prints it, and a function the backtrace must contain. A stack overflow also ends in
    // SIGSEGV.
    void crashLeavesOneReport_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("signalName");
        QTest::addColumn<QString>("function");

        QTest::newRow("null write") << "segv" << SIGSEGV << "SIGSEGV" << "crashByNullWrite";
        QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT" << "crashByAbort";
        QTest::newRow("division by zero") << "fpe" << SIGFPE << "SIGFPE" << "crashByDivision";
        QTest::newRow("sent bus error") << "bus" << SIGBUS << "SIGBUS" << "crashBySentBusError";
        QTest::newRow("trap") << "ill" << SIGILL << "SIGILL" << "crashByTrap";
        QTest::newRow("stack overflow") << "overflow" << SIGSEGV << "SIGSEGV" << "crashByRecursion";
    }

    void crashLeavesOneReport()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(QString, signalName);
        QFETCH(QString, function);

        QTemporaryDir dataHome;
        QVERIFY(dataHome.isValid());
        // The readings before and after bracket the child, so the seconds in the report's name
        // must fall between them.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const ChildRun run = runChild({mode}, dataHome.path());
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        QVERIFY2(run.finished, run.errors.constData());
        QCOMPARE(run.status, QProcess::CrashExit);
        // For a child that died from a signal, Qt gives the signal as its exit code.
        QCOMPARE(run.exitCode, signal);

        // Exactly one regular file is expected: the handler leaves one report per crash.
        const QStringList reports = QDir(reportsFolderUnder(dataHome.path())).entryList(QDir::Files);
        QCOMPARE(reports.size(), 1);
        // The name must have the form crash_<seconds>_<pid>.txt, and the pid must be the child's
        // own.
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^crash_(\\d+)_(\\d+)\\.txt$")).match(reports.first());
        QVERIFY2(name.hasMatch(), qPrintable(reports.first()));
        const qint64 seconds = name.captured(1).toLongLong();
        QVERIFY(seconds >= before && seconds <= after);
        QCOMPARE(name.captured(2).toLongLong(), run.pid);

        QFile file(reportsFolderUnder(dataHome.path()) + '/' + reports.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // The whole header is compared byte for byte. Its time line must equal the seconds taken
        // from the file name, and its flags line is fixed text.
        const QByteArray head = QStringLiteral("application: Vantorel\nversion: %1\nsignal: %2 (%3)\n"
                                               "time: %4\npid: %5\nflags: 0x88000\nbacktrace:\n")
                                    .arg(QString::fromUtf8(kVersion))
                                    .arg(signal)
                                    .arg(signalName)
                                    .arg(seconds)
                                    .arg(run.pid)
                                    .toUtf8();
        QCOMPARE(content.left(head.size()), head);
        // Only a substring check is done here, so the order of frames and any other frames do not
        // matter.
        const QByteArray backtrace = content.mid(head.size());
        QVERIFY2(backtrace.contains(function.toUtf8()), backtrace.constData());
    }

    // The child starts as the program does: on a failed install it prints why and ends
    // normally, before it reaches its crash.
    void startWithoutCrash_data()
    {
        // The columns are the child's arguments, whether the data home is replaced by a plain
        // file, and the exact text expected on stdout.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("dataHomeIsFile");
        QTest::addColumn<QString>("expectedOutput");

        QTest::newRow("installed") << QStringList{"none"} << false << "";
        QTest::newRow("empty application name")
            << QStringList{"segv", ""} << false << "Invalid parameter: application name is empty\n";
        // With a plain file as the data home, the folder under it cannot be made. "<data>" is
        // replaced by the real path before the comparison.
        QTest::newRow("reports folder under a file")
            << QStringList{"segv"} << true
            << "Cannot create the crash reports folder <data>/CrashRpt/UnsentCrashReports\n";
    }

    void startWithoutCrash()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, dataHomeIsFile);
        QFETCH(QString, expectedOutput);

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QString dataHome = temporary.path();
        // Opening with WriteOnly creates the empty file, which is closed when file goes out of
        // scope.
        if (dataHomeIsFile) {
            dataHome += QStringLiteral("/plain-file");
            QFile file(dataHome);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const ChildRun run = runChild(arguments, dataHome);

        QVERIFY2(run.finished, run.errors.constData());
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.output), expectedOutput.replace(QStringLiteral("<data>"), dataHome));
        // No report may appear. When the folder was never made, QDir on the missing path lists
        // nothing, so this still holds.
        QVERIFY(QDir(reportsFolderUnder(dataHome)).entryList(QDir::Files).isEmpty());
    }

    void invalidParameters_data()
    {
        QTest::addColumn<QByteArray>("appName");
        QTest::addColumn<QByteArray>("appVersion");
        QTest::addColumn<QByteArray>("expectedMessage");

        // A null QByteArray stands for a null pointer.
        QTest::newRow("null name") << QByteArray() << kVersion
                                   << QByteArray("Invalid parameter: application name is empty");
        QTest::newRow("empty name") << QByteArray("") << kVersion
                                    << QByteArray("Invalid parameter: application name is empty");
        QTest::newRow("null version") << QByteArray("Vantorel") << QByteArray()
                                      << QByteArray("Invalid parameter: application version is empty");
        QTest::newRow("empty version") << QByteArray("Vantorel") << QByteArray("")
                                       << QByteArray("Invalid parameter: application version is empty");
        // 256 bytes is one more than the limit the message names.
        QTest::newRow("name too long")
            << QByteArray(256, 'n') << kVersion
            << QByteArray("Invalid parameter: application name is longer than 255 bytes");
    }

    void invalidParameters()
    {
        QFETCH(QByteArray, appName);
        QFETCH(QByteArray, appVersion);
        QFETCH(QByteArray, expectedMessage);

        // The handler is read before install, so a refused install can be shown to leave SIGSEGV
        // untouched.
        const auto handlerBefore = segvHandler();
        CrashReport::InstallInfo info;
        info.appName = appName.isNull() ? nullptr : appName.constData();
        info.appVersion = appVersion.isNull() ? nullptr : appVersion.constData();
        info.flags = CrashReport::KeepLocally | CrashReport::ZipReports;
        const int result = CrashReport::install(info);
        // The guard is set right after install, so uninstall still runs when a later QVERIFY
        // returns early.
        auto cleanup = qScopeGuard([] { CrashReport::uninstall(); });

        QVERIFY(result != 0);
        QVERIFY(segvHandler() == handlerBefore);
        char message[256];
        // The return value is the message's full length, without the terminator.
        QCOMPARE(CrashReport::lastErrorMessage(message, sizeof(message)), expectedMessage.size());
        QCOMPARE(QByteArray(message), expectedMessage);
        // An 8-byte buffer gets 7 characters plus the terminator, and the call returns 7: for
        // these messages that is "Invalid".
        char shortMessage[8];
        QCOMPARE(CrashReport::lastErrorMessage(shortMessage, sizeof(shortMessage)), 7);
        QCOMPARE(QByteArray(shortMessage), expectedMessage.left(7));
    }

    void installAndUninstallInProcess()
    {
        // The variable is saved first, and the guard puts it back even if a check fails midway.
        const QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
        QTemporaryDir dataHome;
        QVERIFY(dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        auto restoreEnvironment = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previousDataHome); });

        // A default InstallInfo is refused. This runs before handlerBefore is read, so that
        // reading already reflects one failed install.
        QVERIFY(CrashReport::install(CrashReport::InstallInfo{}) != 0);
        const auto handlerBefore = segvHandler();
        const CrashReport::InstallInfo info{"Vantorel", kVersion.constData(),
                                            CrashReport::KeepLocally | CrashReport::ZipReports};
        QCOMPARE(CrashReport::install(info), 0);
        auto cleanup = qScopeGuard([] { CrashReport::uninstall(); });

        // The buffer is pre-filled so the check proves that a successful install clears the
        // message to empty and returns 0.
        char message[256] = "left from before";
        QCOMPARE(CrashReport::lastErrorMessage(message, sizeof(message)), 0);
        QCOMPARE(QByteArray(message), QByteArray());
        // Install itself creates the folder under the data home.
        QCOMPARE(CrashReport::unsentReportsFolder(), reportsFolderUnder(dataHome.path()));
        QVERIFY(QFileInfo(CrashReport::unsentReportsFolder()).isDir());

        QVERIFY(segvHandler() != handlerBefore);
        // An enabled alternate signal stack is what lets a handler run after the stack has
        // overflowed.
        stack_t stack{};
        QCOMPARE(sigaltstack(nullptr, &stack), 0);
        QVERIFY(!(stack.ss_flags & SS_DISABLE));
        // A second install while one is active is refused.
        QVERIFY(CrashReport::install(info) != 0);

        // Uninstall must put the earlier SIGSEGV handler back. The guard calls uninstall once more
        // at scope end.
        CrashReport::uninstall();
        QVERIFY(segvHandler() == handlerBefore);
    }
};

// This runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_crashreport.moc"
