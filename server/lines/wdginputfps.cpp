/*
 * Stores each combo entry's rate from InputFrameRates as its item data, so frameRate reads the
 * rate from the entry rather than from its position.
 */
#include "wdginputfps.h"
#include "inputframerates.h"
#include "ui_wdginputfps.h"

WDGInputFPS::WDGInputFPS(QWidget* parent)
    : OptionForm(parent)
{
    // The data survives retranslation, which only renames the entries.
    Q_ASSERT(comboBox()->count() == InputFrameRates::kCount);
    for (int i = 0; i < comboBox()->count(); ++i)
        comboBox()->setItemData(i, InputFrameRates::rateAt(i));
}

int WDGInputFPS::frameRate() const
{
    // With no entry chosen, currentData is an invalid QVariant and toInt gives 0.
    return comboBox()->currentData().toInt();
}

int WDGInputFPS::currentIndex() const
{
    return comboBox()->currentIndex();
}

void WDGInputFPS::setCurrentIndex(int index)
{
    comboBox()->setCurrentIndex(index >= 0 && index < comboBox()->count() ? index : -1);
}

QComboBox* WDGInputFPS::comboBox() const
{
    return ui().comboBox;
}
