#pragma once
// Hands a connection's due media to its line's NDI source: each picture's block becomes the
// output's next buffer (the pool gets the buffer it replaces) and is sent synchronously (the
// sender's clock paces the caller); audio is sent from its pool block. With NDI off nothing is
// submitted, but pictures still reach the buffers that the preview reads.

#include "mediasink.h"

#include <ndiruntime.h>

#include <atomic>

class LatencyProbe;
class NdiOutput;
class VideoHandler;

class StreamSender : public MediaSink
{
public:
    explicit StreamSender(const VideoHandler& video);

    // Per connection, before pacing starts.
    void configure(NdiOutput* output, int fps, LatencyProbe* probe);
    void setNdiOff(bool off) { m_ndiOff.store(off); }

    void sendAudio(const FrameEntry& entry) override;
    void sendVideo(FrameEntry& entry) override;

private:
    const VideoHandler& m_video;
    std::atomic<NdiOutput*> m_output{nullptr};
    std::atomic<int> m_fps{0};
    std::atomic<LatencyProbe*> m_probe{nullptr};
    std::atomic<bool> m_ndiOff{false};
};
