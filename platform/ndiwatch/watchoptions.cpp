/*
 * Turns ndiwatch's words into WatchOptions and holds its usage text. parse walks the words once.
 * Flags set booleans, options with a value take the next word, and the first word not starting
 * with "--" becomes the source. Any other word stops parsing with an error. After the walk,
 * exactly one of --list and a source must be given, unless help was asked for.
 */
#include "watchoptions.h"

#include <cstdlib>

namespace {

// True only when the whole text is one number strictly between 0 and 1e7: "5" and "2.5" pass,
// while "5s", "", "0" and "-1" fail. `value` keeps whatever strtod read, even when the answer is
// false.
bool positiveNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && value > 0 && value < 1e7;
}

} // namespace

const char* WatchOptions::usage()
{
    return "usage: ndiwatch [--extra-ips IP[,IP...]] [--wait MS] --list\n"
           "       ndiwatch [--extra-ips IP[,IP...]] [--wait MS] [--seconds N] [--bgrx] SOURCE\n"
           "Lists the NDI sources on the network, or receives SOURCE (its full name or the part in\n"
           "parentheses) for N seconds (default 5) and prints its picture size, FourCC, frame rate,\n"
           "pictures per second, audio format and level, and the A/V offset by NDI timecodes; for a\n"
           "source that flashes a bright picture and starts a beep together, how far apart they arrive.\n"
           "--extra-ips asks those addresses directly, for networks without discovery.\n";
}

std::optional<WatchOptions> WatchOptions::parse(const std::vector<std::string>& args, std::string& error)
{
    WatchOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Checked before any option reads args[i + 1], so a trailing "--seconds" falls through to
        // the error branch.
        const bool hasValue = i + 1 < args.size();
        double number = 0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--bgrx") {
            options.bgrx = true;
        } else if (arg == "--extra-ips" && hasValue) {
            options.extraIps = args[++i];
        } else if (arg == "--seconds" && hasValue && positiveNumber(args[i + 1], number)) {
            options.seconds = number;
            ++i;
        } else if (arg == "--wait" && hasValue && positiveNumber(args[i + 1], number)) {
            // The fraction is dropped: "2.9" waits 2 ms.
            options.waitMs = unsigned(number);
            ++i;
        } else if (arg.compare(0, 2, "--") != 0 && options.source.empty()) {
            options.source = arg;
        } else {
            error = "ndiwatch: unexpected or incomplete argument \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // Both sides are equal when both or neither were given, that is --list with a source, or no
    // --list and no source.
    if (!options.help && options.list == !options.source.empty()) {
        error = options.list ? "ndiwatch: --list takes no source" : "ndiwatch: name a source, or --list";
        return std::nullopt;
    }
    return options;
}
