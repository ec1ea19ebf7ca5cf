/*
 * Makes a temporary folder holding one empty file, "plain", and supplies test rows for a path
 * under a folder that does not exist and one under that file.
 */
#include "scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

ScratchFolder::ScratchFolder()
{
    QFile(m_dir.filePath("plain")).open(QIODevice::WriteOnly);
}

QStringList ScratchFolder::entries() const
{
    return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

void ScratchFolder::addUnwritableRows()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("folder missing") << "missing";
    QTest::newRow("folder is a file") << "plain";
}
