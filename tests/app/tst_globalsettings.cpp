/*
 * Builds the GlobalSettings dialog directly from given values and checks what its widgets show and
 * what its getters return. Values the dialog does not offer fall back to a default, and the
 * language list comes from translation files beside the program. The record folder changes only
 * through the folder picker, which is driven here from a zero-delay timer while the click's modal
 * loop runs.
 */
#include "childnamed.h"
#include "globalsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

class TestGlobalSettings : public QObject
{
    Q_OBJECT
private slots:
    void showsAndReturnsItsValues();
    void unknownChoices_data();
    void unknownChoices();
    void languagesFromTheProgramFolder();
    void chosenRecordFolder();
};

void TestGlobalSettings::showsAndReturnsItsValues()
{
    // Arguments in order: port, start listening on run, interface entries, chosen entry, record
    // folder, language, line count and colour-bar text.
    GlobalSettings dialog(2935, true, {"use all", "eth0: 10.0.0.5"}, "eth0: 10.0.0.5", "/records", "DE", 12,
                          "caption $LINE");
    QCOMPARE(dialog.objectName(), QString("GlobalSettings"));
    QCOMPARE(dialog.windowTitle(), QString("Settings"));
    QCOMPARE(dialog.size(), QSize(601, 271));
    QCOMPARE(dialog.port(), 2935);
    QVERIFY(dialog.startListenOnRun());
    QCOMPARE(dialog.networkInterface(), QString("eth0: 10.0.0.5"));
    QCOMPARE(dialog.recordFolder(), QString("/records"));
    QCOMPARE(childNamed<QLabel>(dialog, "lblRecBase")->text(), QString("/records"));
    QCOMPARE(dialog.language(), QString("DE"));
    QCOMPARE(dialog.lineCount(), 12);
    QCOMPARE(dialog.colorbarText(), QString("caption $LINE"));
    QSpinBox* port = childNamed<QSpinBox>(dialog, "spbPort");
    QCOMPARE(port->maximum(), 65535);
    QCOMPARE(port->minimumWidth(), 80);
    QCOMPARE(port->maximumWidth(), 80);
    const QComboBox* lines = childNamed<QComboBox>(dialog, "cmbLines");
    QCOMPARE(lines->count(), 4);
    // Every line-count entry carries its own number as data, so the text "8" has the data 8.
    for (int i = 0; i < lines->count(); ++i)
        QCOMPARE(lines->itemData(i).toInt(), lines->itemText(i).toInt());
}

void TestGlobalSettings::unknownChoices_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("shownLines");
    QTest::addColumn<QString>("shownLanguage");
    // 7 is not offered, so the first count, 4, shows.
    QTest::newRow("hand-edited count") << 7 << "EN" << 4 << "EN";
    // FR has no translation file, so the first language, DE, is chosen.
    QTest::newRow("language without file") << 16 << "FR" << 16 << "DE";
    // Matching is case-sensitive: "en" is not EN and also falls back to DE.
    QTest::newRow("language in other case") << 8 << "en" << 8 << "DE";
}

// A count that is not offered shows as the first one, and so does a language without a file.
void TestGlobalSettings::unknownChoices()
{
    QFETCH(int, lineCount);
    QFETCH(QString, language);
    QFETCH(int, shownLines);
    QFETCH(QString, shownLanguage);
    GlobalSettings dialog(1935, false, {"use all"}, "use all", QString(), language, lineCount, QString());
    QCOMPARE(dialog.lineCount(), shownLines);
    QCOMPARE(dialog.language(), shownLanguage);
}

void TestGlobalSettings::languagesFromTheProgramFolder()
{
    // The build puts app_de.qm and app_en.qm into languages/ beside the programs.
    QCOMPARE(GlobalSettings::availableLanguages(), (QStringList{"DE", "EN"}));
}

void TestGlobalSettings::chosenRecordFolder()
{
    QTemporaryDir chosen;
    GlobalSettings dialog(1935, false, {"use all"}, "use all", "/before", "EN", 8, QString());
    // The picker runs its own event loop inside the click, so the zero-delay timer fires while it
    // is open.
    QTimer::singleShot(0, [&chosen] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(picker);
        QCOMPARE(picker->windowTitle(), QString("Select Directory"));
        picker->setDirectory(chosen.path());
        QMetaObject::invokeMethod(picker, "accept");
    });
    QTest::mouseClick(childNamed<QPushButton>(dialog, "cmdSelectRecBase"), Qt::LeftButton);
    // Both the getter and the label follow the chosen folder.
    QCOMPARE(dialog.recordFolder(), chosen.path());
    QCOMPARE(childNamed<QLabel>(dialog, "lblRecBase")->text(), chosen.path());
}

QTEST_MAIN(TestGlobalSettings)
#include "tst_globalsettings.moc"
