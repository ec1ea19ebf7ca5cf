// The test source belongs to the program: none until the generator's first start, then one
// sender for the rest of the run, which outlives the dialog and is never opened twice.

#include "logcapture.h"
#include "ndistandin.h"
#include "testndi.h"

#include <QPushButton>
#include <QtTest>
#include <algorithm>

namespace {

const std::string kSourceName = "Korvel B-Test NDI Stream";

void startAndSend(TestNDI& dialog)
{
    dialog.findChild<QPushButton*>("cmdStart")->click();
    QVERIFY(QMetaObject::invokeMethod(&dialog, "processOneTick"));
}

long sourcesNamed(const std::string& name)
{
    const std::vector<std::string> names = ndistandin::senderNames();
    return long(std::count(names.begin(), names.end(), name));
}

} // namespace

class TestTestOutput : public QObject
{
    Q_OBJECT
private slots:
    void sourceLivesForTheRun();
};

void TestTestOutput::sourceLivesForTheRun()
{
    LogCapture log;
    NDIlib_send_instance_t source = nullptr;
    {
        TestNDI dialog("B");
        QCOMPARE(sourcesNamed(kSourceName), 0L);
        startAndSend(dialog);
        QCOMPARE(log.count("init NDI: true"), 1);
        source = ndistandin::findSender(kSourceName);
        QVERIFY(source);
        QVERIFY(ndistandin::stats(source)->held_buffer);
    }
    // Closed: the source stays listed, and the runtime no longer holds the dialog's buffer.
    QCOMPARE(ndistandin::findSender(kSourceName), source);
    QVERIFY(!ndistandin::stats(source)->held_buffer);
    const uint64_t sent = ndistandin::stats(source)->idle_frames;

    {
        TestNDI again("B");
        startAndSend(again);
        QCOMPARE(ndistandin::stats(source)->idle_frames, sent + 1);
    }
    QCOMPARE(sourcesNamed(kSourceName), 1L);
    QCOMPARE(log.count("init NDI:"), 1);
}

QTEST_MAIN(TestTestOutput)
#include "tst_testoutput.moc"
