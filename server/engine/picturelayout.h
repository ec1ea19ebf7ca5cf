#pragma once
// The picture layout a connection sends to NDI, chosen from its first decoded picture.

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct PictureLayout
{
    bool convert = false;                        // pictures pass through the colour converter
    AVPixelFormat poolFormat = AV_PIX_FMT_NONE;  // layout stored in the pool: YUV420P, UYVY422 or NV12
    uint32_t fourCC = 0;                         // "YV12", "NV12" or "UYVY" as NDI reads it
    double bytesPerPixel = 1.5;                  // block size factor over the first plane

    static PictureLayout choose(AVPixelFormat decoded, bool forceUyvy);
};

constexpr uint32_t makeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kFourCC_YV12 = makeFourCC('Y', 'V', '1', '2');
constexpr uint32_t kFourCC_NV12 = makeFourCC('N', 'V', '1', '2');
constexpr uint32_t kFourCC_UYVY = makeFourCC('U', 'Y', 'V', 'Y');
