#include "logcapture.h"
#include "traynotificationshelper.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

QList<QMessageBox*> openBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

// What the test saw of a box while it was open.
struct SeenBox
{
    QString title;
    QString text;
    QList<QAbstractButton*> buttons;
    bool ok = false;
    bool modal = false;
};

struct BoxRun
{
    QList<SeenBox> seen;   // open while the first box ran
    int secondBoxes = 0;   // boxes the second request opened (and the test closed)
};

// Runs a "BOX_" notification; inside its event loop asks for another box, then clicks OK on
// the box. The timers are local: should no box loop run them, they go with the call.
BoxRun showBoxAndAskAgain(const QString& title, const QString& text, const QString& second)
{
    BoxRun run;
    QTimer whileOpen;
    whileOpen.setSingleShot(true);
    QObject::connect(&whileOpen, &QTimer::timeout, [&] {
        const QList<QMessageBox*> before = openBoxes();
        // Runs only if the second request opens a box with its own loop; then closes that box.
        QTimer inSecond;
        inSecond.setSingleShot(true);
        QObject::connect(&inSecond, &QTimer::timeout, [&] {
            for (QMessageBox* box : openBoxes()) {
                if (!before.contains(box)) {
                    ++run.secondBoxes;
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        inSecond.start(0);
        TrayNotificationsHelper::instance()->showNotification(second, QStringLiteral("second text"));

        for (QMessageBox* box : before) {
            run.seen.append({box->windowTitle(), box->text(), box->buttons(),
                             box->button(QMessageBox::Ok) != nullptr,
                             box == QApplication::activeModalWidget()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    whileOpen.start(0);
    TrayNotificationsHelper::instance()->showNotification(title, text);
    return run;
}

QString logLine(const QString& title, const QString& text)
{
    return QStringLiteral("NOTIFICATION: %1 - %2").arg(title, text);
}

} // namespace

class TestTrayNotifications : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Where a tray exists the balloons do not reach the log these tests read.
        QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "run on the offscreen platform");
    }

    void trayIconIsShownWithItsPicture()
    {
        TrayNotificationsHelper* helper = TrayNotificationsHelper::instance();
        QCOMPARE(TrayNotificationsHelper::instance(), helper);
        auto* tray = helper->findChild<QSystemTrayIcon*>();
        QVERIFY(tray);
        QCOMPARE(tray->icon().pixmap(64).toImage(), QIcon(":TRAY").pixmap(64).toImage());
        QVERIFY(!tray->icon().pixmap(64).isNull());

        tray->hide();
        LogCapture log;
        QCOMPARE(TrayNotificationsHelper::instance(), helper);
        QVERIFY(tray->isVisible());
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
    }

    void balloonsGoToTheLog_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Line 1" << "publisher connected";
        QTest::newRow("box marker inside") << "MY BOX_title" << "not a box";
        QTest::newRow("lower-case marker") << "box_title" << "not a box either";
        QTest::newRow("empty text") << "Relay" << "";
    }

    void balloonsGoToTheLog()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        LogCapture log;
        TrayNotificationsHelper::instance()->showNotification(title, text);
        QVERIFY(openBoxes().isEmpty());
        QCOMPARE(log.lines(), QStringList{logLine(title, text)});
    }

    void balloonsInARowAreAllKept()
    {
        LogCapture log;
        QStringList expected;
        for (int i = 1; i <= 5; ++i) {
            const QString title = QStringLiteral("Line %1").arg(i);
            TrayNotificationsHelper::instance()->showNotification(title, QStringLiteral("stopped"));
            expected.append(logLine(title, QStringLiteral("stopped")));
        }
        QCOMPARE(log.lines(), expected);
    }

    void oneBoxAtATime()
    {
        LogCapture log;
        const BoxRun first = showBoxAndAskAgain(QStringLiteral("BOX_Port busy"),
                                                QStringLiteral("port 1935 is taken"),
                                                QStringLiteral("BOX_second"));
        QCOMPARE(first.seen.size(), 1);
        const SeenBox& box = first.seen[0];
        QCOMPARE(box.title, QStringLiteral("Port busy"));
        QCOMPARE(box.text, QStringLiteral("port 1935 is taken"));
        QCOMPARE(box.buttons.size(), 1);
        QVERIFY(box.ok);
        QVERIFY(box.modal);
        QCOMPARE(first.secondBoxes, 0);
        QVERIFY(openBoxes().isEmpty());
        // A box asked for while one is open is not shown anywhere else either.
        QVERIFY2(log.count("NOTIFICATION:") == 0, qPrintable(log.lines().join('\n')));

        // Closing the box gives the allowance back.
        const BoxRun again = showBoxAndAskAgain(QStringLiteral("BOX_Third"), QStringLiteral("third text"),
                                                QStringLiteral("BOX_fourth"));
        QCOMPARE(again.seen.size(), 1);
        QCOMPARE(again.seen[0].title, QStringLiteral("Third"));
        QCOMPARE(again.secondBoxes, 0);
    }
};

QTEST_MAIN(TestTrayNotifications)
#include "tst_traynotifications.moc"
