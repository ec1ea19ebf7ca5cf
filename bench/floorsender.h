#pragma once
// The floor of sending one line to NDI: the sample demuxed and decoded in a loop on a thread of
// its own, each picture handed straight to a clocked sender as YV12 and each audio frame as
// planar float. No relay, RTMP, pools or pacing: what any sender of these pictures must pay.

#include "ffmpegptr.h"
#include "ndiruntime.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class FloorSender
{
public:
    // Opens the source `name` on the runtime in use and starts sending at once.
    FloorSender(const QString& sample, const std::string& name, int fps);
    ~FloorSender();
    FloorSender(const FloorSender&) = delete;
    FloorSender& operator=(const FloorSender&) = delete;

    int64_t sentPictures() const { return m_sentPictures.load(); }
    int receiverCount() const;
    // The thread gave up on an FFmpeg or NDI error (said on stderr).
    bool failed() const { return m_failed.load(); }

private:
    static NDIlib_send_instance_t createSender(const std::string& name);
    void run();
    bool openInput();
    bool openDecoder(int stream, ff::CodecContextPtr& decoder);
    bool rewind();
    // Sends `packet` (null: drains) and hands on every frame it yields.
    bool decode(AVCodecContext* decoder, const AVPacket* packet, bool video);
    bool sendPicture(const AVFrame* frame);
    bool sendAudio(const AVFrame* frame);
    bool fail(const char* what, int code);

    const std::string m_sample;
    const std::string m_name; // the runtime reads it for as long as the sender lives
    const int m_fps;
    const NDIlib_send_instance_t m_sender;

    // Thread only.
    ff::InputContextPtr m_input;
    int m_videoStream = -1;
    int m_audioStream = -1;
    ff::CodecContextPtr m_videoDecoder;
    ff::CodecContextPtr m_audioDecoder;
    ff::FramePtr m_frame = ff::makeFrame();
    std::vector<uint8_t> m_picture;
    std::vector<float> m_audio;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<int64_t> m_sentPictures{0};
    std::thread m_thread;
};
