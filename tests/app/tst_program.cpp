// The Vantorel program itself, as separate processes: instance letters across copies, an
// orderly end on a termination signal, and the start that crash reporting refuses.

#include "vantorelprocess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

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
    m_environment = VantorelProcess::environmentIn(m_home);
}

void TestProgram::instancesTakeTheNextLetter()
{
    std::vector<std::unique_ptr<VantorelProcess>> running;
    for (const QString letter : {"A", "B", "C"}) {
        running.push_back(std::make_unique<VantorelProcess>(m_environment));
        QVERIFY2(running.back()->waitForInstance() == letter,
                 "a Vantorel already running on this machine shares the instance counter");
    }
    QVERIFY(running[1]->log().contains("shared:  create failed:"));
    QVERIFY(running[1]->log().contains("shared: all normal"));
    // A number once handed out is not given again while any copy runs.
    QVERIFY(running[1]->terminate());
    running.push_back(std::make_unique<VantorelProcess>(m_environment));
    QCOMPARE(running.back()->waitForInstance(), QString("D"));

    for (const auto& program : running) {
        if (program->process().state() != QProcess::NotRunning)
            QVERIFY(program->terminate());
    }
    VantorelProcess next(m_environment);
    QCOMPARE(next.waitForInstance(), QString("A"));
    QVERIFY(next.terminate());
}

// A copy that dies without closing leaves the counter behind; the next start is still A, so
// that the NDI sources keep their names.
void TestProgram::killedCopyLeavesNoGap()
{
    {
        VantorelProcess killed(m_environment);
        QCOMPARE(killed.waitForInstance(), QString("A"));
        killed.process().kill();
        QVERIFY(killed.process().waitForFinished(5000));
    }
    VantorelProcess next(m_environment);
    QCOMPARE(next.waitForInstance(), QString("A"));
    QVERIFY(next.log().contains("shared: left behind, counting anew"));
    VantorelProcess second(m_environment);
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
    VantorelProcess program(environment);
    QVERIFY(program.process().waitForFinished(15000));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    const QByteArray output = program.process().readAllStandardOutput();
    QVERIFY2(output.endsWith("\n") && output.size() > 1, output.constData());
    QVERIFY(!program.process().readAllStandardError().contains("INSTANCE NAME"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
