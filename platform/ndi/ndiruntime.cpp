#include "ndiruntime.h"

#include "ndistandin.h"

#include <atomic>

namespace {
std::atomic<const NdiRuntime*> chosenRuntime{nullptr};
}

bool NdiFunctions::canReceive() const
{
    return find_create_v2 && find_destroy && find_wait_for_sources && find_get_current_sources && recv_create_v3
        && recv_destroy && recv_capture_v2 && recv_free_video_v2 && recv_free_audio_v2 && recv_free_metadata;
}

namespace ndi {

const NdiRuntime& runtime()
{
    const NdiRuntime* chosen = chosenRuntime.load();
    return chosen ? *chosen : ndistandin::runtime();
}

const NdiFunctions& api()
{
    return runtime().functions;
}

void use(const NdiRuntime& chosen)
{
    chosenRuntime.store(&chosen);
}

std::string versionNumber(const std::string& versionText)
{
    const size_t start = versionText.find_last_of(' ') + 1; // npos + 1 is 0
    const std::string last = versionText.substr(start);
    const bool dotted = !last.empty() && last.find('.') != std::string::npos
        && last.find_first_not_of("0123456789.") == std::string::npos;
    return dotted ? last : versionText;
}

} // namespace ndi
