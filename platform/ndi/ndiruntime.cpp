// The runtime's C functions over our stand-in senders.

#include "ndiruntime.h"

#include "ndisender.h"
#include "ndisenderregistry.h"

#include <cstdlib>

using ndistandin::Sender;

namespace {

Sender* senderOf(NDIlib_send_instance_t handle)
{
    return static_cast<Sender*>(handle);
}

} // namespace

bool NDIlib_initialize(void)
{
    return true;
}

// Senders are destroyed one by one by their owners; nothing is shared to release here.
void NDIlib_destroy(void)
{
}

const char* NDIlib_version(void)
{
    return "Vantorel NDI stand-in 1.0";
}

NDIlib_send_instance_t NDIlib_send_create(const NDIlib_send_create_t* create)
{
    if (!create || !create->p_ndi_name || !*create->p_ndi_name)
        return nullptr;
    const char* folder = std::getenv("NDI_STANDIN_DIR");
    auto* sender = new Sender(create->p_ndi_name, create->clock_video, folder ? folder : "");
    ndistandin::SenderRegistry::instance().add(sender);
    return sender;
}

void NDIlib_send_destroy(NDIlib_send_instance_t handle)
{
    if (!handle)
        return;
    ndistandin::SenderRegistry::instance().remove(senderOf(handle));
    delete senderOf(handle);
}

void NDIlib_send_send_video_v2(NDIlib_send_instance_t handle, const NDIlib_video_frame_v2_t* frame)
{
    if (handle && frame)
        senderOf(handle)->sendVideo(*frame);
}

void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t handle, const NDIlib_video_frame_v2_t* frame)
{
    if (!handle)
        return;
    if (frame)
        senderOf(handle)->sendVideoAsync(*frame);
    else
        senderOf(handle)->flush();
}

void NDIlib_send_send_audio_v2(NDIlib_send_instance_t handle, const NDIlib_audio_frame_v2_t* frame)
{
    if (handle && frame)
        senderOf(handle)->sendAudio(*frame);
}
