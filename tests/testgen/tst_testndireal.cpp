// The Test NDI Generator on the real NDI runtime: its pattern reaches a real receiver, and the
// dialog names the runtime's version.
#include "fetchedndiruntime.h"
#include "logcapture.h"
#include "ndiwatcher.h"
#include "testndi.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

class TestTestNdiReal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        ndi::use(fetchedNdiRuntime());
    }

    void thePatternReachesAReceiver()
    {
        LogCapture log;
        TestNDI dialog("G");
        QVERIFY(log.contains(QString("NDI VERSION: ") + fetchedNdiRuntime().functions.version()));
        dialog.findChild<QComboBox*>("cmbSize")->setCurrentIndex(0); // HD (1280x720)
        dialog.findChild<QComboBox*>("cmbFPS")->setCurrentIndex(0);  // 25 fps
        dialog.findChild<QPushButton*>("cmdStart")->click();

        const auto source = NdiWatcher::find(fetchedNdiRuntime().functions, "Korvel G-Test NDI Stream", 10000);
        QVERIFY(source);
        NdiWatcher watcher(fetchedNdiRuntime().functions, *source);
        QVERIFY(watcher.receiveUntil([&] { return watcher.report().pictures >= 10; }, 10000));
        watcher.restartStatistics();
        QVERIFY(watcher.receiveUntil([&] { return watcher.report().pictures >= 25; }, 10000));

        const ReceiveReport report = watcher.report();
        QCOMPARE(QSize(report.xres, report.yres), QSize(1280, 720));
        QCOMPARE(report.rateN, 25);
        QCOMPARE(report.rateD, 1);
        QVERIFY2(qAbs(report.picturesPerSecond - 25) < 3, qPrintable(QString::fromStdString(report.text())));
        // The lower band is green: 0.15 of the height below the middle.
        const QRgb band = watcher.picture().pixel(40, 720 / 2 + 108 + 20);
        QVERIFY2(qGreen(band) > 200 && qRed(band) < 40 && qBlue(band) < 40, qPrintable(QString::number(band, 16)));
        dialog.findChild<QPushButton*>("cmdStart")->click();
    }
};

QTEST_MAIN(TestTestNdiReal)
#include "tst_testndireal.moc"
