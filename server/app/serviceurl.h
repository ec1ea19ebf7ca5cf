#pragma once
// Where the maker's web services (name registration, update notice) are reached.

#include <QString>
#include <QUrl>

// The base address is VANTOREL_SERVICE_URL when set (for example http://127.0.0.1:8000);
// otherwise a reserved name that never resolves, so that without the services the program
// simply takes its failure paths.
QUrl serviceUrl(const QString& path);
