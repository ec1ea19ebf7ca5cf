/*
 * Strips the scheme and path from the segment's RTMP URL, then splits the host from the port at
 * the colon.
 */
#include "localaddress.h"

#include <QStringList>

LocalAddress LocalAddress::fromUrl(const QString& url)
{
    QString rest = url;
    rest.remove(QStringLiteral("rtmp://")).remove(QStringLiteral("/live"));
    const QStringList parts = rest.split(':');
    LocalAddress address;
    address.host = parts.value(0);
    bool ok = false;
    const int port = parts.value(1).toInt(&ok, 10);
    // A missing or non-numeric port becomes 0, which isValid rejects.
    address.port = ok ? port : 0;
    return address;
}
