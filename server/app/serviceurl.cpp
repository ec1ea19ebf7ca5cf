/*
 * Joins a request path to the service base, taken from VANTOREL_SERVICE_URL or the built-in
 * default.
 */
#include "serviceurl.h"

namespace {
const char kDefaultBase[] = "http://services.vantorel.invalid";
}

QUrl serviceUrl(const QString& path)
{
    QString base = qEnvironmentVariable("VANTOREL_SERVICE_URL", kDefaultBase);
    while (base.endsWith('/'))
        base.chop(1);
    return QUrl(base + path);
}
