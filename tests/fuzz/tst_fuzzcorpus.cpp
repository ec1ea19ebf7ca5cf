// Every input the fuzzers kept, and every one that once made them fail, through the same
// checks the fuzz targets run, so that their findings stay fixed in ordinary builds.

#include "publishnamereadercheck.h"
#include "remoterequestcheck.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <iterator>

namespace {
struct Target
{
    const char* name;
    QString (*check)(const QByteArray&);
};

const Target targets[] = {
    {"fuzz_publishnamereader", publishNameReaderFault},
    {"fuzz_remoterequest", remoteRequestFault},
};
}

class TestFuzzCorpus : public QObject
{
    Q_OBJECT
private slots:
    void corpusIsKept_data();
    void corpusIsKept();
    void input_data();
    void input();
};

void TestFuzzCorpus::corpusIsKept_data()
{
    QTest::addColumn<QString>("folder");
    for (const Target& target : targets)
        QTest::newRow(target.name) << QString(VANTOREL_FUZZ_DIR "/corpus/%1").arg(target.name);
}

// A missing or emptied corpus would otherwise pass unnoticed.
void TestFuzzCorpus::corpusIsKept()
{
    QFETCH(QString, folder);
    QVERIFY2(!QDir(folder).entryList(QDir::Files).isEmpty(), qPrintable(folder));
}

void TestFuzzCorpus::input_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("path");
    for (int t = 0; t < int(std::size(targets)); ++t) {
        for (const char* kind : {"corpus", "crashes"}) {
            const QDir folder(QString(VANTOREL_FUZZ_DIR "/%1/%2").arg(kind, targets[t].name));
            for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) {
                const QString row = QString("%1/%2/%3").arg(targets[t].name, kind, file);
                QTest::newRow(qPrintable(row)) << t << folder.filePath(file);
            }
        }
    }
}

void TestFuzzCorpus::input()
{
    QFETCH(int, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QString fault = targets[target].check(file.readAll());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
