#pragma once
// What must hold for the publish name reader on any client bytes.

#include <QByteArray>
#include <QString>

// Empty when the reader holds up; else what went wrong.
QString publishNameReaderFault(const QByteArray& clientBytes);
