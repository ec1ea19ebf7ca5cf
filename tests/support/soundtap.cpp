#include "soundtap.h"

#include "ndiruntime.h"
#include "ndistandin.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {
// The runtime's functions take no context: what they keep lives here.
std::mutex g_lock;
// One entry per sender handle, created by that sender's first recorded audio frame.
std::map<NDIlib_send_instance_t, SoundTap::Sound> g_sounds;
void (*g_sendAudio)(NDIlib_send_instance_t, const NDIlib_audio_frame_v2_t*) = nullptr;

void sendAudio(NDIlib_send_instance_t sender, const NDIlib_audio_frame_v2_t* frame)
{
    // The frame is forwarded first, whatever it holds; only frames with data, channels and samples
    // are recorded.
    g_sendAudio(sender, frame);
    if (!frame || !frame->p_data || frame->no_channels <= 0 || frame->no_samples <= 0)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    SoundTap::Sound& sound = g_sounds[sender];
    // Only a change after a frame has been recorded counts; the first frame just sets the format.
    if (sound.frames > 0 && (sound.sampleRate != frame->sample_rate || sound.channels != frame->no_channels))
        sound.formatChanged = true;
    sound.sampleRate = frame->sample_rate;
    sound.channels = frame->no_channels;
    ++sound.frames;
    // Grows but never shrinks, so a later frame with fewer channels leaves the extra vectors as
    // they were.
    if (sound.channelSamples.size() < size_t(frame->no_channels))
        sound.channelSamples.resize(size_t(frame->no_channels));
    // Keeps at most kKeptSamples per channel. With 1,439,000 kept and a 2000-sample frame, only
    // 1000 are copied. Once the limit is reached, keep is zero or below and the loop adds nothing,
    // while samples below still counts every sample.
    const int64_t keep = std::min<int64_t>(frame->no_samples, SoundTap::kKeptSamples - sound.samples);
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame->p_data);
    for (int c = 0; c < frame->no_channels && keep > 0; ++c) {
        // Planar float: channel c starts c × channel_stride_in_bytes bytes into p_data.
        const auto* plane = reinterpret_cast<const float*>(bytes + size_t(c) * size_t(frame->channel_stride_in_bytes));
        std::vector<float>& kept = sound.channelSamples[size_t(c)];
        kept.insert(kept.end(), plane, plane + keep);
    }
    sound.samples += frame->no_samples;
}

const NdiRuntime& tapRuntime()
{
    // Built once per process; every later SoundTap reuses the same wrapped runtime and the same
    // saved function.
    static const NdiRuntime runtime = [] {
        NdiRuntime tap = ndistandin::runtime();
        g_sendAudio = tap.functions.send_send_audio_v2;
        tap.functions.send_send_audio_v2 = sendAudio;
        return tap;
    }();
    return runtime;
}
}

SoundTap::SoundTap()
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sounds.clear();
    }
    // The map is cleared before the tap takes effect, so no sound from an earlier tap remains.
    ndi::use(tapRuntime());
}

SoundTap::~SoundTap()
{
    ndi::use(ndistandin::runtime());
    std::lock_guard<std::mutex> lock(g_lock);
    g_sounds.clear();
}

SoundTap::Sound SoundTap::sound(NDIlib_send_instance_t sender) const
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto found = g_sounds.find(sender);
    // Returned by value under the lock, so the caller's copy stays fixed as more frames arrive.
    return found == g_sounds.end() ? Sound{} : found->second;
}

int64_t SoundTap::samples(NDIlib_send_instance_t sender) const
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto found = g_sounds.find(sender);
    return found == g_sounds.end() ? 0 : found->second.samples;
}

double SoundTap::level(const std::vector<float>& samples, size_t from, size_t to)
{
    // The end is clamped to the vector, and an empty or inverted range gives 0. Example: {1, -1}
    // gives sqrt(2 / 2) = 1.
    to = std::min(to, samples.size());
    if (from >= to)
        return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

double SoundTap::toneFrequency(const std::vector<float>& samples, size_t from, size_t to, int sampleRate)
{
    to = std::min(to, samples.size());
    // The hysteresis band is a fifth of the RMS; silence gives a zero threshold and so a result of
    // 0.
    const double threshold = level(samples, from, to) * 0.2;
    if (from >= to || threshold <= 0.0)
        return 0.0;
    // Rising crossings through +threshold after having been below -threshold: one a period.
    int state = 0;
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    // Starts at -1 so the first crossing only marks the start; at least two crossings are needed
    // to measure one period.
    int64_t periods = -1;
    for (size_t i = from + 1; i < to; ++i) {
        if (samples[i] < -threshold) {
            state = -1;
        } else if (state < 0 && samples[i] >= threshold) {
            state = 1;
            // Where it crossed, between the two samples.
            const double a = samples[i - 1], b = samples[i];
            // Linear interpolation: with a = -0.1, b = 0.3 and a threshold of 0.1, the crossing
            // lies halfway between samples i - 1 and i.
            const double at = double(i - 1) + (threshold - a) / (b - a);
            if (firstCrossing < 0)
                firstCrossing = at;
            lastCrossing = at;
            ++periods;
        }
    }
    if (periods < 1)
        return 0.0;
    // Example: at 48000 Hz a 1 kHz tone crosses every 48 samples; ten crossings span 9 periods
    // over 432 samples, and 9 × 48000 / 432 = 1000.
    return double(periods) * sampleRate / (lastCrossing - firstCrossing);
}
