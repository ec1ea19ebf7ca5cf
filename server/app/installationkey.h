#pragma once
// The installation key the name-registration service knows this machine by: 32 lowercase
// hexadecimal digits, made once per installation and kept in the settings store.

#include <QSettings>
#include <QString>

// Makes, stores and flushes the key when the store has none.
QString installationKey(QSettings& store);
