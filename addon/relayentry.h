#pragma once
// A relay server entry as the user picks it: a host, optionally ":" and the public port wished for.

#include <QString>

struct RelayEntry
{
    QString host;
    QString requestedPort;

    static RelayEntry fromText(const QString& text);
};
