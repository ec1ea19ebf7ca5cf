/*
 * Brings decoded sound to 48 kHz planar float through one swresample context, in pieces no longer
 * than the byte limit allows. convert() checks each frame against the rate, format and layout the
 * context was built for. On a change it drains the old context with flush() and rebuilds it
 * through setUp(). Each swr_convert call takes a chunk of input and passes any output to the
 * caller's callback, with the time of its first sample less the resampler's delay. A failure is
 * logged, its text is kept for error(), and the resampler is dropped.
 */
#include "soundconverter.h"

#include <QDebug>
#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
}

namespace {
// swr_get_delay in this many units a second: microseconds, well below a sample at 48 kHz.
constexpr int64_t kDelayUnits = 1000000;
// A piece shorter than this would be all resampler overhead.
constexpr int kLeastPieceSamples = 256;

QString ffmpegError(int ret)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(ret, text, sizeof(text));
    return QString::fromUtf8(text);
}

QString describe(const AVFrame* frame)
{
    const char* format = av_get_sample_fmt_name(AVSampleFormat(frame->format));
    return QString("%1 Hz, %2, %3 channels")
        .arg(frame->sample_rate)
        .arg(format ? format : "unknown format")
        .arg(frame->ch_layout.nb_channels);
}
}

SoundConverter::SoundConverter(int maxPieceBytes) : m_maxPieceBytes(maxPieceBytes) {}

SoundConverter::~SoundConverter()
{
    reset();
}

void SoundConverter::reset()
{
    m_resampler.reset();
    m_piece.reset();
    m_inRate = 0;
    m_inFormat = -1;
    av_channel_layout_uninit(&m_inLayout);
    m_channels = 0;
    m_nextInputMs = -1.0;
}

bool SoundConverter::fail(const QString& what, int ret)
{
    m_error = ret < 0 ? what + ": " + ffmpegError(ret) : what;
    qWarning() << "-- SOUND CONVERSION:" << m_error;
    // Without a resampler sameInput() is false, so the next frame sets everything up anew.
    m_resampler.reset();
    return false;
}

double SoundConverter::heldBackMs() const
{
    // The delay is turned from microseconds to ms, e.g. 2000 units give 2.0 ms; it is zero when
    // nothing is set up.
    return m_resampler ? double(swr_get_delay(m_resampler.get(), kDelayUnits)) * 1000.0 / double(kDelayUnits) : 0.0;
}

bool SoundConverter::sameInput(const AVFrame* frame) const
{
    return m_resampler && frame->sample_rate == m_inRate && frame->format == m_inFormat
           && av_channel_layout_compare(&frame->ch_layout, &m_inLayout) == 0;
}

bool SoundConverter::setUp(const AVFrame* frame)
{
    reset();
    const auto format = AVSampleFormat(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    if (frame->sample_rate <= 0 || channels <= 0 || !av_get_sample_fmt_name(format))
        return fail("cannot convert sound of " + describe(frame));
    // Out in the same layout, so that nothing is mixed; a layout without a known order is
    // taken as the usual one for its channel count.
    AVChannelLayout layout{};
    int ret = 0;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && av_channel_layout_check(&frame->ch_layout))
        ret = av_channel_layout_copy(&layout, &frame->ch_layout);
    else
        av_channel_layout_default(&layout, channels);
    SwrContext* resampler = nullptr;
    if (ret >= 0)
        ret = swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLTP, kOutputRate, &layout, format,
                                  frame->sample_rate, 0, nullptr);
    // Owning the context here frees it on every early return; it moves to m_resampler only once
    // every step has succeeded.
    ff::SwrContextPtr owned(resampler);
    if (ret >= 0)
        ret = swr_init(resampler);
    if (ret < 0) {
        av_channel_layout_uninit(&layout);
        return fail("cannot set up the resampler for " + describe(frame), ret);
    }

    m_piece = ff::makeFrame();
    m_piece->format = AV_SAMPLE_FMT_FLTP;
    m_piece->sample_rate = kOutputRate;
    ret = av_channel_layout_copy(&m_piece->ch_layout, &layout);
    av_channel_layout_uninit(&layout);
    // pieceSamples() divides by m_channels, so it is set first: e.g. 163840 bytes and 2 channels
    // give 163840 / (2 * 4) = 20480 samples a channel.
    m_channels = channels;
    m_piece->nb_samples = pieceSamples();
    if (ret < 0 || m_piece->nb_samples < kLeastPieceSamples || (ret = av_frame_get_buffer(m_piece.get(), 0)) < 0) {
        m_piece.reset();
        m_channels = 0;
        return fail("cannot hold converted sound of " + describe(frame), ret);
    }

    if ((ret = av_channel_layout_copy(&m_inLayout, &frame->ch_layout)) < 0) {
        m_piece.reset();
        m_channels = 0;
        return fail("cannot keep the channel layout of " + describe(frame), ret);
    }
    m_resampler = std::move(owned);
    m_inRate = frame->sample_rate;
    m_inFormat = frame->format;
    m_in.assign(size_t(channels), nullptr);
    qDebug() << "-- SOUND:" << describe(frame) << "to 48000 Hz planar float";
    return true;
}

bool SoundConverter::convert(const AVFrame* frame, double timeMs, const Output& output)
{
    // An empty frame changes nothing, not even the next input time.
    if (frame->nb_samples <= 0)
        return true;
    if (!sameInput(frame)) {
        // What the resampler for the old sound still holds goes out first, where it belongs.
        if (m_resampler && !flush(output))
            return false;
        if (!setUp(frame))
            return false;
    }
    const auto format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int bytesPerSample = av_get_bytes_per_sample(format);
    const int capacity = pieceSamples();
    // As much input a call as gives at most a piece out, with room for what is held back.
    const int inChunk = std::max(1, int(int64_t(capacity / 2) * m_inRate / kOutputRate));
    int done = 0;
    while (done < frame->nb_samples) {
        int count = std::min(frame->nb_samples - done, inChunk);
        // Halves the chunk while the output it would give exceeds the piece.
        while (count > 1 && swr_get_out_samples(m_resampler.get(), count) > capacity)
            count /= 2;
        if (planar) {
            for (int c = 0; c < m_channels; ++c)
                m_in[size_t(c)] = frame->extended_data[c] + size_t(done) * size_t(bytesPerSample);
        } else {
            m_in[0] = frame->extended_data[0] + size_t(done) * size_t(bytesPerSample) * size_t(m_channels);
        }
        // The next sample out is the input from that far back.
        const double firstMs = timeMs + double(done) * 1000.0 / m_inRate - heldBackMs();
        const int got = swr_convert(m_resampler.get(), m_piece->extended_data, capacity, m_in.data(), count);
        if (got < 0)
            return fail("cannot convert sound of " + describe(frame), got);
        if (got > 0) {
            // The one piece frame is reused: its count is set to this call's output before the
            // callback sees it.
            m_piece->nb_samples = got;
            output(m_piece.get(), firstMs);
        }
        done += count;
    }
    // This ignores what is held back; flush() subtracts that.
    m_nextInputMs = timeMs + double(frame->nb_samples) * 1000.0 / m_inRate;
    return true;
}

bool SoundConverter::flush(const Output& output)
{
    if (!m_resampler)
        return true;
    // The drained samples are the tail of the last input, so the first of them starts heldBackMs
    // before its end.
    double firstMs = m_nextInputMs - heldBackMs();
    const int capacity = pieceSamples();
    for (;;) {
        const int got = swr_convert(m_resampler.get(), m_piece->extended_data, capacity, nullptr, 0);
        if (got < 0)
            return fail("cannot give out the sound held back", got);
        if (got == 0)
            break;
        m_piece->nb_samples = got;
        output(m_piece.get(), firstMs);
        // Later pieces follow on at the output rate, e.g. 480 samples add 10 ms.
        firstMs += double(got) * 1000.0 / kOutputRate;
    }
    // reset() clears the next input time, so it is kept across the reset for a following frame
    // without a time.
    const double next = m_nextInputMs;
    reset();
    m_nextInputMs = next;
    return true;
}
