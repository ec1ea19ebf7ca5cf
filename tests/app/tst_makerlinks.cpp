// The link labels of the INTERNET tab, in English and German.

#include "makerlinks.h"

#include <QLabel>
#include <QTranslator>
#include <QtTest>

// One test that runs once per language row and checks the exact rich text that
// MakerLinks::setLinkLabels writes into two labels.
class TestMakerLinks : public QObject
{
    Q_OBJECT
private slots:
    void linkLabels_data();
    void linkLabels();
};

void TestMakerLinks::linkLabels_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("requiresWord");
    QTest::addColumn<QString>("networkSetup");
    // An empty language installs no translator, so this row checks the untranslated source
    // strings.
    QTest::newRow("English") << "" << "requires" << "NETWORK SETUP";
    QTest::newRow("German") << "de" << "erfordert" << "NETZWERK-EINRICHTUNG";
}

void TestMakerLinks::linkLabels()
{
    QFETCH(QString, language);
    QFETCH(QString, requiresWord);
    QFETCH(QString, networkSetup);
    QTranslator translator;
    if (!language.isEmpty()) {
        // The catalogue is looked up beside the test binary, under languages/app_<code>; a failed
        // load stops the row before any label is touched.
        QVERIFY(translator.load(QCoreApplication::applicationDirPath() + "/languages/app_" + language));
        QCoreApplication::installTranslator(&translator);
    }
    // These are the starting texts; the comparisons below check the whole rich text that replaces
    // them.
    QLabel netConditions("requires *NETWORK SETUP*");
    QLabel pontaray("PONTARAY");
    MakerLinks::setLinkLabels(&netConditions, &pontaray);
    const QString style = "style='color:white;font-weight:bold;text-decoration:none;'";
    // The leading word and the link are joined by a non-breaking space, and the link text ends
    // with a » arrow, in both languages.
    QCOMPARE(netConditions.text(),
             requiresWord + "&nbsp;<a href='http://www.vantorel.invalid/help/connect-from-internet' " + style + ">"
                 + networkSetup + " &raquo;</a>");
    QCOMPARE(pontaray.text(), "<a href='http://www.vantorel.invalid/help/pontaray' " + style + ">PONTARAY &raquo;</a>");
    // This keeps later rows untranslated; in the English row nothing was installed, and the call
    // only returns false.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestMakerLinks)
#include "tst_makerlinks.moc"
