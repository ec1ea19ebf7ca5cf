/*
 * Chooses the layout a connection's pictures are stored in and the FourCC NDI is told for it.
 * Forcing UYVY overrides everything; otherwise only NV12 or YUV420P pass through unconverted.
 */
#include "picturelayout.h"

PictureLayout PictureLayout::choose(AVPixelFormat decoded, bool forceUyvy, bool recolour)
{
    PictureLayout layout;
    if (forceUyvy) {
        layout.convert = true;
        layout.poolFormat = AV_PIX_FMT_UYVY422;
        layout.fourCC = fourCCOf(layout.poolFormat);
        layout.bytesPerPixel = 2.0;
        return layout;
    }
    const bool nv12 = decoded == AV_PIX_FMT_NV12 && !recolour;
    // E.g. decoded YUV422P gives convert true and a YUV420P pool, and NV12 that must be recoloured
    // is converted too.
    layout.convert = recolour || (!nv12 && decoded != AV_PIX_FMT_YUV420P);
    layout.poolFormat = layout.convert ? AV_PIX_FMT_YUV420P : decoded;
    layout.fourCC = fourCCOf(layout.poolFormat);
    return layout;
}

uint32_t PictureLayout::fourCCOf(AVPixelFormat stored)
{
    switch (stored) {
    case AV_PIX_FMT_YUV420P:
        return NDIlib_FourCC_video_type_YV12;
    case AV_PIX_FMT_NV12:
        return NDIlib_FourCC_video_type_NV12;
    case AV_PIX_FMT_UYVY422:
        return NDIlib_FourCC_video_type_UYVY;
    default:
        return 0;
    }
}
