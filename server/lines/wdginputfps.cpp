#include "wdginputfps.h"
#include "ui_wdginputfps.h"

#include <iterator>

namespace {

// In the order of the form's entries; the data survives retranslation, which only renames them.
constexpr int FrameRates[] = {0, 25, 30, 50, 60};

} // namespace

WDGInputFPS::WDGInputFPS(QWidget* parent)
    : OptionForm(parent)
{
    Q_ASSERT(comboBox()->count() == int(std::size(FrameRates)));
    for (int i = 0; i < comboBox()->count(); ++i)
        comboBox()->setItemData(i, FrameRates[i]);
}

int WDGInputFPS::frameRate() const
{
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
