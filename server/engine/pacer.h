#pragma once
// Decides at each frame slot of our clock what leaves a line's buffer. Waits for the media,
// holds the start delay, and then plays the media out at the moment it is due by a playout
// clock that follows the publisher's clock (DriftControl): sound through a resampler that keeps
// pace with it, one picture a slot, dropping or repeating one when the pictures drift half a
// frame from the sound. Slots are absolute deadlines: a late step sends what is due at once,
// and a picture whose slot has passed is dropped. Past the maximum delay, or on request, the
// buffer is emptied and filled again.

#include "audiocompensator.h"
#include "driftcontrol.h"
#include "playoutclock.h"

#include <atomic>
#include <climits>
#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

class FRMArray;
class LatencyProbe;
class MediaSink;
struct FrameEntry;
struct StreamTiming;

class Pacer
{
public:
    // The least a line buffers before it plays, whatever its start delay.
    static constexpr double kMinimumFill = 100.0;
    static constexpr int kDueTolerance = 5;
    // A picture correction in one direction is not undone by one in the other within this.
    static constexpr int64_t kNoHuntingNs = 60LL * 1000000000;

    Pacer(FRMArray& video, FRMArray& audio, StreamTiming& timing, MediaSink& sink);

    // Per connection, before pacing starts.
    void configure(int startDelay, int maxDelay);
    void setMedia(AVRational frameRate, bool withAudio);
    // From the pacing thread, at any time: the line goes on with its pictures only, whatever
    // sound is still buffered is let go.
    void dropSound();
    // From the pacing thread: sound that came late joins; a line already playing its pictures
    // fills again, so that both start together.
    void takeSound();
    bool withAudio() const { return m_withAudio.load(); }
    // For measurements; none in the program.
    void setProbe(LatencyProbe* probe) { m_probe.store(probe); }

    bool isStarted() const { return m_phase.load() != Phase::Waiting; }
    // Before pacing starts: lets go of media older than the latest of each medium in use
    // (not counted as drops).
    void dropBacklog(bool withAudio);
    // One step at `nowNs` of the steady clock; returns when the next one is due.
    int64_t step(int64_t nowNs);
    void requestBufferReset() { m_resetRequest.store(true); }

    // Since construction, for the line's figures and for measurements.
    int64_t bufferResets() const { return m_bufferResets.load(); }
    // Times a pool ran dry while playing, so that the line filled up again.
    int64_t underruns() const { return m_underruns.load(); }
    // Pictures let go because the step came after their slot.
    int64_t lateDrops() const { return m_lateDrops.load(); }
    // Pictures dropped or shown twice to stay with the sound.
    int64_t pictureDrops() const { return m_pictureDrops.load(); }
    int64_t pictureRepeats() const { return m_pictureRepeats.load(); }
    double playRatio() const { return m_playRatio.load(); }
    // Buffer level (newest media in ms ahead of the playout clock), mean of the last second.
    double bufferLevel() const { return m_bufferLevel.load(); }
    double setPoint() const;

private:
    enum class Phase { Waiting, Filling, Playing };
    enum class Correction { None, Drop, Repeat };

    bool readyToStart() const;
    void flushBeforeStart();
    bool filled() const;
    void beginPlayout(int64_t nowNs);
    int64_t play(int64_t nowNs);
    bool emptyOnRequest();
    int64_t slotStart(int64_t slot) const;
    int64_t slotAt(int64_t nowNs) const;
    int64_t timecodeAt(int64_t wallNs) const;
    double newestReceived(int64_t atNs) const;
    int64_t sendAudioDue(double dueMs);
    void sendAudio(const FrameEntry& entry);
    int64_t sendPicture(double dueMs, int64_t slotNs, bool late);
    bool allows(Correction correction, int64_t slotNs) const;
    void report(int64_t audioMs, int64_t videoMs) const;

    FRMArray& m_video;
    FRMArray& m_audio;
    StreamTiming& m_timing;
    MediaSink& m_sink;

    std::atomic<int> m_startDelay{0};
    std::atomic<int> m_maxDelay{INT_MAX};
    std::atomic<bool> m_withAudio{true};
    AVRational m_rate{30, 1};
    double m_frameMs = 1000.0 / 30;
    std::atomic<Phase> m_phase{Phase::Waiting};
    std::atomic<bool> m_resetRequest{false};
    std::atomic<LatencyProbe*> m_probe{nullptr};

    // Pacing thread only, from the start of playout.
    PlayoutClock m_clock;
    DriftControl m_control;
    AudioCompensator m_compensator;
    int64_t m_slotOrigin = 0;
    int64_t m_lastSlot = -1;
    int64_t m_timecodeOrigin = 0;
    int64_t m_audioOrigin = -1;  // where the first sound sent plays; -1 before
    int64_t m_audioSamplesOut = 0;
    double m_soundInMs = -1.0;  // media time of the next sound sample in; -1 before
    bool m_pictureShown = false;
    Correction m_lastCorrection = Correction::None;
    int64_t m_lastCorrectionNs = 0;

    std::atomic<int64_t> m_bufferResets{0};
    std::atomic<int64_t> m_underruns{0};
    std::atomic<int64_t> m_lateDrops{0};
    std::atomic<int64_t> m_pictureDrops{0};
    std::atomic<int64_t> m_pictureRepeats{0};
    std::atomic<double> m_playRatio{1.0};
    std::atomic<double> m_bufferLevel{0.0};
};
