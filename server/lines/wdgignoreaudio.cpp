/*
 * A check-box option form whose box is the form's checkBox member.
 */
#include "wdgignoreaudio.h"
#include "ui_wdgignoreaudio.h"

WDGIgnoreAudio::WDGIgnoreAudio(QWidget* parent)
    : CheckOptionForm(parent, &Ui::WDGIgnoreAudio::checkBox)
{
}
