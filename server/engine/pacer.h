#pragma once
// Decides on every tick what leaves a line's buffer: waits for both media, holds the start
// delay, empties the buffer past the maximum delay, and hands on one picture with the audio
// due by its time.

#include <atomic>
#include <climits>
#include <cstdint>

class FRMArray;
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

    bool isStarted() const { return m_started.load(); }
    // Before pacing starts: lets go of media older than the latest of each medium in use
    // (not counted as drops).
    void dropBacklog(bool withAudio);
    Step pace();
    void videoOnlyStep();
    void requestBufferReset() { m_resetRequest.store(true); }

private:
    void startWithAudio();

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
};
