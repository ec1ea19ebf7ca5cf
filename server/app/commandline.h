#pragma once
// What the program was asked to do on its command line.

#include <QString>
#include <QStringList>

struct CommandLine
{
    bool headless = false;
    QString configFile;  // empty: the user's own store
    bool help = false;
    bool version = false;
    QString error;  // the arguments made no sense

    // `arguments` as main() has them, the program first.
    static CommandLine parse(const QStringList& arguments);
    static QString helpText();
    static QString versionText();
};
