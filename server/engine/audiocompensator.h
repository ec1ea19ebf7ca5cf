#pragma once
// Stretches or squeezes a line's sound by a small ratio, so that it keeps pace with a publisher
// whose clock runs a little fast or slow without a sample being dropped or a step heard.
// Planar float in and out, at the rate and channel count of the input.

#include "ffmpegptr.h"

#include <vector>

struct FrameEntry;

class AudioCompensator
{
public:
    // `ratio` is the media time consumed per unit of output time: above 1 the sound comes out
    // shorter. Returns the samples per channel now in output(), 0 when the resampler holds
    // them back; -1 when it failed (logged).
    int process(const FrameEntry& entry, double ratio);
    // Channel c starts at output() + c * channelStride().
    const float* output() const { return m_output.data(); }
    int channelStride() const { return m_capacity; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    // Input samples taken in but not yet given out, per channel.
    int64_t heldBackSamples() const;
    void reset();

private:
    bool setUp(int sampleRate, int channels);

    ff::SwrContextPtr m_resampler;
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_capacity = 0;
    std::vector<float> m_output;
    std::vector<const uint8_t*> m_inPlanes;
    std::vector<uint8_t*> m_outPlanes;
};
