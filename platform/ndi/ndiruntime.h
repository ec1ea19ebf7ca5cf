#pragma once
// The NDI runtime as this process uses it: a table of the runtime's functions, filled either
// from the real library, loaded at run time, or from our stand-in. The program chooses once at
// start; until then, and in tests that never choose, calls go to the stand-in.

#include "nditypes.h"

#include <string>

struct NdiFunctions
{
    // Sending: every runtime has these.
    bool (*initialize)();
    const char* (*version)();
    NDIlib_send_instance_t (*send_create)(const NDIlib_send_create_t* create);
    void (*send_destroy)(NDIlib_send_instance_t sender);
    // Returns when the frame has been taken; with video clocking, no sooner than one frame
    // period after the previous clocked send.
    void (*send_send_video_v2)(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame);
    // Returns at once; the frame's buffer stays in use until the next video send on this
    // sender, or a call with no frame, which flushes.
    void (*send_send_video_async_v2)(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame);
    void (*send_send_audio_v2)(NDIlib_send_instance_t sender, const NDIlib_audio_frame_v2_t* frame);
    int (*send_get_no_connections)(NDIlib_send_instance_t sender, uint32_t timeoutMs);
    bool (*send_get_tally)(NDIlib_send_instance_t sender, NDIlib_tally_t* tally, uint32_t timeoutMs);

    // Finding and receiving: only the real runtime has these; null otherwise.
    NDIlib_find_instance_t (*find_create_v2)(const NDIlib_find_create_t* create);
    void (*find_destroy)(NDIlib_find_instance_t finder);
    bool (*find_wait_for_sources)(NDIlib_find_instance_t finder, uint32_t timeoutMs);
    const NDIlib_source_t* (*find_get_current_sources)(NDIlib_find_instance_t finder, uint32_t* count);
    NDIlib_recv_instance_t (*recv_create_v3)(const NDIlib_recv_create_v3_t* create);
    void (*recv_destroy)(NDIlib_recv_instance_t receiver);
    NDIlib_frame_type_e (*recv_capture_v2)(NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* video,
                                           NDIlib_audio_frame_v2_t* audio, NDIlib_metadata_frame_t* metadata,
                                           uint32_t timeoutMs);
    void (*recv_free_video_v2)(NDIlib_recv_instance_t receiver, const NDIlib_video_frame_v2_t* video);
    void (*recv_free_audio_v2)(NDIlib_recv_instance_t receiver, const NDIlib_audio_frame_v2_t* audio);
    void (*recv_free_metadata)(NDIlib_recv_instance_t receiver, const NDIlib_metadata_frame_t* metadata);

    bool canReceive() const;
};

struct NdiRuntime
{
    enum class Kind { StandIn, Library };

    Kind kind = Kind::StandIn;
    std::string path; // the library file; empty for the stand-in
    NdiFunctions functions{};
};

namespace ndi {

// The runtime in use.
const NdiRuntime& runtime();
const NdiFunctions& api();
// Once at start, before any sender exists; `chosen` lives for the rest of the run.
void use(const NdiRuntime& chosen);
// "6.3.2.0" out of the runtime's version text, whose last word it is; the whole text when it
// has no such word.
std::string versionNumber(const std::string& versionText);

} // namespace ndi
