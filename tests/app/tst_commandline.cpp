// What the command line asks of the program, and what a user reads of --help and --version,
// from the parser and from the program itself.

#include "commandline.h"
#include "vantorelprocess.h"

#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    // Each row's arguments follow a program name; rows with error set check only that an error
    // text exists.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("headless");
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("error");
        QTest::newRow("nothing: the window") << QStringList{} << false << QString() << false << false << false;
        QTest::newRow("headless") << QStringList{"--headless"} << true << QString() << false << false << false;
        QTest::newRow("headless with a file")
            << QStringList{"--headless", "--config", "/etc/v.conf"} << true << "/etc/v.conf" << false << false << false;
        QTest::newRow("file, = form") << QStringList{"--config=my.conf"} << false << "my.conf" << false << false << false;
        QTest::newRow("help") << QStringList{"--help"} << false << QString() << true << false << false;
        QTest::newRow("short help") << QStringList{"-h"} << false << QString() << true << false << false;
        QTest::newRow("version") << QStringList{"--version"} << false << QString() << false << true << false;
        QTest::newRow("short version") << QStringList{"-v"} << false << QString() << false << true << false;
        // A misspelt option is an error, not ignored.
        QTest::newRow("unknown option") << QStringList{"--headles"} << false << QString() << false << false << true;
        // --config without a value is an error.
        QTest::newRow("file missing") << QStringList{"--config"} << false << QString() << false << false << true;
        // Positional arguments are not accepted.
        QTest::newRow("stray argument") << QStringList{"extra"} << false << QString() << false << false << true;
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, headless);
        QFETCH(QString, config);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(bool, error);
        // The program name goes first, as in a real argv.
        const CommandLine command = CommandLine::parse(QStringList{"Vantorel"} + arguments);
        // An error is signalled only by a non-empty error text; the other fields are not compared
        // then.
        QCOMPARE(command.error.isEmpty(), !error);
        if (error)
            return;
        QCOMPARE(command.headless, headless);
        QCOMPARE(command.configFile, config);
        QCOMPARE(command.help, help);
        QCOMPARE(command.version, version);
    }

    void programAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: Vantorel [options]" << QString();
        // The version line, newline included, must appear in standard output.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Vantorel ver 1.7.8 (build 92)\n" << QString();
        // Exit status 2 marks a usage error, and the message goes to standard error.
        QTest::newRow("unknown option") << QStringList{"--headles"} << 2 << QString() << "Unknown option 'headles'.";
    }

    // Answered at once, without starting anything: no window, no listener.
    void programAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // A temporary home for the process environment, so each row starts from an empty one.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        VantorelProcess program(VantorelProcess::environmentIn(home), arguments);
        // Finishing within 10 seconds shows the program answered without opening a window or
        // listener.
        QVERIFY(program.process().waitForFinished(10000));
        QCOMPARE(program.process().exitCode(), status);
        const QString printed = QString::fromUtf8(program.process().readAllStandardOutput());
        const QString errors = QString::fromUtf8(program.process().readAllStandardError());
        // An empty expected text is contained in any output, so each row checks only the stream it
        // names.
        QVERIFY2(printed.contains(out), qPrintable(printed));
        QVERIFY2(errors.contains(err), qPrintable(errors));
        // Help must list every option, with the value name for --config.
        if (arguments.first() == "--help") {
            for (const QString option : {"--headless", "--config <file>", "--help", "--version"})
                QVERIFY2(printed.contains(option), qPrintable(option));
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
