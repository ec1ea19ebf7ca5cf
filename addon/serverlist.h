#pragma once
// The relay servers offered to the user: the custom entries first, then the directory's list.

#include <QByteArray>
#include <QStringList>
#include <QUrl>

class QSettings;

namespace ServerList {

// Where the directory is asked; PONTARAY_DIRECTORY_URL (scheme, host, port) overrides the default.
QUrl directoryUrl();

// The directory's reply: a JSON array of strings; anything else gives an empty list.
QStringList parseReply(const QByteArray& body);

// The settings keys of the three custom servers, in the order the choice lists them.
constexpr const char* kCustomServerKeys[] = {"SERVER_1", "SERVER_2", "SERVER_3"};

// SERVER_1 to SERVER_3 where not empty, then the fetched entries in order.
QStringList choice(const QSettings& settings, const QStringList& fetched);

} // namespace ServerList
