#include "picturelayout.h"

PictureLayout PictureLayout::choose(AVPixelFormat decoded, bool forceUyvy, bool recolour)
{
    PictureLayout layout;
    if (forceUyvy) {
        layout.convert = true;
        layout.poolFormat = AV_PIX_FMT_UYVY422;
        layout.fourCC = NDIlib_FourCC_video_type_UYVY;
        layout.bytesPerPixel = 2.0;
        return layout;
    }
    const bool nv12 = decoded == AV_PIX_FMT_NV12 && !recolour;
    layout.fourCC = nv12 ? NDIlib_FourCC_video_type_NV12 : NDIlib_FourCC_video_type_YV12;
    layout.convert = recolour || (!nv12 && decoded != AV_PIX_FMT_YUV420P);
    layout.poolFormat = layout.convert ? AV_PIX_FMT_YUV420P : decoded;
    return layout;
}
