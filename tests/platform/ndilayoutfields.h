/*
 * Expands one list of NDI names into a table of (label, number) entries, where each member gives
 * its offset, each structure or enumeration type its size and each constant its value. The list is
 * written once as a macro taking three macro arguments, and NDI_LAYOUT_TABLE applies the three
 * entry makers below to it. ourNdiLayout and officialNdiLayout are defined in separate source
 * files that both return {NDI_LAYOUT_TABLE}, so the two vectors hold the same labels in the same
 * order and can be compared entry by entry. A name missing from either header stops that file from
 * compiling rather than giving a short table.
 */
#pragma once
// Every structure member and constant that crosses into the NDI runtime, for the layout check.
// Included by two files that see the same names through different headers: ours and the SDK's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One measured fact: the label is built by stringizing the macro arguments, so it reads the same
// in both tables, for example "sizeof NDIlib_tally_t" or "NDIlib_tally_t::on_program".
struct NdiLayoutEntry
{
    std::string name;
    // One signed 64-bit field holds both the unsigned results of offsetof and sizeof and the
    // enumerators, each converted through int64_t(...) in the entry makers.
    int64_t value; // an offset, a size or a constant
};

// Each is defined in its own source file, so the two headers, which declare the same names, are
// never included together.
std::vector<NdiLayoutEntry> ourNdiLayout();
std::vector<NdiLayoutEntry> officialNdiLayout();

// The order of names here is the order of entries in both tables. Adding a name adds it to both
// sides at once. SIZE is applied to the enumeration types as well, so an enumeration that has a
// different width on one side shows up as a mismatch even when every constant matches.
#define NDI_LAYOUT_ENTRIES(MEMBER, SIZE, VALUE)                                                      \
    SIZE(NDIlib_send_create_t) MEMBER(NDIlib_send_create_t, p_ndi_name)                               \
    MEMBER(NDIlib_send_create_t, p_groups) MEMBER(NDIlib_send_create_t, clock_video)                 \
    MEMBER(NDIlib_send_create_t, clock_audio)                                                        \
    SIZE(NDIlib_video_frame_v2_t) MEMBER(NDIlib_video_frame_v2_t, xres)                               \
    MEMBER(NDIlib_video_frame_v2_t, yres) MEMBER(NDIlib_video_frame_v2_t, FourCC)                    \
    MEMBER(NDIlib_video_frame_v2_t, frame_rate_N) MEMBER(NDIlib_video_frame_v2_t, frame_rate_D)      \
    MEMBER(NDIlib_video_frame_v2_t, picture_aspect_ratio)                                            \
    MEMBER(NDIlib_video_frame_v2_t, frame_format_type) MEMBER(NDIlib_video_frame_v2_t, timecode)     \
    MEMBER(NDIlib_video_frame_v2_t, p_data) MEMBER(NDIlib_video_frame_v2_t, line_stride_in_bytes)    \
    MEMBER(NDIlib_video_frame_v2_t, p_metadata) MEMBER(NDIlib_video_frame_v2_t, timestamp)           \
    SIZE(NDIlib_audio_frame_v2_t) MEMBER(NDIlib_audio_frame_v2_t, sample_rate)                        \
    MEMBER(NDIlib_audio_frame_v2_t, no_channels) MEMBER(NDIlib_audio_frame_v2_t, no_samples)         \
    MEMBER(NDIlib_audio_frame_v2_t, timecode) MEMBER(NDIlib_audio_frame_v2_t, p_data)                \
    MEMBER(NDIlib_audio_frame_v2_t, channel_stride_in_bytes)                                         \
    MEMBER(NDIlib_audio_frame_v2_t, p_metadata) MEMBER(NDIlib_audio_frame_v2_t, timestamp)           \
    SIZE(NDIlib_tally_t) MEMBER(NDIlib_tally_t, on_program) MEMBER(NDIlib_tally_t, on_preview)       \
    SIZE(NDIlib_source_t) MEMBER(NDIlib_source_t, p_ndi_name) MEMBER(NDIlib_source_t, p_url_address) \
    SIZE(NDIlib_find_create_t) MEMBER(NDIlib_find_create_t, show_local_sources)                       \
    MEMBER(NDIlib_find_create_t, p_groups) MEMBER(NDIlib_find_create_t, p_extra_ips)                 \
    SIZE(NDIlib_recv_create_v3_t) MEMBER(NDIlib_recv_create_v3_t, source_to_connect_to)               \
    MEMBER(NDIlib_recv_create_v3_t, color_format) MEMBER(NDIlib_recv_create_v3_t, bandwidth)         \
    MEMBER(NDIlib_recv_create_v3_t, allow_video_fields) MEMBER(NDIlib_recv_create_v3_t, p_ndi_recv_name) \
    SIZE(NDIlib_metadata_frame_t) MEMBER(NDIlib_metadata_frame_t, length)                            \
    MEMBER(NDIlib_metadata_frame_t, timecode) MEMBER(NDIlib_metadata_frame_t, p_data)                \
    SIZE(NDIlib_FourCC_video_type_e) SIZE(NDIlib_frame_format_type_e) SIZE(NDIlib_frame_type_e)      \
    SIZE(NDIlib_recv_bandwidth_e) SIZE(NDIlib_recv_color_format_e)                                   \
    VALUE(NDIlib_FourCC_video_type_UYVY) VALUE(NDIlib_FourCC_video_type_NV12)                        \
    VALUE(NDIlib_FourCC_video_type_YV12) VALUE(NDIlib_FourCC_video_type_BGRA)                        \
    VALUE(NDIlib_FourCC_video_type_BGRX) VALUE(NDIlib_frame_format_type_progressive)                 \
    VALUE(NDIlib_frame_format_type_interleaved) VALUE(NDIlib_send_timecode_synthesize)               \
    VALUE(NDIlib_frame_type_none) VALUE(NDIlib_frame_type_video) VALUE(NDIlib_frame_type_audio)      \
    VALUE(NDIlib_frame_type_metadata) VALUE(NDIlib_frame_type_error)                                 \
    VALUE(NDIlib_frame_type_status_change) VALUE(NDIlib_recv_bandwidth_highest)                      \
    VALUE(NDIlib_recv_bandwidth_lowest) VALUE(NDIlib_recv_bandwidth_audio_only)                      \
    VALUE(NDIlib_recv_bandwidth_metadata_only) VALUE(NDIlib_recv_color_format_BGRX_BGRA)             \
    VALUE(NDIlib_recv_color_format_UYVY_BGRA) VALUE(NDIlib_recv_color_format_fastest)

// Yields one braced initializer with a trailing comma: MEMBER(NDIlib_tally_t, on_preview) becomes
// {"NDIlib_tally_t" "::" "on_preview", int64_t(offsetof(NDIlib_tally_t, on_preview))}, and the
// three literals join into "NDIlib_tally_t::on_preview".
#define NDI_LAYOUT_MEMBER(type, member) {#type "::" #member, int64_t(offsetof(type, member))},
// The label gets a "sizeof " prefix so a size entry can never share a label with a member or a
// constant.
#define NDI_LAYOUT_SIZE(type) {"sizeof " #type, int64_t(sizeof(type))},
// The constant's own spelling is its label. The cast makes the enumerators and other constants fit
// the one field.
#define NDI_LAYOUT_VALUE(constant) {#constant, int64_t(constant)},
// Expands to the whole comma-separated list, meant to sit inside braces as in return
// {NDI_LAYOUT_TABLE}. The final trailing comma is allowed in a braced list.
#define NDI_LAYOUT_TABLE NDI_LAYOUT_ENTRIES(NDI_LAYOUT_MEMBER, NDI_LAYOUT_SIZE, NDI_LAYOUT_VALUE)
