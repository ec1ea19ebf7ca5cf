// The program picks its NDI runtime as it starts: the real one where it is, our stand-in where
// none is, and no start at all where the real one is demanded and missing; and it runs as a
// service does, without a display. Run on loopback only: with the real runtime, its lines'
// sources go on the network.
#include "fetchedndiruntime.h"
#include "ffmpegpublisher.h"
#include "freeport.h"
#include "ndiwatcher.h"
#include "vantorelprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The remote control's status records, or an empty array when it does not answer.
QJsonArray readLines(quint16 port)
{
    // Sends a bare HTTP/1.0 GET and collects data until two seconds pass with nothing new.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET /api/v1/read HTTP/1.0\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(2000))
        reply += socket.readAll();
    // Without a blank line, indexOf gives -1, so mid(3) yields text that is not JSON, and the
    // array comes back empty.
    return QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).array();
}
}

// Each test starts the real program as a child process with a chosen NDI environment, then judges
// it by its log, its exit code or the NDI source it publishes.
class TestProgramNdi : public QObject
{
    Q_OBJECT
private slots:
    // With these variables removed, each test controls the runtime choice only through what it
    // adds itself.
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
        // Finding no runtime is not an error: the program still gets its instance letter and logs
        // that it sends nothing.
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
        // The log names the loaded library path in quotes and the runtime's version, which must
        // match the version of the runtime the test loads itself.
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
        // Both rows must exit with code 1 before any start and give this text on standard error: a
        // demanded runtime that is missing, and a mode value that is not accepted.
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

    void runsHeadless_data()
    {
        QTest::addColumn<QVariant>("listenOnRun");
        QTest::newRow("START_LISTEN_RUN set") << QVariant(true);
        // An invalid QVariant means the setting is not written at all.
        QTest::newRow("START_LISTEN_RUN not set") << QVariant();
    }

    // As the service starts it: no display at all, its own settings file, listening at once
    // and remote control from the start; a publisher reaches the line's NDI source, and
    // SIGTERM ends it.
    void runsHeadless()
    {
        QFETCH(QVariant, listenOnRun);
        QProcessEnvironment environment = m_environment;
        environment.insert("NDI_RUNTIME_DIR_V6", NDI_RUNTIME_LIB_DIR);
        environment.insert("VANTOREL_NDI", "real");
        // Without these variables there is no display to reach, as when the program runs as a
        // service.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        const quint16 rtmpPort = freeLoopbackPort();
        const quint16 remotePort = freeLoopbackPort();
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString config = folder.filePath("headless.conf");
        {
            QSettings settings(config, QSettings::IniFormat);
            if (listenOnRun.isValid())
                settings.setValue("START_LISTEN_RUN", listenOnRun);
            settings.setValue("REMOTE_START_RUN", true);
            settings.setValue("REMOTE_IP", "127.0.0.1");
            settings.setValue("REMOTE_PORT", remotePort);
            settings.setValue("REMOTE_SECRET", "");
            settings.setValue("port", rtmpPort);
            settings.setValue("MAX_LINES", 2);
            settings.setValue("LINE_1_key", "headless");
            settings.setValue("LINE_2_key", "");
        }
        VantorelProcess program(environment, {"--headless", "--config", config});
        const QString letter = program.waitForInstance();
        QVERIFY2(!letter.isEmpty(), qPrintable(program.log()));

        FfmpegPublisher publisher(smallStream("headless"));
        publisher.start(rtmpPort);
        const std::optional<NdiSourceName> source =
            NdiWatcher::find(fetchedNdiRuntime().functions, QString("Korvel %1-Line 1").arg(letter), 10000);
        QVERIFY(source);
        NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
        QVERIFY2(watcher.settleOn(smallStream("headless").size, 10, 20000), qPrintable(program.log().right(3000)));

        QJsonArray lines;
        // Retries until the remote control answers with both line records, since it may not be
        // listening yet.
        QTRY_VERIFY_WITH_TIMEOUT((lines = readLines(remotePort)).size() == 2, 10000);
        QCOMPARE(lines[0].toObject()["state"].toString(), QString("CONNECTED"));
        QCOMPARE(lines[0].toObject()["stream_key"].toString(), QString("headless"));
        QCOMPARE(lines[1].toObject()["state"].toString(), QString("DISABLE"));

        // Terminate must end the program within 5000 ms; otherwise the end of its log is shown.
        QVERIFY2(program.terminate(5000), qPrintable(program.log().right(3000)));
    }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

QTEST_GUILESS_MAIN(TestProgramNdi)
#include "tst_programndi.moc"
