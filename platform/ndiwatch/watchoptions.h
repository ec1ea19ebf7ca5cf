#pragma once
// ndiwatch's command line.

#include <optional>
#include <string>
#include <vector>

struct WatchOptions
{
    bool list = false;
    bool help = false;
    bool bgrx = false;          // pictures decoded to BGRX instead of the runtime's fastest
    std::string extraIps;
    double seconds = 5;         // how long to receive
    unsigned waitMs = 5000;     // how long to look for the source
    std::string source;

    // None when the words make no sense; `error` then says why.
    static std::optional<WatchOptions> parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
};
