/*
 * Parses the program's command line with QCommandLineParser and prints help, the version or an
 * error. describe runs in both parse and answer, so the help text lists exactly the options the
 * parse accepted. parse stops at the first problem and leaves every flag false.
 */
#include "commandline.h"

#include "version.h"

#include <QCommandLineParser>
#include <cstdio>

namespace {
const QCommandLineOption kHeadless("headless",
                                   "Run without a window or a display: listen at once, serve remote control "
                                   "when it is set to start on run, log to standard error, stop on SIGTERM or "
                                   "SIGINT.");
const QCommandLineOption kConfig("config", "Use the settings file <file> instead of the user's own.", "file");
const QCommandLineOption kHelp(QStringList{"h", "help"}, "Show this help and exit.");
const QCommandLineOption kVersion(QStringList{"v", "version"}, "Show the version and exit.");

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription("Vantorel: RTMP publishers in, NDI sources out.");
    parser.addOption(kHeadless);
    parser.addOption(kConfig);
    parser.addOption(kHelp);
    parser.addOption(kVersion);
}
}

CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    CommandLine command;
    // Unknown options, and --config without a file, land here: error is set and everything else
    // stays at its default.
    if (!parser.parse(arguments)) {
        command.error = parser.errorText();
        return command;
    }
    if (!parser.positionalArguments().isEmpty()) {
        command.error = "Unexpected argument '" + parser.positionalArguments().first() + "'.";
        return command;
    }
    command.headless = parser.isSet(kHeadless);
    command.configFile = parser.value(kConfig);
    command.help = parser.isSet(kHelp);
    command.version = parser.isSet(kVersion);
    return command;
}

int CommandLine::answer() const
{
    QCommandLineParser parser;
    describe(parser);
    // The parser names the running executable after "Usage: ". Replacing it makes the text the
    // same whatever name the program was started under.
    const QString helpText = parser.helpText().replace(QRegExp("^Usage: \\S*"), "Usage: Vantorel");
    if (!error.isEmpty()) {
        std::fprintf(stderr, "Vantorel: %s\n\n%s", qPrintable(error), qPrintable(helpText));
        // Status 2 for bad arguments, with the help text after the message on standard error.
        return 2;
    }
    // Help wins over the version when both are asked for.
    std::fputs(qPrintable(help ? helpText : QString("Vantorel %1\n").arg(kVersionText)), stdout);
    return 0;
}
