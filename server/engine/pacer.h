#pragma once
// Decides on every tick what leaves a line's buffer: waits for both media, holds the start
// delay, empties the buffer past the maximum delay, and hands on one picture with the audio
// due by its time.

#include <atomic>
#include <climits>
#include <cstdint>

class FRMArray;
class LatencyProbe;
class MediaSink;
struct StreamTiming;

class Pacer
{
public:
    enum class Step { Done, BackOff };

    // Buffer below this (ms) in either pool: the step sends nothing and asks for a back-off.
    static constexpr double kMinimumFill = 100.0;
    static constexpr int kBackOffMs = 50;
    static constexpr int kDueTolerance = 5;

    Pacer(FRMArray& video, FRMArray& audio, StreamTiming& timing, MediaSink& sink);

    // Per connection, before pacing starts.
    void configure(int startDelay, int maxDelay);
    void setFrameDuration(double ms) { m_frameDuration.store(ms); }
    // For measurements; none in the program.
    void setProbe(LatencyProbe* probe) { m_probe.store(probe); }

    bool isStarted() const { return m_started.load(); }
    // Before pacing starts: lets go of media older than the latest of each medium in use
    // (not counted as drops).
    void dropBacklog(bool withAudio);
    Step pace();
    void videoOnlyStep();
    void requestBufferReset() { m_resetRequest.store(true); }

    // Since construction: times the pools were emptied (requested, or past the maximum
    // delay), and steps that backed off because a pool was below the minimum fill (without a
    // start delay, also those before the pools first filled).
    int64_t bufferResets() const { return m_bufferResets.load(); }
    int64_t underruns() const { return m_underruns.load(); }

private:
    void startWithAudio();
    void report(int64_t audioMs, int64_t videoMs) const;

    FRMArray& m_video;
    FRMArray& m_audio;
    StreamTiming& m_timing;
    MediaSink& m_sink;

    std::atomic<int> m_startDelay{0};
    std::atomic<int> m_maxDelay{INT_MAX};
    std::atomic<double> m_frameDuration{0.0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_prebufferPending{false};
    std::atomic<bool> m_resetRequest{false};
    std::atomic<LatencyProbe*> m_probe{nullptr};
    std::atomic<int64_t> m_bufferResets{0};
    std::atomic<int64_t> m_underruns{0};
};
