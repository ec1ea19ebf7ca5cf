#pragma once
// How long a line waits, in milliseconds, before it starts sending.

#include "optionform.h"

class QSpinBox;
namespace Ui { class WDGDelay; }

class WDGDelay : public OptionForm<Ui::WDGDelay>
{
    Q_OBJECT

public:
    explicit WDGDelay(QWidget* parent = nullptr);

    // Clamped to 0..300000.
    int value() const;
    void setValue(int milliseconds);
    // retranslate() puts the form's own caption back.
    void setTitle(const QString& title);
    QSpinBox* spinBox() const;
};
