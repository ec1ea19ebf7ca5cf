#pragma once
// The picture layout a connection sends to NDI, chosen from its first decoded picture.

#include <ndiruntime.h>

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct PictureLayout
{
    bool convert = false;                        // pictures pass through the colour converter
    AVPixelFormat poolFormat = AV_PIX_FMT_NONE;  // layout stored in the pool: YUV420P, UYVY422 or NV12
    uint32_t fourCC = 0;                         // NDI's "YV12", "NV12" or "UYVY"
    double bytesPerPixel = 1.5;                  // block size factor over the first plane

    // `recolour`: the pictures' colours must be converted for the receivers, which rules out
    // passing them through as they were decoded.
    static PictureLayout choose(AVPixelFormat decoded, bool forceUyvy, bool recolour = false);
    // The FourCC NDI is told for a picture stored in `stored` (0 for a layout that is never stored).
    static uint32_t fourCCOf(AVPixelFormat stored);
};
