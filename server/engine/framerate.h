#pragma once
// Which frame rate a stream runs at: detected from the stream or set by hand. Rates stay exact
// rationals: 29.97 paced as 30 loses a picture every half minute.

#include <QString>

extern "C" {
#include <libavutil/rational.h>
}

struct AVStream;

namespace FrameRate {

// The rate the encoder declares (FLV's metadata gives it as the average rate), or else the real
// base rate that discovery estimated.
AVRational ofStream(const AVStream* stream);

// The stream's rate, reduced; one within 0.05 % of an NTSC or a whole rate (n × 1000/1001) is
// taken as that rate, as averaged rates come out a little off. {0, 1} below one frame a second
// or without a rate.
AVRational detect(AVRational rate);

// A manual rate (> 0) wins over detection.
AVRational inUse(int manualFps, AVRational rate);

bool isUsable(AVRational rate);
// Milliseconds a frame lasts; 1000 for a rate that is not usable.
double frameMs(AVRational rate);
// Nanoseconds from the first frame to frame `index`, exact for any number of frames.
int64_t frameStartNs(AVRational rate, int64_t index);
// For people: "29.97", "25", "23.976".
QString text(AVRational rate);

} // namespace FrameRate
