#pragma once
// The NDI runtime calls Vantorel makes and the frame descriptors they take, as our own
// declarations. On this machine they are served by our stand-in library; a machine with the
// real runtime links that in its place under the same function names.

#include <cstdint>

extern "C" {

typedef void* NDIlib_send_instance_t;

// Picture layouts, as the four characters packed little-endian.
enum NDIlib_FourCC_video_type_e : uint32_t {
    NDIlib_FourCC_video_type_UYVY = 0x59565955u, // "UYVY"
    NDIlib_FourCC_video_type_NV12 = 0x3231564Eu, // "NV12"
    NDIlib_FourCC_video_type_YV12 = 0x32315659u, // "YV12"
    NDIlib_FourCC_video_type_BGRA = 0x41524742u, // "BGRA"
};

enum NDIlib_frame_format_type_e : int32_t {
    NDIlib_frame_format_type_interleaved = 0,
    NDIlib_frame_format_type_progressive = 1,
};

// Asks the runtime to make up the time code itself.
static const int64_t NDIlib_send_timecode_synthesize = INT64_MAX;

struct NDIlib_send_create_t
{
    const char* p_ndi_name;
    const char* p_groups;
    bool clock_video;
    bool clock_audio;
};

struct NDIlib_video_frame_v2_t
{
    int xres;
    int yres;
    NDIlib_FourCC_video_type_e FourCC;
    int frame_rate_N;
    int frame_rate_D;
    float picture_aspect_ratio;              // 0 = square pixels
    NDIlib_frame_format_type_e frame_format_type;
    int64_t timecode;
    uint8_t* p_data;
    int line_stride_in_bytes;                // 0 = packed for the width
    const char* p_metadata;
    int64_t timestamp;
};

// Planar 32-bit float: one plane per channel, channel_stride_in_bytes apart.
struct NDIlib_audio_frame_v2_t
{
    int sample_rate;
    int no_channels;
    int no_samples;
    int64_t timecode;
    float* p_data;
    int channel_stride_in_bytes;
    const char* p_metadata;
    int64_t timestamp;
};

bool NDIlib_initialize(void);
void NDIlib_destroy(void);
const char* NDIlib_version(void);

NDIlib_send_instance_t NDIlib_send_create(const NDIlib_send_create_t* create);
void NDIlib_send_destroy(NDIlib_send_instance_t sender);
// Returns when the frame has been taken; with video clocking, no sooner than one frame
// period after the previous clocked send.
void NDIlib_send_send_video_v2(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame);
// Returns at once; the frame's buffer stays in use until the next video send on this sender,
// or a call with no frame, which flushes.
void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame);
void NDIlib_send_send_audio_v2(NDIlib_send_instance_t sender, const NDIlib_audio_frame_v2_t* frame);

} // extern "C"
