#pragma once
// Decoded frames made by hand, with every plane filled with its own byte value.

#include "ffmpegptr.h"

namespace SyntheticFrames {

// A picture whose plane p is filled with planeValues[p]; `align` as av_frame_get_buffer takes it.
ff::FramePtr picture(AVPixelFormat format, int width, int height, const uint8_t planeValues[3], int align = 0);

// Planar float audio whose channel c holds the sample value c + 1.
ff::FramePtr audio(AVSampleFormat format, int channels, int samples, int sampleRate);

} // namespace SyntheticFrames
