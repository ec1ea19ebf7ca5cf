#pragma once
// The NDI stand-in, with the sound that each sender sends kept: its rate, its channel count and
// every channel's samples, for tests that measure what a line plays. In use while the object
// lives (one at a time); outputs that use it go before it does.

#include "nditypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SoundTap
{
public:
    struct Sound
    {
        int sampleRate = 0;        // of the latest frame
        int channels = 0;          // of the latest frame
        int64_t frames = 0;
        int64_t samples = 0;       // per channel, all sent
        bool formatChanged = false;  // a frame came at another rate or channel count
        std::vector<std::vector<float>> channelSamples;  // the first kKeptSamples of each
    };
    static constexpr int64_t kKeptSamples = 48000 * 30;

    SoundTap();
    ~SoundTap();
    SoundTap(const SoundTap&) = delete;
    SoundTap& operator=(const SoundTap&) = delete;

    // What the sender sent so far; nothing for a sender that sent no sound.
    Sound sound(NDIlib_send_instance_t sender) const;
    int64_t samples(NDIlib_send_instance_t sender) const;

    // The frequency of a tone in Hz, by its zero crossings (with some hysteresis against noise),
    // over samples [from, to) at `sampleRate`; 0 when there is no tone there.
    static double toneFrequency(const std::vector<float>& samples, size_t from, size_t to, int sampleRate);
    // Root mean square over samples [from, to).
    static double level(const std::vector<float>& samples, size_t from, size_t to);
};
