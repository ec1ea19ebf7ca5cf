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
    // Whether the program is to end at once: for help, the version or arguments it does not take.
    bool answersAtOnce() const { return help || version || !error.isEmpty(); }
    // Prints that answer and gives the exit status. Needs a QCoreApplication.
    int answer() const;
};
