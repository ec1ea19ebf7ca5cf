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

    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "StatusBarWidget") != 0)
            return {};
        if (qstrcmp(source, "Form") == 0)
            return QStringLiteral("Formular");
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
        StatusBarWidget widget(InstanceCounter::instanceName(0));
        QCOMPARE(widget.objectName(), QStringLiteral("StatusBarWidget"));
        QCOMPARE(widget.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(widget.size(), QSize(218, 20));
        QCOMPARE(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(widget.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

        auto* label = widget.findChild<QLabel*>(QStringLiteral("lblVersion"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("ver 1.7.8 (build 92)    Instance A"));
        QCOMPARE(label->styleSheet(), QStringLiteral("font-weight:bold;"));

        auto* layout = qobject_cast<QHBoxLayout*>(widget.layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("horizontalLayout"));
        QCOMPARE(layout->contentsMargins(), QMargins(4, 0, 4, 0));
        QCOMPARE(layout->count(), 2);
        QCOMPARE(layout->itemAt(0)->widget(), label);
        QSpacerItem* spacer = layout->itemAt(1)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(40, 20));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    void retranslatesThroughOwnContext()
    {
        StatusBarWidget widget(QStringLiteral("Instance C"));
        GermanTranslator translator;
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
        window.statusBar()->addPermanentWidget(widget, 1);
        window.show();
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
        QVERIFY(label->width() >= label->sizeHint().width());
        QCOMPARE(label->text(), QStringLiteral("ver 1.7.8 (build 92)    Instance B"));
    }
};

QTEST_MAIN(TestStatusBarWidget)
#include "tst_statusbarwidget.moc"
