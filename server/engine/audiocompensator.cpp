/*
 * Drives an FFmpeg resampler whose input and output share rate, layout and planar float format, so
 * its only work is the compensation set before each chunk. setUp rebuilds it whenever a chunk's
 * rate or channel count changes. process converts into one growing buffer whose channel planes lie
 * m_capacity floats apart.
 */
#include "audiocompensator.h"

#include "frmarray.h"

#include <QDebug>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace {
// The ratio is spread over this many seconds of output; its resolution is one sample in it.
constexpr int kCompensationSeconds = 10;

void reportFailure(const char* what, int ret)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(ret, text, sizeof(text));
    av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", what, text);
}
}

bool AudioCompensator::setUp(int sampleRate, int channels)
{
    m_resampler.reset();
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    SwrContext* resampler = nullptr;
    int ret = swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLTP, sampleRate, &layout, AV_SAMPLE_FMT_FLTP,
                                  sampleRate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    // Owned at once, so the context is freed on the failing return below.
    ff::SwrContextPtr owned(resampler);
    if (ret < 0) {
        reportFailure("Cannot allocate the audio resampler", ret);
        return false;
    }
    // Resampling from the start, so that the first compensation does not restart the resampler.
    if ((ret = av_opt_set_int(resampler, "flags", SWR_FLAG_RESAMPLE, 0)) < 0 || (ret = swr_init(resampler)) < 0) {
        reportFailure("Cannot open the audio resampler", ret);
        return false;
    }
    m_resampler = std::move(owned);
    m_sampleRate = sampleRate;
    m_channels = channels;
    // A capacity of 0 makes the next process allocate output for the new channel count.
    m_capacity = 0;
    m_inPlanes.assign(size_t(channels), nullptr);
    m_outPlanes.assign(size_t(channels), nullptr);
    return true;
}

int AudioCompensator::process(const FrameEntry& entry, double ratio)
{
    // An empty or malformed chunk gives 0 without touching the resampler.
    if (entry.samples <= 0 || entry.channels <= 0 || entry.sampleRate <= 0)
        return 0;
    if ((!m_resampler || entry.sampleRate != m_sampleRate || entry.channels != m_channels)
        && !setUp(entry.sampleRate, entry.channels))
        return -1;
    const int distance = m_sampleRate * kCompensationSeconds;
    // At 48000 Hz the distance is 480000. A ratio of 1.001 gives a delta of -480, so 480 fewer
    // samples come out over ten seconds and the sound is shorter.
    const int delta = int(std::lround((1.0 - ratio) * distance));
    int ret = swr_set_compensation(m_resampler.get(), delta, distance);
    if (ret < 0) {
        reportFailure("Cannot set the audio compensation", ret);
        return -1;
    }
    // This is an upper bound for the new input plus what is held back. The buffer only grows, so
    // channelStride() can change between calls.
    const int needed = swr_get_out_samples(m_resampler.get(), entry.samples);
    if (needed > m_capacity) {
        m_capacity = needed;
        m_output.assign(size_t(m_capacity) * size_t(m_channels), 0.0f);
    }
    const auto* samples = reinterpret_cast<const float*>(entry.data.get());
    // Input planes lie entry.samples floats apart in the entry's data; output planes lie
    // m_capacity floats apart.
    for (int c = 0; c < m_channels; ++c) {
        m_inPlanes[size_t(c)] = reinterpret_cast<const uint8_t*>(samples + size_t(c) * size_t(entry.samples));
        m_outPlanes[size_t(c)] = reinterpret_cast<uint8_t*>(m_output.data() + size_t(c) * size_t(m_capacity));
    }
    ret = swr_convert(m_resampler.get(), m_outPlanes.data(), m_capacity, m_inPlanes.data(), entry.samples);
    if (ret < 0)
        reportFailure("Error while resampling the audio", ret);
    return ret;
}

int64_t AudioCompensator::heldBackSamples() const
{
    // Measured at the input rate, so the result is a count of samples.
    return m_resampler ? swr_get_delay(m_resampler.get(), m_sampleRate) : 0;
}

void AudioCompensator::reset()
{
    m_resampler.reset();
    // Zeroing the rate and channel count makes the next process set the resampler up again.
    m_sampleRate = 0;
    m_channels = 0;
}
