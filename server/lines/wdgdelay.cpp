/*
 * Wraps the delay form's spin box and title label; value and setValue pass milliseconds straight
 * to the spin box.
 */
#include "wdgdelay.h"
#include "ui_wdgdelay.h"

WDGDelay::WDGDelay(QWidget* parent)
    : OptionForm(parent)
{
}

int WDGDelay::value() const
{
    return spinBox()->value();
}

void WDGDelay::setValue(int milliseconds)
{
    spinBox()->setValue(milliseconds);
}

void WDGDelay::setTitle(const QString& title)
{
    ui().lblTitle->setText(title);
}

QSpinBox* WDGDelay::spinBox() const
{
    return ui().spnBuffer;
}
