#pragma once
// One FFmpeg decoder of a connection, in software or on a hardware device whose pictures
// are copied back to system memory.

#include "ffmpegptr.h"

#include <QString>
#include <functional>

extern "C" {
#include <libavutil/hwcontext.h>
}

class Decoder
{
public:
    using WarningSink = std::function<void(const QString& title, const QString& text)>;
    enum class Result { Ok, SendFailed, ReceiveFailed };

    // `warn` receives the messages meant for the user; `stopStream` is called when the hardware
    // offers no surface format that the device can use.
    Decoder(WarningSink warn, std::function<void()> stopStream);

    // Opens a video decoder; falls back to software when the device type is unusable.
    // Returns false when the decoder could not be opened.
    bool openVideo(const AVCodec* codec, const AVCodecParameters* params, AVHWDeviceType deviceType, int threads);
    bool openAudio(const AVCodec* codec, const AVCodecParameters* params);

    // Sends one packet and hands every frame it yields to `onFrame` (in system memory).
    Result decode(const AVPacket* packet, const std::function<void(AVFrame*)>& onFrame);

    AVHWDeviceType deviceType() const { return m_deviceType; }

private:
    static AVPixelFormat get_hw_format(AVCodecContext* context, const AVPixelFormat* formats);
    AVPixelFormat findHardwareFormat(const AVCodec* codec) const;
    bool createDevice();

    WarningSink m_warn;
    std::function<void()> m_stopStream;
    AVHWDeviceType m_deviceType = AV_HWDEVICE_TYPE_NONE;
    AVPixelFormat m_hwPixFmt = AV_PIX_FMT_NONE;
    ff::CodecContextPtr m_context;
    ff::BufferRefPtr m_device;
    ff::FramePtr m_frame = ff::makeFrame();
    ff::FramePtr m_transfer = ff::makeFrame();
};
