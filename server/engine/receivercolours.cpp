#include "receivercolours.h"

namespace {

bool isHdSize(const AVFrame* frame)
{
    return frame->width >= 1280 || frame->height > 576;
}

// The matrix a picture was made with, as a name the "colorspace" filter knows.
std::string pictureMatrix(const AVFrame* frame)
{
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
        return "bt709";
    case AVCOL_SPC_BT470BG:
        return "bt601-6-625";
    case AVCOL_SPC_SMPTE170M:
        return "bt601-6-525";
    case AVCOL_SPC_SMPTE240M:
        return "smpte240m";
    case AVCOL_SPC_BT2020_NCL:
        return "bt2020";
    default:
        return isHdSize(frame) ? "bt709" : "bt601-6-525";
    }
}

bool isFullRange(const AVFrame* frame)
{
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
        return true;
    default:
        return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

} // namespace

std::string receiverColourFilter(const AVFrame* frame)
{
    const std::string matrix = pictureMatrix(frame);
    const bool fullRange = isFullRange(frame);
    if (matrix == "bt709" && !fullRange)
        return {};
    // fast: the matrix and range only; primaries and transfer stay as they are.
    return "colorspace=iall=" + matrix + ":all=bt709:irange=" + (fullRange ? "pc" : "tv") + ":range=tv:fast=1";
}
