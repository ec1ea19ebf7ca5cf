// The program picks its NDI runtime as it starts: the real one where it is, our stand-in where
// none is, and no start at all where the real one is demanded and missing. Run on loopback
// only: with the real runtime, its lines' sources go on the network.
#include "fetchedndiruntime.h"
#include "ndiwatcher.h"
#include "vantorelprocess.h"

#include <QTemporaryDir>
#include <QtTest>

class TestProgramNdi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment = VantorelProcess::environmentIn(m_home);
        m_environment.remove("VANTOREL_NDI");
        m_environment.remove("NDI_RUNTIME_DIR_V6");
        m_environment.remove("NDI_RUNTIME_DIR_V5");
    }

    void runsWithoutARuntime()
    {
        VantorelProcess program(m_environment);
        QVERIFY(!program.waitForInstance().isEmpty());
        QVERIFY2(program.log().contains("NDI RUNTIME: none found; nothing is sent to the network"),
                 qPrintable(program.log()));
        QVERIFY(program.terminate());
    }

    void sendsThroughTheInstalledRuntime()
    {
        QProcessEnvironment environment = m_environment;
        environment.insert("NDI_RUNTIME_DIR_V6", NDI_RUNTIME_LIB_DIR);
        environment.insert("VANTOREL_NDI", "real");
        VantorelProcess program(environment);
        const QString letter = program.waitForInstance();
        QVERIFY(!letter.isEmpty());
        const QString loaded = QString("NDI RUNTIME: \"%1/libndi.so.6\" %2")
                                   .arg(NDI_RUNTIME_LIB_DIR, fetchedNdiRuntime().functions.version());
        QVERIFY2(program.log().contains(loaded), qPrintable(program.log()));
        QVERIFY(NdiWatcher::find(fetchedNdiRuntime().functions, QString("Korvel %1-Line 1").arg(letter), 10000));
        QVERIFY(program.terminate());
    }

    void refusesToStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("real demanded, none installed") << "real" << "no NDI runtime was found";
        QTest::newRow("a mode that is none") << "rael" << "VANTOREL_NDI must be";
    }

    void refusesToStart()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        QProcessEnvironment environment = m_environment;
        environment.insert("VANTOREL_NDI", mode);
        VantorelProcess program(environment);
        QVERIFY(program.process().waitForFinished(15000));
        QCOMPARE(program.process().exitCode(), 1);
        const QString errors = QString::fromUtf8(program.process().readAllStandardError());
        QVERIFY2(errors.contains(message), qPrintable(errors));
    }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

QTEST_GUILESS_MAIN(TestProgramNdi)
#include "tst_programndi.moc"
