#pragma once
// Which frame rate a stream runs at: detected from the stream or set by hand.

extern "C" {
#include <libavutil/rational.h>
}

struct AVStream;

namespace FrameRate {

// The stream's real base rate, or its average rate when the base rate has no denominator.
AVRational ofStream(const AVStream* stream);

// Whole frames per second used for pacing: 29.97 runs at 30, 59.94 at 60, other rates truncated.
int detect(AVRational rate);

// A manual rate (> 0) wins over detection.
int inUse(int manualFps, AVRational rate);

} // namespace FrameRate
