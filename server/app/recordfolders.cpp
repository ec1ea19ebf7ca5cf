/*
 * Resolves where a line records: its own folder, else the common folder, else a default under the
 * user's movies location.
 */
#include "recordfolders.h"

#include "settingskeys.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

QString defaultRecordFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/Vantorel";
    QDir().mkpath(folder);
    return folder;
}

QString recordFolder(const QSettings& store, int line)
{
    qDebug() << "getRecordFolder:" << line;
    const QString own = store.value(QString(SettingsKeys::kLineRecFolder).arg(line)).toString();
    if (!own.isEmpty())
        return own;
    const QString common = store.value(SettingsKeys::kRecFolder).toString();
    // Only the default folder is created on disk, on each call that falls through to it.
    return common.isEmpty() ? defaultRecordFolder() : common;
}
