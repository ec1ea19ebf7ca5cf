// The runtime's functions over our stand-in senders. They keep to this file: exported under
// the runtime's own names, they would capture the real library's calls to itself.

#include "ndisender.h"
#include "ndisenderregistry.h"
#include "ndistandin.h"

#include <cstdlib>

using ndistandin::Sender;

namespace {

// The handle that sendCreate returns is the Sender pointer itself, so turning it back is only a
// cast; any handle that did not come from sendCreate would be misread.
Sender* senderOf(NDIlib_send_instance_t handle)
{
    return static_cast<Sender*>(handle);
}

bool initialize()
{
    return true;
}

const char* version()
{
    return "Vantorel NDI stand-in 1.0";
}

NDIlib_send_instance_t sendCreate(const NDIlib_send_create_t* create)
{
    // Returns null for a missing request or a missing or empty sender name. The folder is read
    // from NDI_STANDIN_DIR on each creation, and an unset variable gives the Sender an empty
    // folder.
    if (!create || !create->p_ndi_name || !*create->p_ndi_name)
        return nullptr;
    const char* folder = std::getenv("NDI_STANDIN_DIR");
    auto* sender = new Sender(create->p_ndi_name, create->clock_video, folder ? folder : "");
    // The sender joins the registry before its handle is returned, so every live handle can be
    // found there until sendDestroy.
    ndistandin::SenderRegistry::instance().add(sender);
    return sender;
}

void sendDestroy(NDIlib_send_instance_t handle)
{
    if (!handle)
        return;
    // The sender leaves the registry before it is deleted, so nothing reached through the registry
    // meets a freed sender.
    ndistandin::SenderRegistry::instance().remove(senderOf(handle));
    delete senderOf(handle);
}

void sendVideo(NDIlib_send_instance_t handle, const NDIlib_video_frame_v2_t* frame)
{
    if (handle && frame)
        senderOf(handle)->sendVideo(*frame);
}

void sendVideoAsync(NDIlib_send_instance_t handle, const NDIlib_video_frame_v2_t* frame)
{
    if (!handle)
        return;
    // A null frame is not ignored here: it flushes the sender.
    if (frame)
        senderOf(handle)->sendVideoAsync(*frame);
    else
        senderOf(handle)->flush();
}

void sendAudio(NDIlib_send_instance_t handle, const NDIlib_audio_frame_v2_t* frame)
{
    if (handle && frame)
        senderOf(handle)->sendAudio(*frame);
}

// Nothing on the network ever connects to a stand-in source.
int connections(NDIlib_send_instance_t, uint32_t)
{
    return 0;
}

bool tally(NDIlib_send_instance_t, NDIlib_tally_t* tally, uint32_t)
{
    // Clears the caller's tally when one is given, and reports false either way.
    if (tally)
        *tally = NDIlib_tally_t{false, false};
    return false;
}

NdiRuntime makeStandIn()
{
    NdiRuntime runtime;
    runtime.kind = NdiRuntime::Kind::StandIn;
    // Only these send-side entries are filled; the rest of the table keeps its defaults.
    NdiFunctions& f = runtime.functions;
    f.initialize = initialize;
    f.version = version;
    f.send_create = sendCreate;
    f.send_destroy = sendDestroy;
    f.send_send_video_v2 = sendVideo;
    f.send_send_video_async_v2 = sendVideoAsync;
    f.send_send_audio_v2 = sendAudio;
    f.send_get_no_connections = connections;
    f.send_get_tally = tally;
    return runtime;
}

} // namespace

namespace ndistandin {

const NdiRuntime& runtime()
{
    // Built on the first call only, even when first calls run at once, and every caller shares the
    // same table by reference.
    static const NdiRuntime standIn = makeStandIn();
    return standIn;
}

} // namespace ndistandin
