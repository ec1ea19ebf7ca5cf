#pragma once
// Hands a connection's due media to its line's NDI source: each picture's block becomes the
// output's next buffer (the pool gets the buffer it replaces) and is sent at once, declared
// with its own size, layout and line stride and at the stream's exact rate; audio goes as
// planar float. Both carry the timecode the pacing gave
// them. With NDI off nothing is submitted, but pictures still reach the buffers that the
// preview reads.

#include "mediasink.h"

#include <ndiruntime.h>

extern "C" {
#include <libavutil/rational.h>
}

#include <atomic>

class LatencyProbe;
class NdiOutput;

class StreamSender : public MediaSink
{
public:
    // Per connection, before pacing starts.
    void configure(NdiOutput* output, AVRational frameRate, LatencyProbe* probe);
    void setNdiOff(bool off) { m_ndiOff.store(off); }

    void sendAudio(const AudioBlock& block) override;
    void sendVideo(FrameEntry& entry, int64_t timecode) override;
    void repeatVideo(int64_t timecode) override;

private:
    bool submitting(const NdiOutput* output) const;

    std::atomic<NdiOutput*> m_output{nullptr};
    std::atomic<int> m_rateN{0};
    std::atomic<int> m_rateD{1};
    std::atomic<LatencyProbe*> m_probe{nullptr};
    // The last picture sent; pacing thread only (configured before it starts).
    NDIlib_video_frame_v2_t m_lastPicture{};
    std::atomic<bool> m_ndiOff{false};
};
