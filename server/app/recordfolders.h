#pragma once
// Where a line's recordings go: its own folder, else the program's, else the default one.

#include <QSettings>
#include <QString>

// The per-user movies folder + "/Vantorel", created when missing.
QString defaultRecordFolder();
// Line numbers are 1-based.
QString recordFolder(const QSettings& store, int line);
