/*
 * Captures a frame's size, pixel format, colour space and range, compares all five field by field,
 * and prints them for the log.
 */
#include "decodedformat.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {
// FFmpeg gives null for values it has no name for; these print as "?".
QString nameOr(const char* name)
{
    return name ? QString::fromLatin1(name) : QStringLiteral("?");
}
}

DecodedFormat DecodedFormat::of(const AVFrame* frame)
{
    return {frame->width, frame->height, AVPixelFormat(frame->format), frame->colorspace, frame->color_range};
}

bool DecodedFormat::operator==(const DecodedFormat& other) const
{
    return width == other.width && height == other.height && pixelFormat == other.pixelFormat
           && colorspace == other.colorspace && range == other.range;
}

QString DecodedFormat::text() const
{
    return QStringLiteral("%1x%2 %3 %4/%5")
        .arg(width)
        .arg(height)
        .arg(nameOr(av_get_pix_fmt_name(pixelFormat)), nameOr(av_color_space_name(colorspace)),
             nameOr(av_color_range_name(range)));
}
