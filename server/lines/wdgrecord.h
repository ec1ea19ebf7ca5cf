#pragma once
// Turns recording of a line on or off; the button beside it opens the recording options.

#include "optionform.h"

class QPushButton;
namespace Ui { class WDGRecord; }

class WDGRecord : public CheckOptionForm<Ui::WDGRecord>
{
    Q_OBJECT

public:
    explicit WDGRecord(QWidget* parent = nullptr);

    QPushButton* optionButton() const;
};
