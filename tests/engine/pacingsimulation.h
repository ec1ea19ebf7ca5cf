#pragma once
// A line's pacing run on a clock of our own, hours in seconds: a publisher whose clock runs
// `drift` off ours sends pictures and 1024-sample stereo sound that arrive a little late by
// chance; each pacing step runs when it asks to, or late when told. Every sound sample carries
// its own media time, so where the sound ends up can be read back after resampling.

#include "frmarray.h"
#include "mediasink.h"
#include "pacer.h"
#include "streamtiming.h"

#include <climits>
#include <random>
#include <vector>

class PacingSimulation : public MediaSink
{
public:
    struct Options
    {
        AVRational rate{30, 1};
        double drift = 0.0;         // 0.001: the publisher's clock runs 0.1 % fast
        int startDelay = 100;
        int maxDelay = INT_MAX;
        bool withAudio = true;
        double arrivalJitterMs = 10.0;  // each piece of media arrives up to this much late
    };
    struct Picture
    {
        int64_t mediaMs;
        int64_t timecode;  // 100 ns
    };
    struct Sound
    {
        double mediaMs;    // of its first sample
        int64_t timecode;  // of its first sample
        int samples;
    };
    struct Step
    {
        int64_t nowNs;
        double ratio;
        double levelMs;
    };

    explicit PacingSimulation(const Options& options);

    // Runs the steps due in the next `seconds` of our clock.
    void runFor(double seconds);
    // The next step comes this much after it asked to.
    void delayNextStep(int64_t ns) { m_nextDelay = ns; }
    double elapsedSeconds() const { return double(m_now - kOrigin) / 1e9; }

    Pacer& pacer() { return m_pacer; }
    FRMArray& videoPool() { return m_video; }
    const std::vector<Picture>& pictures() const { return m_pictures; }
    const std::vector<int64_t>& repeats() const { return m_repeats; }
    const std::vector<Sound>& sounds() const { return m_sounds; }
    int64_t soundSamples() const { return m_soundSamples; }
    const std::vector<Step>& steps() const { return m_steps; }
    // For each picture sent after `afterSeconds` of playout: when the sound of its media time
    // plays minus when it shows, in ms.
    std::vector<double> soundMinusPictureMs(double afterSeconds) const;

    void sendAudio(const AudioBlock& block) override;
    void sendVideo(FrameEntry& entry, int64_t timecode) override;
    void repeatVideo(int64_t timecode) override;

private:
    static constexpr int64_t kOrigin = 1000000000;
    void feedUntil(int64_t nowNs);
    int64_t arrival(double mediaMs);

    Options m_options;
    double m_frameMs;
    FRMArray m_video{FRMArray::kVideo};
    FRMArray m_audio{FRMArray::kAudio};
    StreamTiming m_timing;
    Pacer m_pacer;
    ff::FramePtr m_picture;
    ff::FramePtr m_sound;
    std::mt19937 m_random{7};
    int64_t m_nextPicture = 0;
    int64_t m_nextSound = 0;
    int64_t m_lastArrival = 0;
    double m_lastSoundMs = 0.0;
    int64_t m_soundSamples = 0;
    int64_t m_now = kOrigin;
    int64_t m_nextStep = kOrigin;
    int64_t m_nextDelay = 0;
    std::vector<Picture> m_pictures;
    std::vector<int64_t> m_repeats;
    std::vector<Sound> m_sounds;
    std::vector<Step> m_steps;
};
