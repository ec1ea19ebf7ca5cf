// Finding, loading and choosing the NDI runtime: where it is looked for, in which order, and
// what the program runs on when it is missing, broken or refuses the processor.
#include "ndichoice.h"
#include "ndilibrary.h"
#include "ndistandin.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Folder set at build time. Its "unsupported" and "partial" subfolders serve as runtimes that
// choice() expects to end in StandInUnsupported and in one recorded failure.
const QString kFakeDir = QStringLiteral(FAKE_NDI_DIR);
// Folder of the runtime loaded for real by choice(), theRealRuntimeSendsAndReceives and
// aBrokenRuntimeIsPassedOver.
const QString kRealDir = QStringLiteral(NDI_RUNTIME_LIB_DIR);

// The search in a scratch folder: two runtime folders, two system folders and no library path,
// so whatever this machine has installed plays no part.
struct ScratchSearch
{
    // Removed along with the struct, so each row starts from empty folders.
    QTemporaryDir dir;
    // Tests set dirV6 and dirV5 themselves when a row needs runtime folders; the constructor
    // touches only the system folders and bare names.
    NdiSearch search;

    ScratchSearch()
    {
        // Both system folders lie inside the scratch folder, so copies installed elsewhere are
        // never found. Two are needed to test which folder wins.
        search.systemFolders = {path("sys1"), path("sys2")};
        // Cleared so only files in scratch can appear. bareNamesComeAfterTheRuntimeFolders sets
        // them again on purpose.
        search.bareNames.clear();
        // All four subfolders are made up front, so touch() only has to create files.
        for (const char* folder : {"v6", "v5", "sys1", "sys2"})
            QDir(dir.path()).mkpath(folder);
    }
    // Absolute path inside the scratch folder, in the std::string form that candidates() returns.
    std::string path(const QString& relative) const { return dir.filePath(relative).toStdString(); }
    // An empty file is enough: searchOrder expects candidates() to list it, so the search goes by
    // file names, not contents.
    void touch(const QString& relative) const
    {
        QFile file(dir.filePath(relative));
        // On failure QVERIFY returns from touch() only; the failure is still recorded against the
        // running test.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
};

// Maps expected entries to what candidates() returns. Entries with a slash become scratch paths,
// so "v6/libndi.so.6" becomes "<scratch>/v6/libndi.so.6". Entries without one stay bare names.
std::vector<std::string> inScratch(const ScratchSearch& scratch, const QStringList& relative)
{
    std::vector<std::string> paths;
    for (const QString& file : relative)
        paths.push_back(file.contains('/') ? scratch.path(file) : file.toStdString());
    return paths;
}

} // namespace

class TestNdiLibrary : public QObject
{
    Q_OBJECT
private slots:
    void searchOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("runtimeFolders");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing installed") << QStringList() << true << QStringList();
        // The runtime folders come first whatever their versions, and the system folder follows
        // them.
        QTest::newRow("runtime folders first, then the system's")
            << QStringList{"v6/libndi.so.6", "v5/libndi.so.5", "sys1/libndi.so.6"} << true
            << QStringList{"v6/libndi.so.6", "v5/libndi.so.5", "sys1/libndi.so.6"};
        QTest::newRow("runtime folders unset")
            << QStringList{"v6/libndi.so.6", "v5/libndi.so.5"} << false << QStringList();
        // Each runtime folder is checked only for its own major version, so swapped files give
        // nothing.
        QTest::newRow("a runtime folder holds only its own version")
            << QStringList{"v6/libndi.so.5", "v5/libndi.so.6"} << true << QStringList();
        // Across the system folders only the highest major version is kept, not every match.
        QTest::newRow("highest version over the system folders")
            << QStringList{"sys1/libndi.so.5", "sys2/libndi.so.6"} << true << QStringList{"sys2/libndi.so.6"};
        // On equal versions, the folder earlier in systemFolders wins, whatever order the files
        // were touched in.
        QTest::newRow("the earlier folder wins a tie")
            << QStringList{"sys2/libndi.so.6", "sys1/libndi.so.6"} << true << QStringList{"sys1/libndi.so.6"};
        QTest::newRow("a newer major version is taken")
            << QStringList{"sys1/libndi.so.6", "sys2/libndi.so.7"} << true << QStringList{"sys2/libndi.so.7"};
        // Only the exact form libndi.so.N counts, with N at 5 or above: no suffix, a full dotted
        // version, a non-digit or an extra extension are all skipped.
        QTest::newRow("older runtimes and other names are not")
            << QStringList{"sys1/libndi.so.4", "sys1/libndi.so", "sys1/libndi.so.6.3.2", "sys2/libndi.so.x",
                           "sys2/libndi.so.6.bak"}
            << true << QStringList();
    }

    void searchOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, runtimeFolders);
        QFETCH(QStringList, expected);
        ScratchSearch scratch;
        for (const QString& file : files)
            scratch.touch(file);
        // Left unset, the "runtime folders unset" row expects no candidates even though files
        // exist in v6 and v5.
        if (runtimeFolders) {
            scratch.search.dirV6 = scratch.path("v6");
            scratch.search.dirV5 = scratch.path("v5");
        }
        QCOMPARE(ndilibrary::candidates(scratch.search), inScratch(scratch, expected));
    }

    void bareNamesComeAfterTheRuntimeFolders()
    {
        ScratchSearch scratch;
        scratch.touch("v6/libndi.so.6");
        scratch.touch("sys1/libndi.so.5");
        scratch.search.dirV6 = scratch.path("v6");
        // The bare names are listed in the given order, right after the runtime folders and before
        // the system folders, even though no such file exists in scratch.
        scratch.search.bareNames = {"libndi.so.6", "libndi.so.5"};
        const std::vector<std::string> expected{scratch.path("v6/libndi.so.6"), "libndi.so.6", "libndi.so.5",
                                                scratch.path("sys1/libndi.so.5")};
        QCOMPARE(ndilibrary::candidates(scratch.search), expected);
    }

    void choice_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("dirV6");
        QTest::addColumn<QString>("dirV5");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("loaded"); // the folder of the runtime found, if any
        QTest::addColumn<int>("failures");
        using O = NdiChoice::Outcome;
        const QString unsupported = kFakeDir + "/unsupported";
        const QString partial = kFakeDir + "/partial";
        // With an empty mode a missing runtime falls back to ndistandin. "real" turns the same
        // case into Refused, and "standin" skips loading even when a real runtime is present.
        QTest::newRow("none installed") << "" << "" << "" << int(O::StandInNoRuntime) << "" << 0;
        QTest::newRow("none installed, real required") << "real" << "" << "" << int(O::Refused) << "" << 0;
        QTest::newRow("the real runtime") << "" << kRealDir << "" << int(O::Library) << kRealDir << 0;
        QTest::newRow("the real runtime, required") << "real" << kRealDir << "" << int(O::Library) << kRealDir << 0;
        QTest::newRow("stand-in forced over a real runtime")
            << "standin" << kRealDir << "" << int(O::StandInForced) << "" << 0;
        // The library path is still reported here, although the runtime returned is not on the
        // network.
        QTest::newRow("processor not supported")
            << "" << unsupported << "" << int(O::StandInUnsupported) << unsupported << 0;
        QTest::newRow("processor not supported, real required")
            << "real" << unsupported << "" << int(O::Refused) << unsupported << 0;
        // The partial library is found and tried, so one failure is recorded. The outcome is the
        // same as with no runtime, and libraryPath stays empty.
        QTest::newRow("not a runtime") << "" << partial << "" << int(O::StandInNoRuntime) << "" << 1;
        // A misspelt mode is refused, not treated as an empty one.
        QTest::newRow("unknown mode") << "rael" << kRealDir << "" << int(O::Refused) << "" << 0;
    }

    void choice()
    {
        QFETCH(QString, mode);
        QFETCH(QString, dirV6);
        QFETCH(QString, dirV5);
        QFETCH(int, outcome);
        QFETCH(QString, loaded);
        QFETCH(int, failures);
        ScratchSearch scratch; // empty system folders
        scratch.search.dirV6 = dirV6.toStdString();
        scratch.search.dirV5 = dirV5.toStdString();

        const NdiChoice choice = chooseNdiRuntime(mode.toStdString(), scratch.search);
        QCOMPARE(int(choice.outcome), outcome);
        QCOMPARE(int(choice.failures.size()), failures);
        // Checked for every row: the runtime is null exactly when the choice is refused, and every
        // refusal carries a problem text.
        const bool refused = choice.outcome == NdiChoice::Outcome::Refused;
        QCOMPARE(choice.runtime == nullptr, refused);
        QCOMPARE(refused, !choice.problem.empty());
        const QString libraryPath = QString::fromStdString(choice.libraryPath);
        // Compares only the folder, so which file name was picked inside it does not matter.
        QCOMPARE(libraryPath.isEmpty() ? QString() : QFileInfo(libraryPath).path(), loaded);
        // Any runtime that is not on the network must be the single ndistandin runtime object,
        // compared by address.
        if (choice.runtime && !choice.onNetwork())
            QCOMPARE(choice.runtime, &ndistandin::runtime());
    }

    void theRealRuntimeSendsAndReceives()
    {
        ScratchSearch scratch;
        scratch.search.dirV6 = kRealDir.toStdString();
        const NdiChoice choice = chooseNdiRuntime("", scratch.search);
        QVERIFY(choice.onNetwork());
        QCOMPARE(choice.runtime->kind, NdiRuntime::Kind::Library);
        QVERIFY(choice.runtime->functions.canReceive());
        QCOMPARE(QString::fromStdString(ndi::versionNumber(choice.runtime->functions.version())), "6.3.2.0");
        // The ndistandin runtime must report that it cannot receive, unlike the loaded library.
        QVERIFY(!ndistandin::runtime().functions.canReceive());
    }

    void aBrokenRuntimeIsPassedOver()
    {
        ScratchSearch scratch;
        // The real runtime under the older name, behind one that will not do.
        QVERIFY(QFile::link(kRealDir + "/libndi.so.6", QString::fromStdString(scratch.path("v5/libndi.so.5"))));
        // The v6 slot holds the library that fails and is tried first. Its failure must be
        // recorded and the search must go on to v5.
        scratch.search.dirV6 = (kFakeDir + "/partial").toStdString();
        scratch.search.dirV5 = scratch.path("v5");
        const NdiChoice choice = chooseNdiRuntime("", scratch.search);
        QVERIFY(choice.onNetwork());
        QCOMPARE(int(choice.failures.size()), 1);
        QVERIFY(QString::fromStdString(choice.failures.front()).contains("partial/libndi.so.6"));
    }

    // The real library fills its own function table by name: none of those names may lead
    // into our stand-in instead.
    void theStandInLeavesTheRuntimeNamesFree()
    {
        // dlsym with RTLD_DEFAULT searches the whole global symbol scope of the process, so a null
        // result shows that nothing loaded exports that name.
        for (const char* name : {"NDIlib_initialize", "NDIlib_version", "NDIlib_send_create", "NDIlib_send_destroy",
                                 "NDIlib_send_send_video_v2", "NDIlib_send_send_video_async_v2",
                                 "NDIlib_send_send_audio_v2", "NDIlib_send_get_no_connections"})
            QVERIFY2(!dlsym(RTLD_DEFAULT, name), name);
        // The ndistandin functions are still reached through its own function table.
        QVERIFY(ndistandin::runtime().functions.send_create);
    }

    void versionNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        // The expected result is the trailing dotted number when the text ends in one, and the
        // whole text unchanged otherwise, as the last two rows show.
        QTest::newRow("runtime 6") << "NDI SDK LINUX 12:51:52 Apr 13 2026 6.3.2.0" << "6.3.2.0";
        QTest::newRow("runtime 5") << "NDI SDK LINUX 10:20:36 Oct 19 2022 5.5.2" << "5.5.2";
        QTest::newRow("one word") << "5.6" << "5.6";
        QTest::newRow("no number") << "Vantorel NDI stand-in" << "Vantorel NDI stand-in";
        QTest::newRow("empty") << "" << "";
    }

    void versionNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        QCOMPARE(QString::fromStdString(ndi::versionNumber(text.toStdString())), number);
    }
};

QTEST_APPLESS_MAIN(TestNdiLibrary)
#include "tst_ndilibrary.moc"
