/*
 * Splits an entry at ':' into a trimmed host and trimmed port text; with no port, the port text
 * stays empty.
 */
#include "relayentry.h"

#include <QStringList>

RelayEntry RelayEntry::fromText(const QString& text)
{
    const QStringList parts = text.split(':');
    RelayEntry entry;
    entry.host = parts.value(0).trimmed();
    entry.requestedPort = parts.value(1).trimmed();
    return entry;
}
