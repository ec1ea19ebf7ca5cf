/*
 * Shows the second copy icon, puts the text on the clipboard and restores the first icon after
 * kFeedbackMs; with the button as the timer's context, the restore is dropped if the button is
 * destroyed first.
 */
#include "copybutton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kFeedbackMs = 200;
}

void copyWithFeedback(QPushButton* button, const QString& text)
{
    button->setIcon(QIcon(":COPY2"));
    QGuiApplication::clipboard()->setText(text);
    QTimer::singleShot(kFeedbackMs, button, [button] { button->setIcon(QIcon(":COPY")); });
}
