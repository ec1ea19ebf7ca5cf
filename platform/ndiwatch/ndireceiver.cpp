/*
 * Makes one runtime receiver for a source, at the highest bandwidth, with progressive pictures
 * only and the receiver name "ndiwatch". capture() takes one frame, hands it to the matching
 * handler and then frees it. Handlers see the frame's memory only during the call and must copy
 * anything they keep.
 */
#include "ndireceiver.h"

NdiReceiver::NdiReceiver(const NdiFunctions& ndi, const NdiSourceName& source, NDIlib_recv_color_format_e format)
    : m_ndi(ndi), m_source(source)
{
    if (!m_ndi.canReceive())
        return;
    NDIlib_recv_create_v3_t create{};
    // These pointers are into m_source, which lives as long as the receiver.
    create.source_to_connect_to = {m_source.name.c_str(), m_source.address.c_str()};
    create.color_format = format;
    create.bandwidth = NDIlib_recv_bandwidth_highest;
    create.allow_video_fields = false;
    create.p_ndi_recv_name = "ndiwatch";
    m_receiver = m_ndi.recv_create_v3(&create);
}

NdiReceiver::~NdiReceiver()
{
    if (m_receiver)
        m_ndi.recv_destroy(m_receiver);
}

NDIlib_frame_type_e NdiReceiver::capture(uint32_t timeoutMs, const Handlers& handlers)
{
    // Without a receiver this returns at once, without waiting.
    if (!m_receiver)
        return NDIlib_frame_type_error;
    NDIlib_video_frame_v2_t video{};
    NDIlib_audio_frame_v2_t audio{};
    NDIlib_metadata_frame_t metadata{};
    const NDIlib_frame_type_e type = m_ndi.recv_capture_v2(m_receiver, &video, &audio, &metadata, timeoutMs);
    switch (type) {
    case NDIlib_frame_type_video:
        if (handlers.video)
            handlers.video(video);
        // The frame is freed whether or not a handler was given.
        m_ndi.recv_free_video_v2(m_receiver, &video);
        break;
    case NDIlib_frame_type_audio:
        if (handlers.audio)
            handlers.audio(audio);
        m_ndi.recv_free_audio_v2(m_receiver, &audio);
        break;
    case NDIlib_frame_type_metadata:
        // Metadata is freed unread; other kinds hand nothing over to free.
        m_ndi.recv_free_metadata(m_receiver, &metadata);
        break;
    default:
        break;
    }
    return type;
}
