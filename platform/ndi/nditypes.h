#pragma once
// The structures Vantorel hands the NDI runtime and takes back from it, declared here with
// the runtime's own names and memory layout (a test holds them to the official headers).

#include <cstdint>

extern "C" {

typedef void* NDIlib_send_instance_t;
typedef void* NDIlib_find_instance_t;
typedef void* NDIlib_recv_instance_t;

// Picture layouts, as the four characters packed little-endian.
enum NDIlib_FourCC_video_type_e : uint32_t {
    NDIlib_FourCC_video_type_UYVY = 0x59565955u, // "UYVY"
    NDIlib_FourCC_video_type_NV12 = 0x3231564Eu, // "NV12"
    NDIlib_FourCC_video_type_YV12 = 0x32315659u, // "YV12"
    NDIlib_FourCC_video_type_BGRA = 0x41524742u, // "BGRA"
    NDIlib_FourCC_video_type_BGRX = 0x58524742u, // "BGRX", as receivers deliver pictures without alpha
};

enum NDIlib_frame_format_type_e : int32_t {
    NDIlib_frame_format_type_interleaved = 0,
    NDIlib_frame_format_type_progressive = 1,
};

enum NDIlib_frame_type_e : int32_t {
    NDIlib_frame_type_none = 0,
    NDIlib_frame_type_video = 1,
    NDIlib_frame_type_audio = 2,
    NDIlib_frame_type_metadata = 3,
    NDIlib_frame_type_error = 4,
    NDIlib_frame_type_status_change = 100,
};

enum NDIlib_recv_bandwidth_e : int32_t {
    NDIlib_recv_bandwidth_metadata_only = -10,
    NDIlib_recv_bandwidth_audio_only = 10,
    NDIlib_recv_bandwidth_lowest = 0,
    NDIlib_recv_bandwidth_highest = 100,
};

enum NDIlib_recv_color_format_e : int32_t {
    NDIlib_recv_color_format_BGRX_BGRA = 0,
    NDIlib_recv_color_format_UYVY_BGRA = 1,
    NDIlib_recv_color_format_fastest = 100,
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

struct NDIlib_tally_t
{
    bool on_program;
    bool on_preview;
};

struct NDIlib_source_t
{
    const char* p_ndi_name;
    const char* p_url_address;
};

struct NDIlib_find_create_t
{
    bool show_local_sources;
    const char* p_groups;
    const char* p_extra_ips;                 // comma-separated, for networks without discovery
};

struct NDIlib_recv_create_v3_t
{
    NDIlib_source_t source_to_connect_to;
    NDIlib_recv_color_format_e color_format;
    NDIlib_recv_bandwidth_e bandwidth;
    bool allow_video_fields;
    const char* p_ndi_recv_name;
};

struct NDIlib_metadata_frame_t
{
    int length;
    int64_t timecode;
    char* p_data;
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

} // extern "C"
