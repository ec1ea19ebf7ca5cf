#pragma once
// A temporary folder for recordings that holds one plain file, "plain". Below "missing" or
// below "plain" no file can be made, whoever runs the test (root included).

#include <QStringList>
#include <QTemporaryDir>

class ScratchFolder
{
public:
    ScratchFolder();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Everything in the folder, by name.
    QStringList entries() const;
    // Rows for a test with the column "folder": the folders where no recording can be made.
    static void addUnwritableRows();

private:
    QTemporaryDir m_dir;
};
