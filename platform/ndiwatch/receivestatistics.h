#pragma once
// What a receiver saw of one source: picture size, layout and rate, sound format and level,
// and how the pictures' timecodes stand to the sound's.

#include "flashbeepskew.h"
#include "nditypes.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

struct AudioLevel
{
    double peakDb = 0; // dBFS; minus infinity for silence
    double rmsDb = 0;
};

struct ReceiveReport
{
    int xres = 0;
    int yres = 0;
    uint32_t fourcc = 0;
    int rateN = 0;
    int rateD = 0;
    uint64_t pictures = 0;
    double picturesPerSecond = 0; // over the arrivals, first to last

    int sampleRate = 0;
    int channels = 0;
    uint64_t samples = 0; // per channel
    std::vector<AudioLevel> levels; // per channel

    // How far the pictures' timecodes run ahead of the sound's, for what arrives at the same
    // moment (median, ms); none until both have arrived.
    std::optional<double> avOffsetMs;
    // A/V sync by flashes and beeps, when the source shows any.
    std::optional<FlashBeepFigures> flashBeep;

    // The report as ndiwatch prints it.
    std::string text() const;
};

class ReceiveStatistics
{
public:
    using Clock = std::chrono::steady_clock;
    // How many of the latest frames of each kind the timecode comparison keeps.
    static constexpr size_t kTimecodesKept = 4096;

    void addVideo(const NDIlib_video_frame_v2_t& frame, Clock::time_point arrival);
    void addAudio(const NDIlib_audio_frame_v2_t& frame, Clock::time_point arrival);
    ReceiveReport report() const;

private:
    static void keep(std::deque<int64_t>& leads, int64_t timecode, Clock::time_point arrival);

    ReceiveReport m_report;
    std::optional<Clock::time_point> m_firstPicture;
    Clock::time_point m_lastPicture;
    std::vector<double> m_peak;
    std::vector<double> m_sumOfSquares;
    // Each frame's timecode less its arrival time, in 100 ns units.
    std::deque<int64_t> m_videoLeads;
    std::deque<int64_t> m_audioLeads;
    FlashBeepSkew m_flashBeep;
};
