/*
 * Collects what a receiver got. addVideo and addAudio record the latest format and counts, each
 * channel's peak and sum of squares, and a window of timecode-minus-arrival leads for each stream.
 * Each frame also goes to the flash/beep detector. report() derives the picture rate, the levels,
 * the A/V offset and the flash/beep figures without changing this state. ReceiveReport::text()
 * prints the report and leaves out the lines it has no data for.
 */
#include "receivestatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

double decibels(double ratio)
{
    // A ratio of 0.5 gives about −6.0 dB, and zero gives −infinity, which prints as "-inf".
    return ratio > 0 ? 20.0 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

int64_t median(std::deque<int64_t> values)
{
    // The deque is taken by value so nth_element can reorder a copy. An even count takes the upper
    // middle, and the deque must not be empty.
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::string fourccText(uint32_t fourcc)
{
    std::string text;
    // Always four characters, even for a FourCC of zero.
    for (int i = 0; i < 4; ++i)
        text += char((fourcc >> (8 * i)) & 0xff);
    return text;
}

std::string levelText(double db)
{
    char text[32];
    if (std::isinf(db))
        return "-inf";
    std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}

} // namespace

void ReceiveStatistics::keep(std::deque<int64_t>& leads, int64_t timecode, Clock::time_point arrival)
{
    // Arrival is converted to 100 ns units since the clock's epoch. A single lead means little,
    // but the epoch cancels when the video and audio medians are subtracted.
    const int64_t arrivalUnits =
        std::chrono::duration_cast<std::chrono::nanoseconds>(arrival.time_since_epoch()).count() / 100;
    leads.push_back(timecode - arrivalUnits);
    // Only the last kTimecodesKept leads stay, so the median follows recent frames.
    if (leads.size() > kTimecodesKept)
        leads.pop_front();
}

void ReceiveStatistics::addVideo(const NDIlib_video_frame_v2_t& frame, Clock::time_point arrival)
{
    // The format fields hold the latest picture's values.
    m_report.xres = frame.xres;
    m_report.yres = frame.yres;
    m_report.fourcc = uint32_t(frame.FourCC);
    m_report.rateN = frame.frame_rate_N;
    m_report.rateD = frame.frame_rate_D;
    ++m_report.pictures;
    if (!m_firstPicture)
        m_firstPicture = arrival;
    m_lastPicture = arrival;
    keep(m_videoLeads, frame.timecode, arrival);
    m_flashBeep.addVideo(frame);
}

void ReceiveStatistics::addAudio(const NDIlib_audio_frame_v2_t& frame, Clock::time_point arrival)
{
    m_report.sampleRate = frame.sample_rate;
    m_report.channels = frame.no_channels;
    // A negative sample count counts as zero.
    m_report.samples += uint64_t(std::max(frame.no_samples, 0));
    const size_t channels = size_t(std::max(frame.no_channels, 0));
    // The channel vectors only grow, so a later frame with fewer channels leaves the extra
    // channels as they were.
    if (m_peak.size() < channels) {
        m_peak.resize(channels, 0.0);
        m_sumOfSquares.resize(channels, 0.0);
    }
    for (size_t c = 0; frame.p_data && c < channels; ++c) {
        const float* samples = reinterpret_cast<const float*>(
            reinterpret_cast<const uint8_t*>(frame.p_data) + c * size_t(frame.channel_stride_in_bytes));
        for (int i = 0; i < frame.no_samples; ++i) {
            const double s = samples[i];
            m_peak[c] = std::max(m_peak[c], std::fabs(s));
            m_sumOfSquares[c] += s * s;
        }
    }
    keep(m_audioLeads, frame.timecode, arrival);
    m_flashBeep.addAudio(frame);
}

ReceiveReport ReceiveStatistics::report() const
{
    ReceiveReport report = m_report;
    if (m_firstPicture && report.pictures > 1) {
        const double seconds = std::chrono::duration<double>(m_lastPicture - *m_firstPicture).count();
        if (seconds > 0)
            report.picturesPerSecond = double(report.pictures - 1) / seconds;
    }
    for (size_t c = 0; c < m_peak.size(); ++c) {
        // Each channel's sum is divided by the total sample count across all frames.
        const double meanSquare = report.samples ? m_sumOfSquares[c] / double(report.samples) : 0.0;
        report.levels.push_back({decibels(m_peak[c]), decibels(std::sqrt(meanSquare))});
    }
    if (!m_videoLeads.empty() && !m_audioLeads.empty())
        report.avOffsetMs = double(median(m_videoLeads) - median(m_audioLeads)) / 10000.0;
    report.flashBeep = m_flashBeep.figures();
    return report;
}

std::string ReceiveReport::text() const
{
    char line[256];
    std::string text;
    if (pictures) {
        std::snprintf(line, sizeof line, "video: %dx%d %s, frame rate %d/%d, %llu pictures, %.2f pictures/s\n", xres,
                      yres, fourccText(fourcc).c_str(), rateN, rateD, static_cast<unsigned long long>(pictures),
                      picturesPerSecond);
        text += line;
    } else {
        text += "video: none\n";
    }
    if (samples) {
        std::snprintf(line, sizeof line, "audio: %d Hz, %d channels, planar float, %llu samples\n", sampleRate,
                      channels, static_cast<unsigned long long>(samples));
        text += line;
        for (size_t c = 0; c < levels.size(); ++c) {
            std::snprintf(line, sizeof line, "audio level ch%zu: peak %s dBFS, rms %s dBFS\n", c + 1,
                          levelText(levels[c].peakDb).c_str(), levelText(levels[c].rmsDb).c_str());
            text += line;
        }
    } else {
        text += "audio: none\n";
    }
    // The offset line appears only when both streams arrived, and the skew line below only when
    // there was a pair.
    if (avOffsetMs) {
        std::snprintf(line, sizeof line, "A/V offset: %+.1f ms (picture timecodes ahead of sound)\n", *avOffsetMs);
        text += line;
    }
    if (flashBeep) {
        std::snprintf(line, sizeof line, "flash/beep: %zu flashes, %zu beeps, %zu pairs\n", flashBeep->flashes,
                      flashBeep->beeps, flashBeep->pairs);
        text += line;
    }
    if (flashBeep && flashBeep->pairs) {
        std::snprintf(line, sizeof line,
                      "flash/beep skew: median %+.1f ms (beep onset less flash), |skew| median %.1f ms, p95 %.1f ms\n",
                      flashBeep->medianMs, flashBeep->medianAbsMs, flashBeep->p95AbsMs);
        text += line;
    }
    return text;
}
