#pragma once
// The size and stored layout of one picture. A publisher may change them mid-stream, so each
// picture carries its own from the pool through the output's ring to NDI.

extern "C" {
#include <libavutil/pixfmt.h>
}

struct PictureGeometry
{
    int width = 0;
    int height = 0;
    int lineStride = 0;                     // bytes in a row of the first plane
    AVPixelFormat layout = AV_PIX_FMT_NONE; // as stored: YUV420P (sent as YV12), NV12 or UYVY422

    // What a scaler for the picture is made for; the stride is given with each picture.
    bool sameFormat(const PictureGeometry& other) const
    {
        return width == other.width && height == other.height && layout == other.layout;
    }
};
