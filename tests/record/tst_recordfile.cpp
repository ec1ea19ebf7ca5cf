/*
 * Tests claimRecordFile against a real temporary folder. It must return the first free name,
 * adding _2, _3 and so on when the plain name is taken, create that file empty, and leave existing
 * files as they were. Data rows set up the folder's prior contents, and a trailing slash marks a
 * folder rather than a file. One test has eight threads claim the same name at once and expects
 * eight distinct files. Another expects an empty result and no new entry where the parent folder
 * is missing or is a file.
 */
#include "recordfile.h"
#include "scratchfolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

namespace {
const QString kName = "Line_2_2024_03_01_14_05_09.flv";
}

class TestRecordFile : public QObject
{
    Q_OBJECT

private slots:
    void takesFirstFreeName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name free") << QStringList{} << kName;
        QTest::newRow("name taken") << QStringList{kName} << "Line_2_2024_03_01_14_05_09_2.flv";
        QTest::newRow("name and _2 taken") << QStringList{kName, "Line_2_2024_03_01_14_05_09_2.flv"}
                                           << "Line_2_2024_03_01_14_05_09_3.flv";
        // The bare name is free, so it is returned even though _2 exists.
        QTest::newRow("only _2 taken") << QStringList{"Line_2_2024_03_01_14_05_09_2.flv"} << kName;
        // A folder of that name counts as taken, just as a file does.
        QTest::newRow("a folder holds the name") << QStringList{kName + "/"} << "Line_2_2024_03_01_14_05_09_2.flv";
    }

    void takesFirstFreeName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QMap<QString, QByteArray> before;
        for (const QString& name : existing) {
            if (name.endsWith('/')) {
                QVERIFY(QDir(dir.path()).mkdir(name.chopped(1)));
                continue;
            }
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("recording of " + name.toUtf8());
            // Kept so that, after the claim, the test can show no prior file was overwritten or
            // truncated.
            before.insert(name, "recording of " + name.toUtf8());
        }

        QCOMPARE(claimRecordFile(dir.filePath(kName)), dir.filePath(expected));
        QVERIFY(QFileInfo(dir.filePath(expected)).isFile());
        // The claim creates the file itself, and leaves it empty.
        QCOMPARE(QFileInfo(dir.filePath(expected)).size(), qint64(0));
        // What was there is left as it was.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QFile file(dir.filePath(it.key()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), it.value());
        }
    }

    // Copies of the program record the same line number into one folder: recorders that
    // claim one name at the same moment each get a file of their own.
    void simultaneousClaimsGetFilesOfTheirOwn()
    {
        constexpr int kClaims = 8;
        QTemporaryDir dir;
        const QString path = dir.filePath(kName);
        std::vector<QString> claimed(kClaims);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kClaims; ++i) {
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                // Spin until every thread has arrived, so the claims start as close together as
                // possible.
                while (ready.load() < kClaims) {
                }
                claimed[size_t(i)] = claimRecordFile(path);
            });
        }
        for (std::thread& t : threads)
            t.join();

        QStringList expected{kName};
        // Eight claims should yield the bare name plus _2 to _8; both lists are sorted because
        // thread order is not fixed.
        for (int suffix = 2; suffix <= kClaims; ++suffix)
            expected << QString("Line_2_2024_03_01_14_05_09_%1.flv").arg(suffix);
        QStringList got;
        for (const QString& p : claimed)
            got << QFileInfo(p).fileName();
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        // The folder must hold exactly these files, so no claim left an extra file behind.
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, expected);
    }

    void failsWhereNoFileCanBeMade_data() { ScratchFolder::addUnwritableRows(); }

    void failsWhereNoFileCanBeMade()
    {
        QFETCH(QString, folder);
        ScratchFolder scratch;
        // Failure is an empty string, not a path.
        QCOMPARE(claimRecordFile(scratch.filePath(folder + "/" + kName)), QString());
        QCOMPARE(scratch.entries(), QStringList{"plain"});
    }
};

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
