/*
 * Builds small FFmpeg frames for tests. Pictures can be of any pixel format, with each plane
 * holding one byte value. Audio frames are filled only when the format is planar float.
 */
#include "syntheticframes.h"

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace SyntheticFrames {

ff::FramePtr picture(AVPixelFormat format, int width, int height, const uint8_t planeValues[3], int align)
{
    ff::FramePtr frame = ff::makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->sample_aspect_ratio = {1, 1};
    av_frame_get_buffer(frame.get(), align);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    for (int p = 0; p < av_pix_fmt_count_planes(format); ++p) {
        // Chroma planes have fewer rows: for 4:2:0 a height of 5 gives AV_CEIL_RSHIFT(5, 1) = 3
        // rows.
        const int rows = p == 0 ? height : AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
        // Fills whole lines, including any padding past the visible width, so the line size
        // decides how many bytes are set.
        std::memset(frame->data[p], planeValues[p], size_t(rows) * size_t(frame->linesize[p]));
    }
    return frame;
}

ff::FramePtr audio(AVSampleFormat format, int channels, int samples, int sampleRate)
{
    ff::FramePtr frame = ff::makeFrame();
    frame->format = format;
    av_channel_layout_default(&frame->ch_layout, channels);
    frame->nb_samples = samples;
    frame->sample_rate = sampleRate;
    av_frame_get_buffer(frame.get(), 0);
    // Frames in other sample formats keep whatever av_frame_get_buffer left in them.
    if (format == AV_SAMPLE_FMT_FLTP) {
        for (int c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
            for (int s = 0; s < samples; ++s)
                plane[s] = float(c + 1);
        }
    }
    return frame;
}

} // namespace SyntheticFrames
