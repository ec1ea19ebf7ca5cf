#pragma once
// A/V sync as a receiver hears and sees it: a source that shows a bright picture and starts a
// beep at the same instants is received, and each flash's timecode is compared with the
// nearest beep onset's.

#include "nditypes.h"

#include <cstddef>
#include <optional>
#include <vector>

struct FlashBeepFigures
{
    size_t flashes = 0;
    size_t beeps = 0;
    size_t pairs = 0;           // flashes with a beep onset within kPairWindow
    // Over the pairs, beep onset less flash, ms: the signed median, and the median and 95th
    // percentile of its size. The median is the upper middle, the percentile the nearest rank.
    double medianMs = 0;
    double medianAbsMs = 0;
    double p95AbsMs = 0;
};

class FlashBeepSkew
{
public:
    // Mean luma (0..255, whatever the picture's range) above which a picture is a flash.
    static constexpr double kFlashLuma = 128;
    // A beep starts with the first sample of any channel at least this loud (-14 dBFS)...
    static constexpr float kBeepLevel = 0.2f;
    // ...after this much quiet, in seconds.
    static constexpr double kQuietBeforeBeep = 0.3;
    // A flash and a beep onset further apart than this (100 ns units) belong to no pair.
    static constexpr int64_t kPairWindow = 5'000'000;

    void addVideo(const NDIlib_video_frame_v2_t& frame);
    void addAudio(const NDIlib_audio_frame_v2_t& frame);
    // None until a flash or a beep was found.
    std::optional<FlashBeepFigures> figures() const;

private:
    // Mean luma of a few rows, for the layouts receivers deliver (BGRX, BGRA, UYVY).
    static std::optional<double> meanLuma(const NDIlib_video_frame_v2_t& frame);

    // Whether the last picture was a flash; unknown at first, so a flash already on screen
    // when reception starts, whose first picture was missed, is not taken for one.
    std::optional<bool> m_lastWasFlash;
    // Samples below kBeepLevel since the last loud one (or since reception started).
    int64_t m_quietSamples = 0;
    // Timecodes, in 100 ns units.
    std::vector<int64_t> m_flashes;
    std::vector<int64_t> m_beeps;
};
