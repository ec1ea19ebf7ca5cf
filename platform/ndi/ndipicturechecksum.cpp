/*
 * Works out how many bytes a video frame covers from its FourCC, resolution and stride, then
 * hashes exactly that many bytes of p_data. The hash is an FNV-1a variant that mixes eight-byte
 * words. Unknown layouts, zero sizes and null data give 0.
 */
#include "ndipicturechecksum.h"

#include <cstddef>
#include <cstring>
#include <optional>

namespace ndistandin {

namespace {

struct Layout
{
    std::size_t bytesPerPixel;   // of the first plane
    std::size_t planesNumerator; // all planes over the first one, as a fraction
    std::size_t planesDenominator;
};

// The 4:2:0 layouts have a full-size luma plane plus half as many chroma bytes, hence 3/2.
std::optional<Layout> layoutOf(uint32_t fourcc)
{
    switch (fourcc) {
    case NDIlib_FourCC_video_type_BGRA: return Layout{4, 1, 1};
    case NDIlib_FourCC_video_type_UYVY: return Layout{2, 1, 1};
    case NDIlib_FourCC_video_type_NV12:
    case NDIlib_FourCC_video_type_YV12: return Layout{1, 3, 2};
    }
    return std::nullopt;
}

std::size_t pictureBytes(const NDIlib_video_frame_v2_t& frame)
{
    const std::optional<Layout> layout = layoutOf(frame.FourCC);
    if (!layout || frame.xres <= 0 || frame.yres <= 0 || frame.line_stride_in_bytes < 0)
        return 0;
    // Stride 0 means packed lines: 1920x1080 NV12 gives 1920 * 1080 * 3 / 2 = 3110400 bytes, and
    // BGRA gives 7680 * 1080 = 8294400.
    const std::size_t stride = frame.line_stride_in_bytes > 0
        ? std::size_t(frame.line_stride_in_bytes)
        : std::size_t(frame.xres) * layout->bytesPerPixel;
    return stride * std::size_t(frame.yres) * layout->planesNumerator / layout->planesDenominator;
}

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Taken eight bytes at a time, cheap enough for 1080p60 on the sending thread.
uint64_t fnv1a(const uint8_t* data, std::size_t size)
{
    uint64_t hash = kFnvOffset;
    std::size_t at = 0;
    // Mixing whole words makes the result differ from byte-wise FNV-1a and depend on the machine's
    // byte order; a tail shorter than eight bytes is mixed one byte at a time.
    for (; at + sizeof(uint64_t) <= size; at += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, data + at, sizeof word);
        hash = (hash ^ word) * kFnvPrime;
    }
    for (; at < size; ++at)
        hash = (hash ^ data[at]) * kFnvPrime;
    return hash;
}

} // namespace

uint64_t pictureChecksum(const NDIlib_video_frame_v2_t& frame)
{
    const std::size_t size = pictureBytes(frame);
    if (!frame.p_data || size == 0)
        return 0;
    return fnv1a(frame.p_data, size);
}

} // namespace ndistandin
