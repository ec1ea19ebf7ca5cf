#pragma once
// Chooses the frame rate a line assumes for its input, or "auto" to take it from the stream.

#include "optionform.h"

class QComboBox;
namespace Ui { class WDGInputFPS; }

class WDGInputFPS : public OptionForm<Ui::WDGInputFPS>
{
    Q_OBJECT

public:
    explicit WDGInputFPS(QWidget* parent = nullptr);

    // Frames per second, 0 for "auto" or when nothing is chosen.
    int frameRate() const;
    int currentIndex() const;
    // An index outside the list leaves nothing chosen.
    void setCurrentIndex(int index);
    QComboBox* comboBox() const;
};
