/*
 * Sends NDI sound and pictures from a thread of its own. The constructor creates the sender and
 * starts run only when creation succeeded. run builds both frames once, then on every tick sends
 * one audio frame and one video frame for the same moment and sleeps until the next absolute
 * deadline. The destructor sets the stop flag, joins the thread and only then destroys the sender,
 * so the thread never sends on a destroyed instance.
 */
#include "testndisender.h"

#include <chrono>
#include <cmath>

// Milliseconds become 100 ns units at 10000 per millisecond, so a 40 ms lead is 400000.
TestNdiSender::TestNdiSender(const NdiFunctions& ndi, const std::string& name, std::vector<float> amplitudes,
                             int videoLeadMs, bool flashAndBeep)
    : m_ndi(ndi),
      m_name(name),
      m_amplitudes(std::move(amplitudes)),
      m_videoLead(int64_t(videoLeadMs) * 10000),
      m_flashAndBeep(flashAndBeep)
{
    // The fields are, in order, the name, no groups, and both clock flags off: run paces itself
    // with sleep_until instead.
    const NDIlib_send_create_t create{m_name.c_str(), nullptr, false, false};
    m_sender = m_ndi.send_create(&create);
    if (m_sender)
        m_thread = std::thread(&TestNdiSender::run, this);
}

TestNdiSender::~TestNdiSender()
{
    // The loop reads the flag once per frame, so the join can wait up to one frame period, about
    // 33 ms.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_sender)
        m_ndi.send_destroy(m_sender);
}

void TestNdiSender::run()
{
    using Clock = std::chrono::steady_clock;
    // Y 120, Cb 90, Cr 200: a saturated orange away from the edges of the range.
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 2);
    // UYVY packs two pixels in four bytes, U Y V Y, so each group of 90, 120, 200, 120 is two
    // pixels with luma 120.
    for (size_t i = 0; i + 3 < picture.size(); i += 4) {
        picture[i] = 90;
        picture[i + 1] = 120;
        picture[i + 2] = 200;
        picture[i + 3] = 120;
    }
    // Y 235 with neutral chroma: white.
    std::vector<uint8_t> flash(picture.size());
    for (size_t i = 0; i < flash.size(); ++i)
        flash[i] = i % 2 ? 235 : 128;
    const int channels = int(m_amplitudes.size());
    std::vector<float> sound;
    constexpr int kBeepSamples = kSampleRate / 20;
    const double radiansPerSample = 2 * M_PI * 1000.0 / kSampleRate;
    // Starting one burst length in the past makes s - beepStart at least kBeepSamples for every s
    // from 0 on, so there is silence until the first flash.
    int64_t beepStart = -kBeepSamples;
    const auto wave = [&](int64_t s) {
        if (!m_flashAndBeep)
            return std::sin(radiansPerSample * double(s));
        return s - beepStart < kBeepSamples ? std::cos(radiansPerSample * double(s - beepStart)) : 0.0;
    };
    const auto start = Clock::now();
    int64_t sample = 0;
    for (int64_t n = 0; !m_stop.load(); ++n) {
        // Timecode is in 100 ns units. For frame 1 it is 10000000 * 1001 / 30000 = 333666 after
        // integer division.
        const int64_t timecode = n * 10000000 * kRateD / kRateN;
        // The first picture at or after a whole second.
        const bool flashing = m_flashAndBeep && n * kRateD % kRateN < kRateD;
        if (flashing)
            beepStart = sample;
        // Frame ends are computed cumulatively, so the rounding never drifts. 48000 * 1001 / 30000
        // is 1601.6, which gives frames of 1601, then 1602, and so on.
        const int64_t nextSample = (n + 1) * kSampleRate * kRateD / kRateN;
        const int samples = int(nextSample - sample);
        sound.assign(size_t(samples) * size_t(channels), 0.0f);
        // Planar layout: channel c's samples sit together from c * samples on, which matches the
        // stride of samples * 4 bytes per float.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                sound[size_t(c * samples + i)] = m_amplitudes[size_t(c)] * float(wave(sample + i));
        sample = nextSample;

        NDIlib_audio_frame_v2_t audio{};
        audio.sample_rate = kSampleRate;
        audio.no_channels = channels;
        audio.no_samples = samples;
        audio.timecode = timecode;
        audio.p_data = sound.data();
        audio.channel_stride_in_bytes = samples * 4;
        m_ndi.send_send_audio_v2(m_sender, &audio);

        NDIlib_video_frame_v2_t video{};
        video.xres = kWidth;
        video.yres = kHeight;
        video.FourCC = NDIlib_FourCC_video_type_UYVY;
        video.frame_rate_N = kRateN;
        video.frame_rate_D = kRateD;
        video.frame_format_type = NDIlib_frame_format_type_progressive;
        video.timecode = timecode + m_videoLead;
        video.p_data = flashing ? flash.data() : picture.data();
        video.line_stride_in_bytes = kWidth * 2;
        m_ndi.send_send_video_v2(m_sender, &video);

        // The deadlines are measured from start, not from the last wake-up, so any oversleep is
        // not carried into later frames.
        std::this_thread::sleep_until(start + std::chrono::microseconds((n + 1) * 1000000 * kRateD / kRateN));
    }
}
