#pragma once
// A receiver of one NDI source: hands each picture and each block of sound to the caller,
// then gives the frame back to the runtime.

#include "ndifinder.h"

#include <functional>

class NdiReceiver
{
public:
    struct Handlers
    {
        std::function<void(const NDIlib_video_frame_v2_t&)> video;
        std::function<void(const NDIlib_audio_frame_v2_t&)> audio;
    };

    // `format`: BGRX for pictures to look at, UYVY_BGRA for what the runtime decodes fastest.
    NdiReceiver(const NdiFunctions& ndi, const NdiSourceName& source, NDIlib_recv_color_format_e format);
    ~NdiReceiver();
    NdiReceiver(const NdiReceiver&) = delete;
    NdiReceiver& operator=(const NdiReceiver&) = delete;

    bool isValid() const { return m_receiver != nullptr; }
    // Waits up to `timeoutMs` for the next frame and hands it to its handler; returns its kind.
    NDIlib_frame_type_e capture(uint32_t timeoutMs, const Handlers& handlers);

private:
    const NdiFunctions& m_ndi;
    const NdiSourceName m_source; // the runtime is handed pointers into it
    NDIlib_recv_instance_t m_receiver = nullptr;
};
