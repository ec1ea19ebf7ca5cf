// Copies of the program as separate processes are numbered in tst_program.
#include "instancecounter.h"

#include <QtTest>


class TestInstanceCounter : public QObject
{
    Q_OBJECT

private slots:
    // Letters count up from A for 0 with no wrap, so 26 gives '[', the character after 'Z'.
    void names_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 0 << QChar('A') << "Instance A";
        QTest::newRow("second") << 1 << QChar('B') << "Instance B";
        QTest::newRow("last letter") << 25 << QChar('Z') << "Instance Z";
        QTest::newRow("past Z") << 26 << QChar('[') << "Instance [";
    }

    void names()
    {
        QFETCH(int, number);
        QFETCH(QChar, letter);
        QFETCH(QString, name);
        QCOMPARE(InstanceCounter::instanceLetter(number), letter);
        // The name is "Instance " followed by that letter.
        QCOMPARE(InstanceCounter::instanceName(number), name);
    }
};

QTEST_GUILESS_MAIN(TestInstanceCounter)
#include "tst_instancecounter.moc"
