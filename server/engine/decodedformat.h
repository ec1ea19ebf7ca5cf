#pragma once
// What decides a connection's picture path: the decoded pictures' size, pixel format and the
// colour properties that choose the conversion for the receivers. A picture that differs in
// any of them needs the path set up anew.

#include <QString>

extern "C" {
#include <libavutil/frame.h>
}

struct DecodedFormat
{
    int width = 0;
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;

    static DecodedFormat of(const AVFrame* frame);
    bool operator==(const DecodedFormat& other) const;
    // "1280x720 yuv420p bt709/tv", for the log.
    QString text() const;
};
