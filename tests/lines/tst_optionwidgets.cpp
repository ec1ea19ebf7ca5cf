/*
 * Checks the four small option forms on their own: each is built, compared with its expected
 * layout, captions and control limits, and then driven through its public accessors. The
 * file-local helpers carry the shared work. make() maps a class name from a data row to a Form
 * that owns the widget and can call its retranslate(). MarkingTranslator tags every looked-up text
 * with its context, so the retranslate tests can see which class's tr() ran. verifyCheckOption()
 * runs the same check-box round trip for either check form. Each data-driven slot pairs a _data()
 * table with a body that fetches the table's columns by name.
 */
#include "wdgdelay.h"
#include "wdgignoreaudio.h"
#include "wdginputfps.h"
#include "wdgrecord.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTranslator>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// A form under test, with its retranslate(), which is not virtual.
struct Form
{
    // Owns the form; the retranslate closure holds only a raw pointer to the same object, so it
    // may be called only while that object is alive.
    std::unique_ptr<QWidget> widget;
    std::function<void()> retranslate;
};

// Creates a W on the heap and wraps its retranslate() in a lambda that captures the raw pointer.
// The pointer stays valid when the unique_ptr is moved into the returned Form, because moving the
// unique_ptr does not move the object.
template <class W>
Form build()
{
    auto widget = std::make_unique<W>();
    W* form = widget.get();
    return {std::move(widget), [form] { form->retranslate(); }};
}

// An unknown name yields an empty Form, with a null widget and an empty retranslate, so a caller
// must check the widget before using it, as formStructure does.
Form make(const QString& className)
{
    if (className == "WDGInputFPS")
        return build<WDGInputFPS>();
    if (className == "WDGIgnoreAudio")
        return build<WDGIgnoreAudio>();
    if (className == "WDGDelay")
        return build<WDGDelay>();
    if (className == "WDGRecord")
        return build<WDGRecord>();
    return {};
}

// Marks every text with the context it was looked up in, so a test sees which class's tr() ran.
class MarkingTranslator : public QTranslator
{
public:
    // An unloaded QTranslator reports itself empty, and installTranslator() then returns false,
    // which the QVERIFY around each install would fail on.
    bool isEmpty() const override { return false; }

    // Returns "context|source" for every lookup, ignoring disambiguation and plural count; a
    // caption set through tr() in WDGDelay therefore reads "WDGDelay|Start Delay(ms):".
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QStringLiteral("%1|%2").arg(QLatin1String(context), QString::fromUtf8(source));
    }
};

// Builds the text MarkingTranslator would return, for use as an expectation: marked("WDGInputFPS",
// "auto") gives "WDGInputFPS|auto".
QString marked(const char* context, const QString& source)
{
    return QStringLiteral("%1|%2").arg(QLatin1String(context), source);
}

// Shared check-box round trip for WDGIgnoreAudio and WDGRecord. The accessor must return the named
// child, and the box must start unchecked with no text of its own. setChecked() must reach the
// box, and a click on the box must reach isChecked(). findChild is written with template because W
// is a dependent type.
template <class W>
void verifyCheckOption(const QString& box, Qt::LayoutDirection direction, int maximumWidth)
{
    W widget;
    QCheckBox* checkBox = widget.checkBox();
    QCOMPARE(checkBox, widget.template findChild<QCheckBox*>(box));
    QCOMPARE(checkBox->text(), QString());
    QCOMPARE(checkBox->layoutDirection(), direction);
    QCOMPARE(checkBox->maximumWidth(), maximumWidth);
    QVERIFY(!widget.isChecked());

    widget.setChecked(true);
    QVERIFY(checkBox->isChecked());
    QVERIFY(widget.isChecked());

    // A user's click is what the widget then reports.
    checkBox->click();
    QVERIFY(!checkBox->isChecked());
    QVERIFY(!widget.isChecked());
}

// Parallel lists: entry i of the combo box shows FrameRateTexts[i] and carries FrameRates[i] as
// item data, so the "auto" entry carries 0.
const QStringList FrameRateTexts = {"auto", "25 fps", "30 fps", "50 fps", "60 fps"};
const QList<int> FrameRates = {0, 25, 30, 50, 60};

} // namespace

class TestOptionWidgets : public QObject
{
    Q_OBJECT

private slots:
    void formStructure_data();
    void formStructure();
    void captions_data();
    void captions();
    void retranslateUsesClassContext_data();
    void retranslateUsesClassContext();
    void inputFpsCaptionFont();
    void frameRateEntries();
    void frameRateChoice_data();
    void frameRateChoice();
    void retranslateKeepsFrameRateChoice();
    void delayBounds();
    void delayValue_data();
    void delayValue();
    void delaySteps_data();
    void delaySteps();
    void delayTitle();
    void checkOptions_data();
    void checkOptions();
    void recordOptionButton();
    void recordSpacer();
};

void TestOptionWidgets::formStructure_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QSize>("size");
    // The layout's items left to right; an empty name stands for a spacer.
    QTest::addColumn<QStringList>("items");

    QTest::newRow("input fps") << "WDGInputFPS" << QSize(206, 42) << QStringList{"label", "comboBox"};
    QTest::newRow("ignore audio") << "WDGIgnoreAudio" << QSize(186, 32) << QStringList{"label", "checkBox"};
    QTest::newRow("delay") << "WDGDelay" << QSize(219, 37) << QStringList{"lblTitle", "spnBuffer"};
    // The empty name makes formStructure expect a spacer between the label and chkRec.
    QTest::newRow("record") << "WDGRecord" << QSize(195, 36)
                            << QStringList{"label", "", "chkRec", "cmdRecOption"};
}

// Checks the widget's class, object name, title and initial size, that its layout is a
// QHBoxLayout, the layout's margins, and then each layout item in order against the items column.
void TestOptionWidgets::formStructure()
{
    QFETCH(QString, className);
    QFETCH(QSize, size);
    QFETCH(QStringList, items);

    const auto widget = make(className).widget;
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->objectName(), className);
    QCOMPARE(widget->windowTitle(), QStringLiteral("Form"));
    QCOMPARE(widget->minimumSize(), QSize(0, 0));
    QCOMPARE(widget->size(), size);
    QVERIFY(widget->testAttribute(Qt::WA_StyledBackground));

    auto* layout = qobject_cast<QHBoxLayout*>(widget->layout());
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QStringLiteral("horizontalLayout"));
    const QStyle* style = widget->style();
    // The side margins follow the style's layout metrics for this widget, while top and bottom
    // must be exactly 8, so the result does not depend on the style in use.
    const QMargins expected(style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, widget.get()), 8,
                            style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, widget.get()), 8);
    QCOMPARE(layout->contentsMargins(), expected);

    // Comparing the counts first stops the test before the loop could index past the layout's
    // items.
    QCOMPARE(layout->count(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (items[i].isEmpty()) {
            QVERIFY2(item->spacerItem(), qPrintable(QString("item %1 is not a spacer").arg(i)));
        } else {
            QVERIFY2(item->widget(), qPrintable(QString("item %1 is not a widget").arg(i)));
            QCOMPARE(item->widget()->objectName(), items[i]);
            // Each widget must be a direct child of the form, not of some nested container.
            QCOMPARE(item->widget()->parentWidget(), widget.get());
        }
    }
}

// Captions as the forms set them with no translator installed; the empty rows are check boxes that
// carry no text of their own.
void TestOptionWidgets::captions_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("text");

    QTest::newRow("input fps") << "WDGInputFPS" << "label" << "Input FPS";
    QTest::newRow("ignore audio") << "WDGIgnoreAudio" << "label" << "Ignore Audio";
    QTest::newRow("ignore audio box") << "WDGIgnoreAudio" << "checkBox" << "";
    QTest::newRow("delay") << "WDGDelay" << "lblTitle" << "Start Delay(ms):";
    QTest::newRow("record") << "WDGRecord" << "label" << "Record";
    QTest::newRow("record box") << "WDGRecord" << "chkRec" << "";
    QTest::newRow("record options") << "WDGRecord" << "cmdRecOption" << "...";
}

void TestOptionWidgets::captions()
{
    QFETCH(QString, className);
    QFETCH(QString, child);
    QFETCH(QString, text);

    const auto widget = make(className).widget;
    // Read through the generic "text" property, so QLabel, QCheckBox and QPushButton children
    // share one check.
    QObject* control = widget->findChild<QObject*>(child);
    QVERIFY(control);
    QCOMPARE(control->property("text").toString(), text);
}

// Reuses the caption table, so every caption row is checked again after retranslate() with
// MarkingTranslator installed.
void TestOptionWidgets::retranslateUsesClassContext_data()
{
    captions_data();
}

void TestOptionWidgets::retranslateUsesClassContext()
{
    QFETCH(QString, className);
    QFETCH(QString, child);
    QFETCH(QString, text);

    const Form form = make(className);
    MarkingTranslator translator;
    // Installing just before the call and removing right after keeps the tagging from reaching
    // other tests.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    form.retranslate();
    QCoreApplication::removeTranslator(&translator);

    // Empty texts are not looked up.
    const QString expected = text.isEmpty() ? text : marked(qPrintable(className), text);
    QCOMPARE(form.widget->findChild<QObject*>(child)->property("text").toString(), expected);
    QCOMPARE(form.widget->windowTitle(), marked(qPrintable(className), "Form"));
}

void TestOptionWidgets::inputFpsCaptionFont()
{
    WDGInputFPS widget;
    auto* label = widget.findChild<QLabel*>("label");
    QVERIFY(label);
    QCOMPARE(label->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(label->font().pointSize(), 13);
}

void TestOptionWidgets::frameRateEntries()
{
    WDGInputFPS widget;
    QComboBox* combo = widget.comboBox();
    QCOMPARE(combo, widget.findChild<QComboBox*>("comboBox"));
    QCOMPARE(combo->count(), FrameRateTexts.size());
    for (int i = 0; i < combo->count(); ++i) {
        QCOMPARE(combo->itemText(i), FrameRateTexts[i]);
        QCOMPARE(combo->itemData(i), QVariant(FrameRates[i]));
    }
    // Starts on "auto".
    QCOMPARE(widget.currentIndex(), 0);
    // 0 is the data carried by the "auto" entry.
    QCOMPARE(widget.frameRate(), 0);
}

void TestOptionWidgets::frameRateChoice_data()
{
    // index is what is passed to setCurrentIndex(). Any value outside 0..4 must clear the choice
    // to -1, leaving frame rate 0 and empty text.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<QString>("text");

    QTest::newRow("auto") << 0 << 0 << 0 << "auto";
    QTest::newRow("25 fps") << 1 << 1 << 25 << "25 fps";
    QTest::newRow("30 fps") << 2 << 2 << 30 << "30 fps";
    QTest::newRow("50 fps") << 3 << 3 << 50 << "50 fps";
    QTest::newRow("60 fps") << 4 << 4 << 60 << "60 fps";
    QTest::newRow("one past the end") << 5 << -1 << 0 << "";
    QTest::newRow("far past the end") << 7 << -1 << 0 << "";
    QTest::newRow("minus one") << -1 << -1 << 0 << "";
    QTest::newRow("negative") << -3 << -1 << 0 << "";
}

void TestOptionWidgets::frameRateChoice()
{
    QFETCH(int, index);
    QFETCH(int, expectedIndex);
    QFETCH(int, frameRate);
    QFETCH(QString, text);

    WDGInputFPS widget;
    // From a real choice, so an invalid index has one to clear.
    widget.setCurrentIndex(2);
    QCOMPARE(widget.frameRate(), 30);

    widget.setCurrentIndex(index);
    // Checked both through the wrapper and on the combo box itself, so a wrapper that kept its own
    // copy of the index would be caught.
    QCOMPARE(widget.currentIndex(), expectedIndex);
    QCOMPARE(widget.comboBox()->currentIndex(), expectedIndex);
    QCOMPARE(widget.frameRate(), frameRate);
    QCOMPARE(widget.comboBox()->currentText(), text);
}

// Retranslating rebuilds the entry texts. The choice (index 3, 50 fps) must survive, and
// currentIndexChanged must not fire, so a rebuild that clears and refills the list without
// restoring quietly fails here.
void TestOptionWidgets::retranslateKeepsFrameRateChoice()
{
    WDGInputFPS widget;
    widget.setCurrentIndex(3);
    // The spy is attached after setCurrentIndex(3), so only changes made during retranslate() are
    // counted.
    QSignalSpy changes(widget.comboBox(), qOverload<int>(&QComboBox::currentIndexChanged));

    MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    widget.retranslate();
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(widget.currentIndex(), 3);
    QCOMPARE(widget.frameRate(), 50);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(widget.comboBox()->count(), FrameRates.size());
    for (int i = 0; i < FrameRates.size(); ++i) {
        // Entry texts go through tr() in the WDGInputFPS context, while the item data stays the
        // untranslated rates.
        QCOMPARE(widget.comboBox()->itemText(i), marked("WDGInputFPS", FrameRateTexts[i]));
        QCOMPARE(widget.comboBox()->itemData(i), QVariant(FrameRates[i]));
    }
}

void TestOptionWidgets::delayBounds()
{
    WDGDelay widget;
    QSpinBox* spin = widget.spinBox();
    QCOMPARE(spin, widget.findChild<QSpinBox*>("spnBuffer"));
    // Range 0..300000 in steps of 500, starting at 0.
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 300000);
    QCOMPARE(spin->singleStep(), 500);
    QCOMPARE(spin->maximumWidth(), 80);
    QCOMPARE(widget.value(), 0);
}

// Out-of-range values are clamped by the spin box: 400000 becomes 300000 and -5 becomes 0.
void TestOptionWidgets::delayValue_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");

    QTest::newRow("inside") << 1234 << 1234;
    QTest::newRow("lowest") << 0 << 0;
    QTest::newRow("highest") << 300000 << 300000;
    QTest::newRow("above") << 400000 << 300000;
    QTest::newRow("below") << -5 << 0;
}

void TestOptionWidgets::delayValue()
{
    QFETCH(int, set);
    QFETCH(int, expected);

    WDGDelay widget;
    widget.setValue(set);
    QCOMPARE(widget.value(), expected);
    QCOMPARE(widget.spinBox()->value(), expected);
}

// Steps of 500 stop at the bounds: 299800 stepped up gives 300000, not 300300, and 0 stepped down
// stays 0.
void TestOptionWidgets::delaySteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");

    QTest::newRow("up from 1000") << 1000 << true << 1500;
    QTest::newRow("down from 1000") << 1000 << false << 500;
    QTest::newRow("down at the bottom") << 0 << false << 0;
    QTest::newRow("up near the top") << 299800 << true << 300000;
}

void TestOptionWidgets::delaySteps()
{
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, expected);

    WDGDelay widget;
    widget.setValue(start);
    if (up)
        widget.spinBox()->stepUp();
    else
        widget.spinBox()->stepDown();
    QCOMPARE(widget.value(), expected);
}

void TestOptionWidgets::delayTitle()
{
    WDGDelay widget;
    // setTitle() writes straight to lblTitle's text.
    widget.setTitle("Buffer (ms):");
    QCOMPARE(widget.findChild<QLabel*>("lblTitle")->text(), QStringLiteral("Buffer (ms):"));
}

void TestOptionWidgets::checkOptions_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("box");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("maximumWidth");

    // WDGIgnoreAudio's box is right-to-left with no width cap, since QWIDGETSIZE_MAX is the
    // default maximum. WDGRecord's box is left-to-right and capped at 100 px.
    QTest::newRow("ignore audio") << "WDGIgnoreAudio" << "checkBox" << Qt::RightToLeft << QWIDGETSIZE_MAX;
    QTest::newRow("record") << "WDGRecord" << "chkRec" << Qt::LeftToRight << 100;
}

void TestOptionWidgets::checkOptions()
{
    QFETCH(QString, className);
    QFETCH(QString, box);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, maximumWidth);

    // Dispatches by name because verifyCheckOption needs the concrete type at compile time; any
    // other name falls through to WDGIgnoreAudio.
    if (className == "WDGRecord")
        verifyCheckOption<WDGRecord>(box, direction, maximumWidth);
    else
        verifyCheckOption<WDGIgnoreAudio>(box, direction, maximumWidth);
}

void TestOptionWidgets::recordOptionButton()
{
    WDGRecord widget;
    QPushButton* button = widget.optionButton();
    QCOMPARE(button, widget.findChild<QPushButton*>("cmdRecOption"));
    QCOMPARE(button->text(), QStringLiteral("..."));
    QCOMPARE(button->maximumSize(), QSize(20, 15));
}

void TestOptionWidgets::recordSpacer()
{
    WDGRecord widget;
    // The spacer is item 1, between the label and chkRec. Its Expanding policy lets it take the
    // row's spare width.
    QSpacerItem* spacer = widget.layout()->itemAt(1)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(40, 20));
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// QTEST_MAIN creates a QApplication because the forms are widgets. The moc include supplies the
// meta-object for a QObject class declared in a .cpp file.
QTEST_MAIN(TestOptionWidgets)
#include "tst_optionwidgets.moc"
