#pragma once
// Finds the installed NDI runtime and loads it at run time: the library is never linked, so
// Vantorel starts on machines without it and picks up whichever version the user installed.

#include "ndiruntime.h"

#include <string>
#include <vector>

// Where to look for the runtime.
struct NdiSearch
{
    std::string dirV6;  // NDI_RUNTIME_DIR_V6, where the runtime installer points
    std::string dirV5;  // NDI_RUNTIME_DIR_V5
    std::vector<std::string> bareNames{"libndi.so.6", "libndi.so.5"}; // through the library path
    std::vector<std::string> systemFolders{"/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"};

    static NdiSearch fromEnvironment();
};

struct NdiLoadResult
{
    const NdiRuntime* runtime = nullptr; // null when no candidate loaded
    std::vector<std::string> failures;   // one line per candidate that was there but would not load
};

namespace ndilibrary {

// The oldest runtime this program still drives.
constexpr int kLowestMajorVersion = 5;

// The files to try, in order: the two runtime folders, the bare names (found through the
// library path), then the highest libndi.so.N of the system folders. Only the bare names
// are listed without checking that they exist.
std::vector<std::string> candidates(const NdiSearch& search);
// Opens the first candidate that loads and has every sending function. A loaded runtime
// stays loaded for the rest of the run: its threads may outlive any owner we could give it.
NdiLoadResult load(const NdiSearch& search);

} // namespace ndilibrary
