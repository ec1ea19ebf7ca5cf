/*
 * Builds the directory URL, turns its JSON reply into entries, and places those entries behind the
 * non-empty custom entries from settings.
 */
#include "serverlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace ServerList {

QUrl directoryUrl()
{
    // A reserved name that never resolves, so an unset variable never reaches a real host.
    QString base = QStringLiteral("http://relays.pontaray.invalid");
    const QByteArray overridden = qgetenv("PONTARAY_DIRECTORY_URL");
    if (!overridden.isEmpty())
        base = QString::fromLocal8Bit(overridden);
    // Every trailing slash is removed, so a base ending in "/" or "//" still gives a single slash
    // before the path.
    while (base.endsWith('/'))
        base.chop(1);
    return QUrl(base + QStringLiteral("/api/ostraproxy/list"));
}

QStringList parseReply(const QByteArray& body)
{
    QStringList list;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isArray())
        return list;
    for (const QJsonValue& value : document.array())
        list.append(value.toString());
    return list;
}

QStringList choice(const QSettings& settings, const QStringList& fetched)
{
    QStringList entries;
    for (const char* key : kCustomServerKeys) {
        const QString entry = settings.value(QLatin1String(key)).toString();
        if (!entry.isEmpty())
            entries.append(entry);
    }
    // An entry that is both custom and fetched appears twice.
    return entries + fetched;
}

} // namespace ServerList
