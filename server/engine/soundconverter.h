#pragma once
// Brings a connection's decoded sound, whatever its sample format, rate and channel layout, to
// what the audio pool stores: planar 32-bit float at 48 kHz with the same channels. Each piece
// it gives out carries the time of its first sample, with the samples that the resampler holds
// back accounted for, and fits a pool block. The resampler is made anew when the sound's rate,
// format or layout changes, after what the old one still held has been given out.
// One thread at a time (the audio decoding thread).

#include "ffmpegptr.h"

#include <QString>
#include <functional>
#include <vector>

class SoundConverter
{
public:
    static constexpr int kOutputRate = 48000;
    // A piece of converted sound (planar float, at most the piece size) and the time of its
    // first sample in ms, on the time line of the frames' times. Valid during the call only.
    using Output = std::function<void(const AVFrame* piece, double timeMs)>;

    // Pieces hold at most `maxPieceBytes` bytes of samples, all channels together.
    explicit SoundConverter(int maxPieceBytes);
    ~SoundConverter();
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;

    // Converts one decoded frame whose first sample is at `timeMs`. Returns false when its
    // sound cannot be converted; error() tells why (also logged).
    bool convert(const AVFrame* frame, double timeMs, const Output& output);
    // Gives out what the resampler still holds back and forgets it.
    bool flush(const Output& output);
    void reset();

    // The time right after the last frame converted, for a frame without a time; -1 before.
    double nextInputMs() const { return m_nextInputMs; }
    // How far behind the input the next sample out is, in ms.
    double heldBackMs() const;
    QString error() const { return m_error; }
    // Input rate, sample format and channel count the resampler is set up for.
    int inputRate() const { return m_inRate; }
    int channels() const { return m_channels; }

private:
    bool sameInput(const AVFrame* frame) const;
    bool setUp(const AVFrame* frame);
    bool fail(const QString& what, int ret = 0);
    int pieceSamples() const { return m_channels > 0 ? m_maxPieceBytes / (m_channels * int(sizeof(float))) : 0; }

    const int m_maxPieceBytes;
    ff::SwrContextPtr m_resampler;
    ff::FramePtr m_piece;  // the output buffer, pieceSamples() long
    int m_inRate = 0;
    int m_inFormat = -1;
    AVChannelLayout m_inLayout{};
    int m_channels = 0;
    double m_nextInputMs = -1.0;
    std::vector<const uint8_t*> m_in;
    QString m_error;
};
