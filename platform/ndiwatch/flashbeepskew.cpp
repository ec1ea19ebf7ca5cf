/*
 * Finds flashes and beep onsets in received frames and pairs them. addVideo records the timecode
 * of a picture whose sampled mean luma rises above kFlashLuma right after a known non-flash
 * picture. addAudio records the time of each sample that turns loud after at least
 * kQuietBeforeBeep seconds of quiet, and it carries the quiet count across frames. figures() pairs
 * each flash with its nearest beep onset within kPairWindow and summarises the skews in
 * milliseconds. Beeps are sorted before pairing, so the two feeds need not be in time order.
 */
#include "flashbeepskew.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRowsSampled = 8;
constexpr int64_t kUnitsPerSecond = 10'000'000;

// The upper middle, as the rest of ndiwatch takes medians; `sorted` must not be empty.
double median(const std::vector<double>& sorted)
{
    // With four values this takes index 2, the third smallest.
    return sorted[sorted.size() / 2];
}

} // namespace

std::optional<double> FlashBeepSkew::meanLuma(const NDIlib_video_frame_v2_t& frame)
{
    const bool rgb = frame.FourCC == NDIlib_FourCC_video_type_BGRX || frame.FourCC == NDIlib_FourCC_video_type_BGRA;
    if ((!rgb && frame.FourCC != NDIlib_FourCC_video_type_UYVY) || !frame.p_data || frame.xres <= 0 || frame.yres <= 0)
        return std::nullopt;
    const int bytesPerPixel = rgb ? 4 : 2;
    // A stride of zero means packed rows: the width times 4 for BGRX and BGRA, or times 2 for
    // UYVY.
    const int stride = frame.line_stride_in_bytes ? frame.line_stride_in_bytes : frame.xres * bytesPerPixel;
    int64_t sum = 0;
    for (int r = 0; r < kRowsSampled; ++r) {
        // Rows are taken from the centres of eight equal bands; for yres 1080 they are rows 67,
        // 202, and so on up to 1012.
        const uint8_t* row = frame.p_data + int64_t(frame.yres * (2 * r + 1) / (2 * kRowsSampled)) * stride;
        for (int x = 0; x < frame.xres; ++x) {
            const uint8_t* p = row + x * bytesPerPixel;
            // BT.709 weights in 1/256ths for B, G, R; UYVY's Y is every second byte.
            sum += rgb ? (19 * p[0] + 183 * p[1] + 54 * p[2]) / 256 : p[1];
        }
    }
    return double(sum) / (double(kRowsSampled) * frame.xres);
}

void FlashBeepSkew::addVideo(const NDIlib_video_frame_v2_t& frame)
{
    const std::optional<double> luma = meanLuma(frame);
    if (!luma) {
        // An unreadable picture forgets the state, so a flash right after it is not counted until
        // a known non-flash picture has been seen.
        m_lastWasFlash.reset();
        return;
    }
    const bool flash = *luma > kFlashLuma;
    // An empty optional is not equal to false, so a flash counts only when the previous picture
    // was known to be dark.
    if (flash && m_lastWasFlash == false)
        m_flashes.push_back(frame.timecode);
    m_lastWasFlash = flash;
}

void FlashBeepSkew::addAudio(const NDIlib_audio_frame_v2_t& frame)
{
    if (!frame.p_data || frame.sample_rate <= 0 || frame.no_channels <= 0)
        return;
    // At 48000 Hz this asks for 14400 quiet samples.
    const auto quietNeeded = int64_t(std::ceil(kQuietBeforeBeep * frame.sample_rate));
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.p_data);
    for (int i = 0; i < frame.no_samples; ++i) {
        bool loud = false;
        for (int c = 0; c < frame.no_channels && !loud; ++c) {
            const float* channel = reinterpret_cast<const float*>(bytes + int64_t(c) * frame.channel_stride_in_bytes);
            // Scanning stops at the first loud channel.
            loud = std::fabs(channel[i]) >= kBeepLevel;
        }
        if (!loud) {
            ++m_quietSamples;
            continue;
        }
        if (m_quietSamples >= quietNeeded)
            m_beeps.push_back(frame.timecode + (i * kUnitsPerSecond + frame.sample_rate / 2) / frame.sample_rate);
        // Every loud sample resets the quiet count, so a beep that goes on does not trigger again.
        m_quietSamples = 0;
    }
}

std::optional<FlashBeepFigures> FlashBeepSkew::figures() const
{
    if (m_flashes.empty() && m_beeps.empty())
        return std::nullopt;
    FlashBeepFigures figures;
    figures.flashes = m_flashes.size();
    figures.beeps = m_beeps.size();
    // The member is copied because the method is const and lower_bound needs a sorted range.
    std::vector<int64_t> beeps = m_beeps;
    std::sort(beeps.begin(), beeps.end());
    std::vector<double> skews;
    for (const int64_t flash : m_flashes) {
        const auto after = std::lower_bound(beeps.begin(), beeps.end(), flash);
        std::optional<int64_t> nearest;
        if (after != beeps.end())
            nearest = *after - flash;
        // The earlier beep wins only when it is strictly closer, so ties go to the later beep. For
        // a flash at 1000 with beeps at 900 and 1100, the skew is +100.
        if (after != beeps.begin() && (!nearest || flash - *(after - 1) < *nearest))
            nearest = *(after - 1) - flash;
        if (nearest && std::llabs(*nearest) <= kPairWindow)
            skews.push_back(double(*nearest) / 1e4);
    }
    figures.pairs = skews.size();
    if (skews.empty())
        return figures;
    std::sort(skews.begin(), skews.end());
    figures.medianMs = median(skews);
    for (double& skew : skews)
        skew = std::fabs(skew);
    std::sort(skews.begin(), skews.end());
    figures.medianAbsMs = median(skews);
    // Nearest rank is the index ceil(n·95/100) − 1: n=10 gives index 9, the largest, and n=20
    // gives index 18.
    figures.p95AbsMs = skews[(skews.size() * 95 + 99) / 100 - 1];
    return figures;
}
