// The Vantorel program itself, as separate processes: instance letters across copies, an
// orderly end on a termination signal, and the start that crash reporting refuses.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
class Program
{
public:
    explicit Program(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(VANTOREL_PROGRAM, QStringList());
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The letter the copy announces in its log, or an empty text.
    QString waitForInstance()
    {
        const QRegularExpression pattern("INSTANCE NAME: \"Instance (.)\"");
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 20000) {
            m_log += m_process.readAllStandardError();
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(m_log));
            if (match.hasMatch())
                return match.captured(1);
            if (!m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
                break;
        }
        return QString();
    }
    bool terminate()
    {
        m_process.terminate();
        const bool finished = m_process.waitForFinished(15000);
        m_log += m_process.readAllStandardError();
        return finished && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QProcess& process() { return m_process; }
    QString log() const { return QString::fromUtf8(m_log); }

private:
    QProcess m_process;
    QByteArray m_log;
};
}

class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void instancesTakeTheNextLetter();
    void killedCopyLeavesNoGap();
    void refusedCrashReportingEndsQuietly();

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

void TestProgram::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert("HOME", m_home.path());
    m_environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    m_environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
    m_environment.insert("QT_QPA_PLATFORM", "offscreen");
}

void TestProgram::instancesTakeTheNextLetter()
{
    std::vector<std::unique_ptr<Program>> running;
    for (const QString letter : {"A", "B", "C"}) {
        running.push_back(std::make_unique<Program>(m_environment));
        QVERIFY2(running.back()->waitForInstance() == letter,
                 "a Vantorel already running on this machine shares the instance counter");
    }
    QVERIFY(running[1]->log().contains("shared:  create failed:"));
    QVERIFY(running[1]->log().contains("shared: all normal"));
    // A number once handed out is not given again while any copy runs.
    QVERIFY(running[1]->terminate());
    running.push_back(std::make_unique<Program>(m_environment));
    QCOMPARE(running.back()->waitForInstance(), QString("D"));

    for (const auto& program : running) {
        if (program->process().state() != QProcess::NotRunning)
            QVERIFY(program->terminate());
    }
    Program next(m_environment);
    QCOMPARE(next.waitForInstance(), QString("A"));
    QVERIFY(next.terminate());
}

// A copy that dies without closing leaves the counter behind; the next start is still A, so
// that the NDI sources keep their names.
void TestProgram::killedCopyLeavesNoGap()
{
    {
        Program killed(m_environment);
        QCOMPARE(killed.waitForInstance(), QString("A"));
        killed.process().kill();
        QVERIFY(killed.process().waitForFinished(5000));
    }
    Program next(m_environment);
    QCOMPARE(next.waitForInstance(), QString("A"));
    QVERIFY(next.log().contains("shared: left behind, counting anew"));
    Program second(m_environment);
    QCOMPARE(second.waitForInstance(), QString("B"));
    QVERIFY2(second.terminate(), qPrintable(second.log().right(2000)));
    QVERIFY(next.terminate());
}

// Crash reports cannot be kept when their folder cannot be made: the program says why on
// standard output and ends with status 0 before any window.
void TestProgram::refusedCrashReportingEndsQuietly()
{
    QFile blocker(m_home.filePath("blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcessEnvironment environment = m_environment;
    environment.insert("XDG_DATA_HOME", blocker.fileName());
    Program program(environment);
    QVERIFY(program.process().waitForFinished(15000));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    const QByteArray output = program.process().readAllStandardOutput();
    QVERIFY2(output.endsWith("\n") && output.size() > 1, output.constData());
    QVERIFY(!program.process().readAllStandardError().contains("INSTANCE NAME"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
