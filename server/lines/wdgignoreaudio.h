#pragma once
// Lets a line drop the stream's audio and send video alone.

#include "optionform.h"

namespace Ui { class WDGIgnoreAudio; }

class WDGIgnoreAudio : public CheckOptionForm<Ui::WDGIgnoreAudio>
{
    Q_OBJECT

public:
    explicit WDGIgnoreAudio(QWidget* parent = nullptr);
};
