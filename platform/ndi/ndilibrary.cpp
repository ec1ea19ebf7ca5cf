/*
 * Builds an ordered list of candidate runtime files from the environment folders, the bare names
 * and the system folders. It opens them one by one with dlopen until one exports every sending
 * function; the receiving functions are looked up too but may be missing. The runtime that loads
 * is moved into a process-wide deque that hands out a lasting pointer, and its library handle is
 * never closed. Files that are there but will not load are reported as failure lines.
 */
#include "ndilibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name)
{
    // An unset variable and one set to the empty string both give "", so both skip that folder.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string inFolder(const std::string& folder, const char* file)
{
    return (fs::path(folder) / file).string();
}

// N of "libndi.so.N", when that is the whole name.
std::optional<int> majorVersion(const std::string& fileName)
{
    static const std::string prefix = "libndi.so.";
    // Allows one to three characters after the prefix: "libndi.so.6" gives 6, "libndi.so." gives
    // none, and "libndi.so.6.0" passes the length check but fails the digit check.
    if (fileName.compare(0, prefix.size(), prefix) != 0 || fileName.size() == prefix.size()
        || fileName.size() > prefix.size() + 3)
        return std::nullopt;
    const std::string digits = fileName.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::atoi(digits.c_str());
}

// The highest versioned runtime in the folders; the earlier folder wins a tie.
std::optional<std::string> highestInFolders(const std::vector<std::string>& folders)
{
    std::optional<std::string> best;
    // Starting just below the lowest supported version means libndi.so.4 and older are never
    // picked.
    int bestVersion = ndilibrary::kLowestMajorVersion - 1;
    for (const std::string& folder : folders) {
        std::error_code error;
        // A missing or unreadable folder sets error and is skipped; an error partway through the
        // listing ends only that folder.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::optional<int> version = majorVersion(it->path().filename().string());
            // Strictly greater: with libndi.so.5 in /usr/local/lib and libndi.so.6 in /usr/lib,
            // the 6 wins, but a second libndi.so.6 in a later folder does not replace the first.
            if (version && *version > bestVersion) {
                bestVersion = *version;
                best = it->path().string();
            }
        }
    }
    return best;
}

bool exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

template <typename Function>
bool resolve(void* library, const char* name, Function& slot)
{
    // A missing symbol stores null into the slot.
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

// The sending functions, without which the runtime is no use to us.
bool resolveSending(void* library, NdiFunctions& f)
{
    // The && chain stops at the first missing symbol and leaves later slots unset; the caller then
    // drops the whole table.
    return resolve(library, "NDIlib_initialize", f.initialize) && resolve(library, "NDIlib_version", f.version)
        && resolve(library, "NDIlib_send_create", f.send_create)
        && resolve(library, "NDIlib_send_destroy", f.send_destroy)
        && resolve(library, "NDIlib_send_send_video_v2", f.send_send_video_v2)
        && resolve(library, "NDIlib_send_send_video_async_v2", f.send_send_video_async_v2)
        && resolve(library, "NDIlib_send_send_audio_v2", f.send_send_audio_v2)
        && resolve(library, "NDIlib_send_get_no_connections", f.send_get_no_connections)
        && resolve(library, "NDIlib_send_get_tally", f.send_get_tally);
}

// Finding and receiving: a runtime without them still sends; NdiFunctions::canReceive() tells.
void resolveReceiving(void* library, NdiFunctions& f)
{
    // Results are ignored: each missing function stays null for canReceive() to find.
    resolve(library, "NDIlib_find_create_v2", f.find_create_v2);
    resolve(library, "NDIlib_find_destroy", f.find_destroy);
    resolve(library, "NDIlib_find_wait_for_sources", f.find_wait_for_sources);
    resolve(library, "NDIlib_find_get_current_sources", f.find_get_current_sources);
    resolve(library, "NDIlib_recv_create_v3", f.recv_create_v3);
    resolve(library, "NDIlib_recv_destroy", f.recv_destroy);
    resolve(library, "NDIlib_recv_capture_v2", f.recv_capture_v2);
    resolve(library, "NDIlib_recv_free_video_v2", f.recv_free_video_v2);
    resolve(library, "NDIlib_recv_free_audio_v2", f.recv_free_audio_v2);
    resolve(library, "NDIlib_recv_free_metadata", f.recv_free_metadata);
}

const NdiRuntime* keep(NdiRuntime runtime)
{
    static std::mutex lock;
    static std::deque<NdiRuntime> loaded; // a deque keeps its elements where they are
    std::lock_guard<std::mutex> guard(lock);
    loaded.push_back(std::move(runtime));
    // Elements are never removed, so the returned pointer stays valid for the rest of the run.
    return &loaded.back();
}

} // namespace

NdiSearch NdiSearch::fromEnvironment()
{
    NdiSearch search;
    search.dirV6 = environment("NDI_RUNTIME_DIR_V6");
    search.dirV5 = environment("NDI_RUNTIME_DIR_V5");
    return search;
}

namespace ndilibrary {

std::vector<std::string> candidates(const NdiSearch& search)
{
    std::vector<std::string> files;
    // Only the file for the matching major version is looked for in each environment folder, and
    // only if it exists, so a stale variable adds no failure line.
    if (!search.dirV6.empty() && exists(inFolder(search.dirV6, "libndi.so.6")))
        files.push_back(inFolder(search.dirV6, "libndi.so.6"));
    if (!search.dirV5.empty() && exists(inFolder(search.dirV5, "libndi.so.5")))
        files.push_back(inFolder(search.dirV5, "libndi.so.5"));
    files.insert(files.end(), search.bareNames.begin(), search.bareNames.end());
    if (const std::optional<std::string> highest = highestInFolders(search.systemFolders))
        files.push_back(*highest);
    return files;
}

NdiLoadResult load(const NdiSearch& search)
{
    NdiLoadResult result;
    for (const std::string& file : candidates(search)) {
        // RTLD_NOW resolves every undefined symbol at once, so a runtime with missing dependencies
        // fails here rather than on a later call; RTLD_LOCAL keeps its symbols out of the global
        // namespace.
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // A bare name that is not on the library path is no failure worth telling.
            if (file.find('/') != std::string::npos)
                result.failures.push_back(file + ": " + dlerror());
            continue;
        }
        NdiRuntime runtime;
        runtime.kind = NdiRuntime::Kind::Library;
        if (!resolveSending(library, runtime.functions)) {
            result.failures.push_back(file + ": not an NDI runtime with the sending functions");
            dlclose(library);
            continue;
        }
        resolveReceiving(library, runtime.functions);
        // dladdr on a resolved function gives the file it was loaded from, for example a full path
        // for the bare name "libndi.so.6".
        Dl_info info{};
        // The bare names resolve to a real file; tell the user which.
        runtime.path = dladdr(reinterpret_cast<void*>(runtime.functions.version), &info) && info.dli_fname
            ? info.dli_fname
            : file;
        result.runtime = keep(std::move(runtime));
        return result;
    }
    return result;
}

} // namespace ndilibrary
