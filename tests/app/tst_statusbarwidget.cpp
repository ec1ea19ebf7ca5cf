/*
 * Checks StatusBarWidget's form: its fixed layout, what the NDI runtime label says for each
 * outcome, and how it sits as a permanent widget in a main window's status bar. The translation
 * tests install a translator only around construction or `retranslate`, then remove it before
 * reading texts. That shows the texts are fixed when they are set, not looked up again when read.
 * `GermanTranslator` answers only under the "StatusBarWidget" context, so a German result shows
 * that `retranslate` looks texts up under the widget's own class name.
 */
#include "instancecounter.h"
#include "statusbarwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTranslator>
#include <QtTest>

namespace {

// Knows the widget's texts under its own class name only; any other lookup stays untranslated.
class GermanTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }

    // Returning a null QString for an unknown text leaves Qt to fall back to the source text, so
    // anything not listed stays English.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Lookups under any other context get no answer, which is what
        // `retranslatesThroughOwnContext` relies on.
        if (qstrcmp(context, "StatusBarWidget") != 0)
            return {};
        if (qstrcmp(source, "Form") == 0)
            return QStringLiteral("Formular");
        // Only the bare version string is mapped; the widget appends the instance name itself, as
        // the expected "Vers. 1.7.8 (Build 92)    Instanz C" shows.
        if (qstrcmp(source, "ver 1.7.8 (build 92)") == 0)
            return QStringLiteral("Vers. 1.7.8 (Build 92)");
        return {};
    }
};

} // namespace

class TestStatusBarWidget : public QObject
{
    Q_OBJECT

private slots:
    void form()
    {
        // The instance name for index 0 ends up as "Instance A", as the label text checked below
        // shows.
        StatusBarWidget widget(InstanceCounter::instanceName(0));
        QCOMPARE(widget.objectName(), QStringLiteral("StatusBarWidget"));
        QCOMPARE(widget.windowTitle(), QStringLiteral("Form"));
        // The widget is never shown here, so this is the form's design size, not a size the layout
        // computed.
        QCOMPARE(widget.size(), QSize(218, 20));
        QCOMPARE(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(widget.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

        auto* label = widget.findChild<QLabel*>(QStringLiteral("lblVersion"));
        QVERIFY(label);
        // The version and the instance name are joined by four spaces.
        QCOMPARE(label->text(), QStringLiteral("ver 1.7.8 (build 92)    Instance A"));
        QCOMPARE(label->styleSheet(), QStringLiteral("font-weight:bold;"));

        auto* layout = qobject_cast<QHBoxLayout*>(widget.layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("horizontalLayout"));
        QCOMPARE(layout->contentsMargins(), QMargins(4, 0, 4, 0));
        // The three items are the version label, the NDI runtime label and a trailing expanding
        // spacer that keeps both labels at the left.
        QCOMPARE(layout->count(), 3);
        QCOMPARE(layout->itemAt(0)->widget(), label);
        QCOMPARE(layout->itemAt(1)->widget(), widget.findChild<QLabel*>(QStringLiteral("lblNdiRuntime")));
        QSpacerItem* spacer = layout->itemAt(2)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(40, 20));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    void tellsWhetherTheLinesReachTheNetwork_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("toldWhereToLook");
        using O = NdiChoice::Outcome;
        // Texts are matched with contains, so each row gives only a fragment; only the no-runtime
        // row expects its tooltip to name the NDI_RUNTIME_DIR_V6 variable.
        QTest::newRow("real runtime") << int(O::Library) << "NDI runtime 6.3.2.0" << false;
        QTest::newRow("none installed")
            << int(O::StandInNoRuntime) << "No NDI runtime found: nothing is on the network" << true;
        QTest::newRow("processor not supported")
            << int(O::StandInUnsupported) << "does not support this processor: nothing is on the network" << false;
        QTest::newRow("stand-in forced") << int(O::StandInForced) << "nothing is on the network" << false;
    }

    void tellsWhetherTheLinesReachTheNetwork()
    {
        QFETCH(int, outcome);
        QFETCH(QString, text);
        QFETCH(bool, toldWhereToLook);
        StatusBarWidget widget(QStringLiteral("Instance A"));
        widget.setNdiRuntime(NdiChoice::Outcome(outcome), QStringLiteral("6.3.2.0"));
        auto* label = widget.findChild<QLabel*>(QStringLiteral("lblNdiRuntime"));
        QVERIFY2(label->text().contains(text), qPrintable(label->text()));
        QCOMPARE(label->toolTip().contains("NDI_RUNTIME_DIR_V6"), toldWhereToLook);
        // The same after a language change, which sets the form's texts again.
        widget.retranslate(QStringLiteral("Instance A"));
        QVERIFY2(label->text().contains(text), qPrintable(label->text()));
    }

    void tellsItInGerman()
    {
        QTranslator german;
        // VANTOREL_LANGUAGES_DIR is a build-time define for the folder holding the compiled .qm
        // files.
        QVERIFY(german.load(QStringLiteral(VANTOREL_LANGUAGES_DIR "/app_de.qm")));
        QVERIFY(QCoreApplication::installTranslator(&german));
        StatusBarWidget widget(QStringLiteral("Instanz A"));
        widget.setNdiRuntime(NdiChoice::Outcome::StandInNoRuntime, QString());
        // The translator is removed before the label is read, so a German text proves it was fixed
        // when `setNdiRuntime` ran.
        QCoreApplication::removeTranslator(&german);
        const QString text = widget.findChild<QLabel*>(QStringLiteral("lblNdiRuntime"))->text();
        QVERIFY2(text.startsWith(QStringLiteral("Keine NDI-Laufzeit gefunden")), qPrintable(text));
    }

    void retranslatesThroughOwnContext()
    {
        StatusBarWidget widget(QStringLiteral("Instance C"));
        GermanTranslator translator;
        // The translator is installed only after construction, so the German texts can come only
        // from `retranslate`.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        widget.retranslate(QStringLiteral("Instanz C"));
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(widget.windowTitle(), QStringLiteral("Formular"));
        QCOMPARE(widget.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Vers. 1.7.8 (Build 92)    Instanz C"));
    }

    void showsInStatusBar()
    {
        QMainWindow window;
        window.resize(800, 600);
        auto* widget = new StatusBarWidget(InstanceCounter::instanceName(1));
        // Stretch 1 lets the widget take the bar's spare width.
        window.statusBar()->addPermanentWidget(widget, 1);
        window.show();
        // Geometry is checked only once the window is exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* label = widget->findChild<QLabel*>(QStringLiteral("lblVersion"));
        QVERIFY(widget->isVisible());
        QVERIFY(label->isVisible());
        QCOMPARE(widget->parentWidget(), window.statusBar());
        // Fixed vertically: the bar does not stretch it past its own height.
        QCOMPARE(widget->height(), widget->sizeHint().height());
        // Stretch 1 with nothing else in the bar: the widget spans most of it, not just its text.
        QVERIFY2(widget->width() > window.statusBar()->width() / 2,
                 qPrintable(QString::number(widget->width())));
        // The label must not be squeezed below the width its text needs.
        QVERIFY(label->width() >= label->sizeHint().width());
        QCOMPARE(label->text(), QStringLiteral("ver 1.7.8 (build 92)    Instance B"));
    }
};

QTEST_MAIN(TestStatusBarWidget)
#include "tst_statusbarwidget.moc"
