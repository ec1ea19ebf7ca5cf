#pragma once
// Copy buttons beside a text: the text goes to the clipboard and the button shows for a
// moment that it did.

#include <QString>

class QPushButton;

void copyWithFeedback(QPushButton* button, const QString& text);
