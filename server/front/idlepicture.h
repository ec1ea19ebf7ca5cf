#pragma once
// The picture a line's NDI source shows while no publisher is on it: the colour bars with
// the line's caption across their middle.

#include <QImage>
#include <QString>

// Bare colour bars for an empty caption. Drawing text needs a QGuiApplication.
QImage idlePicture(const QString& caption);
