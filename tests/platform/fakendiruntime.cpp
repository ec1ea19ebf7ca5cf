// A library that looks like the NDI runtime from outside, for the loader's tests:
// FAKE_NDI_UNSUPPORTED has every sending function but refuses this processor;
// FAKE_NDI_PARTIAL lacks all but the first two functions.
#include "nditypes.h"

#define FAKE_NDI_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_NDI_EXPORT bool NDIlib_initialize()
{
    return false;
}

FAKE_NDI_EXPORT const char* NDIlib_version()
{
    return "Fake NDI runtime 9.9.9.9";
}

#ifdef FAKE_NDI_UNSUPPORTED
FAKE_NDI_EXPORT NDIlib_send_instance_t NDIlib_send_create(const NDIlib_send_create_t*)
{
    return nullptr;
}
FAKE_NDI_EXPORT void NDIlib_send_destroy(NDIlib_send_instance_t) {}
FAKE_NDI_EXPORT void NDIlib_send_send_video_v2(NDIlib_send_instance_t, const NDIlib_video_frame_v2_t*) {}
FAKE_NDI_EXPORT void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t, const NDIlib_video_frame_v2_t*) {}
FAKE_NDI_EXPORT void NDIlib_send_send_audio_v2(NDIlib_send_instance_t, const NDIlib_audio_frame_v2_t*) {}
FAKE_NDI_EXPORT int NDIlib_send_get_no_connections(NDIlib_send_instance_t, uint32_t)
{
    return 0;
}
FAKE_NDI_EXPORT bool NDIlib_send_get_tally(NDIlib_send_instance_t, NDIlib_tally_t*, uint32_t)
{
    return false;
}
#endif
