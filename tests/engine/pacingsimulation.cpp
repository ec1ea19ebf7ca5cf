/*
 * Drives a real Pacer on a simulated nanosecond clock. `runFor` moves the clock to each time the
 * pacer asks for, first feeding every picture and sound block whose drifted, jittered arrival has
 * passed. The MediaSink overrides record what the pacer sends out. Each sound sample encodes its
 * own media time, so `sendAudio` can recover it, and `soundMinusPictureMs` pairs each sent picture
 * with the sound that covers its media time.
 */
#include "pacingsimulation.h"

#include "framerate.h"
#include "syntheticframes.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSoundSamples = 1024;
constexpr int kSampleRate = 48000;
// 1024 samples at 48000 Hz give 21.333 ms per block.
constexpr double kSoundMs = kSoundSamples * 1000.0 / kSampleRate;
// Sample values are media time modulo this, over it: small enough for float to hold to the µs.
constexpr double kSampleSpanMs = 100000.0;
// Timecodes count 100 ns units, so there are 10000 per ms.
constexpr int64_t kTimecodesPerMs = 10000;
}

PacingSimulation::PacingSimulation(const Options& options)
    : m_options(options), m_frameMs(FrameRate::frameMs(options.rate)), m_pacer(m_video, m_audio, m_timing, *this)
{
    static const uint8_t values[3] = {16, 128, 128};
    m_picture = SyntheticFrames::picture(AV_PIX_FMT_YUV420P, 32, 18, values, 32);
    m_sound = SyntheticFrames::audio(AV_SAMPLE_FMT_FLTP, 2, kSoundSamples, kSampleRate);
    // The YUV420P size is full luma plus two quarter-size chroma planes: 18 × linesize × 1.5
    // bytes.
    m_video.allocate(10, m_picture->height * m_picture->linesize[0] * 3 / 2);
    m_audio.allocate(10, 163840);
    m_timing.startTime = 0;
    m_pacer.configure(options.startDelay, options.maxDelay);
    m_pacer.setMedia(options.rate, options.withAudio);
}

int64_t PacingSimulation::arrival(double mediaMs)
{
    std::uniform_real_distribution<double> late(0.0, m_options.arrivalJitterMs);
    // Dividing by (1 + drift) makes a fast publisher's media arrive early: at drift 0.001, media
    // time 1000 ms arrives at 999.0 ms, plus up to the jitter.
    const double ourMs = mediaMs / (1.0 + m_options.drift) + late(m_random);
    return kOrigin + int64_t(ourMs * 1e6);
}

void PacingSimulation::feedUntil(int64_t nowNs)
{
    for (;;) {
        const double pictureMs = double(m_nextPicture) * m_frameMs;
        const double soundMs = double(m_nextSound) * kSoundMs;
        // With audio, pictures and sound blocks interleave by media time, and a picture goes first
        // on a tie.
        const bool picture = !m_options.withAudio || pictureMs <= soundMs;
        // Taking the max with the previous arrival keeps arrivals in order, even when jitter would
        // put one before the piece fed ahead of it.
        const int64_t at = std::max(m_lastArrival, arrival(picture ? pictureMs : soundMs));
        if (at > nowNs)
            return;
        m_lastArrival = at;
        if (picture) {
            m_video.push(m_picture.get(), int64_t(pictureMs), m_frameMs);
            m_timing.lastVideoArrivalNs = at;
            m_timing.lastVideoTime = int64_t(pictureMs);
            ++m_nextPicture;
            continue;
        }
        for (int c = 0; c < 2; ++c) {
            auto* plane = reinterpret_cast<float*>(m_sound->extended_data[c]);
            for (int s = 0; s < kSoundSamples; ++s)
                plane[s] = float(std::fmod(soundMs + s * 1000.0 / kSampleRate, kSampleSpanMs) / kSampleSpanMs);
        }
        m_audio.push(m_sound.get(), int64_t(soundMs), 0.0);
        m_timing.lastAudioTime = int64_t(soundMs);
        ++m_nextSound;
    }
}

void PacingSimulation::runFor(double seconds)
{
    const int64_t end = m_now + int64_t(seconds * 1e9);
    // A delay set by `delayNextStep` applies to one step only and is cleared once that step runs.
    while (m_nextStep + m_nextDelay <= end) {
        // The max keeps the clock from going back when the pacer asks for a time already passed.
        m_now = std::max(m_now, m_nextStep + m_nextDelay);
        m_nextDelay = 0;
        feedUntil(m_now);
        m_nextStep = m_pacer.step(m_now);
        m_steps.push_back({m_now, m_pacer.playRatio(), m_pacer.bufferLevel()});
    }
    // The clock stops at `end` even with no step there, so the next `runFor` counts from it.
    m_now = end;
}

void PacingSimulation::sendAudio(const AudioBlock& block)
{
    m_soundSamples += block.samples;
    const float first = block.planes[0];
    const float last = block.planes[block.samples - 1];
    // A block across the wrap of the sample values tells nothing.
    if (last < first)
        return;
    // Back to the whole media time: the one nearest the sound before.
    const double wrapped = double(first) * kSampleSpanMs;
    // Picks the wrap count nearest the last sound. For example, last 199990 ms and wrapped 1000 ms
    // give round(1.99) = 2, so the result is 201000 ms.
    const double turns = std::round((m_lastSoundMs - wrapped) / kSampleSpanMs);
    m_lastSoundMs = wrapped + turns * kSampleSpanMs;
    m_sounds.push_back({m_lastSoundMs, block.timecode, block.samples});
}

void PacingSimulation::sendVideo(FrameEntry& entry, int64_t timecode)
{
    m_pictures.push_back({entry.time, timecode});
}

void PacingSimulation::repeatVideo(int64_t timecode)
{
    m_repeats.push_back(timecode);
}

std::vector<double> PacingSimulation::soundMinusPictureMs(double afterSeconds) const
{
    std::vector<double> skews;
    if (m_pictures.empty())
        return skews;
    // The start point is `afterSeconds`, cut to whole ms, counted from the first sent picture's
    // timecode.
    const int64_t from = m_pictures.front().timecode + int64_t(afterSeconds * 1000) * kTimecodesPerMs;
    size_t sound = 0;
    for (const Picture& picture : m_pictures) {
        const auto media = double(picture.mediaMs);
        // Both lists are walked forward only once, so this relies on sent pictures and sounds
        // rising in media time.
        while (sound + 1 < m_sounds.size() && m_sounds[sound + 1].mediaMs <= media)
            ++sound;
        if (picture.timecode < from || sound >= m_sounds.size() || m_sounds[sound].mediaMs > media)
            continue;
        // The sound block's timecode plus the picture's offset into that block, in timecode units.
        const int64_t heard = m_sounds[sound].timecode + int64_t((media - m_sounds[sound].mediaMs) * kTimecodesPerMs);
        skews.push_back(double(heard - picture.timecode) / kTimecodesPerMs);
    }
    return skews;
}
