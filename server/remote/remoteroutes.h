#pragma once
// The remote-control API's paths and the line numbers in them. The paths are regular
// expressions matched against the whole request path.

#include <cstddef>
#include <optional>
#include <string>

namespace RemoteRoutes {

constexpr const char* Hello = "/api/v1/hello";
constexpr const char* Read = "/api/v1/read";
// Longer paths are refused before any route sees them: std::regex recurses once per character,
// and the HTTP library lets paths of several thousand characters through.
constexpr std::size_t MaxPathLength = 1024;

// The first capture is the line number.
constexpr const char* LineDisconnect = R"(/api/v1/line/(\d+)/disconnect)";
constexpr const char* LineResetBuffer = R"(/api/v1/line/(\d+)/resetbuffer)";

// The list index of the line that a number counted from 1 names among count lines, if any.
std::optional<int> lineIndex(const std::string& number, int count);

} // namespace RemoteRoutes
