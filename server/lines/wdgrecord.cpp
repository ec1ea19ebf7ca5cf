/*
 * A check-box option form on chkRec that also exposes the form's options button.
 */
#include "wdgrecord.h"
#include "ui_wdgrecord.h"

WDGRecord::WDGRecord(QWidget* parent)
    : CheckOptionForm(parent, &Ui::WDGRecord::chkRec)
{
}

QPushButton* WDGRecord::optionButton() const
{
    return ui().cmdRecOption;
}
