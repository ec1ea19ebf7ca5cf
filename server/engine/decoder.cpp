/*
 * Wraps one FFmpeg decoder context, for video or for audio. openVideo can bind a hardware device
 * and falls back to software when the codec lacks a matching configuration or the device cannot be
 * created. get_hw_format, reached through the context's opaque pointer, picks the device's surface
 * format while decoding. decode sends one packet and hands each frame it releases to a callback,
 * copying hardware surfaces into system memory first.
 */
#include "decoder.h"

#include <QDebug>
#include <cstdio>

Decoder::Decoder(WarningSink warn, std::function<void()> stopStream)
    : m_warn(std::move(warn)), m_stopStream(std::move(stopStream))
{
}

AVPixelFormat Decoder::findHardwareFormat(const AVCodec* codec) const
{
    // Configurations are walked until FFmpeg returns none. Only a configuration usable with a
    // device context and of the chosen type counts.
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config)
            return AV_PIX_FMT_NONE;
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == m_deviceType)
            return config->pix_fmt;
    }
}

bool Decoder::createDevice()
{
    AVBufferRef* device = nullptr;
    if (av_hwdevice_ctx_create(&device, m_deviceType, nullptr, nullptr, 0) < 0)
        return false;
    m_device.reset(device);
    // The context takes its own reference, and m_device keeps the other.
    m_context->hw_device_ctx = av_buffer_ref(device);
    m_context->get_format = &Decoder::get_hw_format;
    return true;
}

bool Decoder::openVideo(const AVCodec* codec, const AVCodecParameters* params, AVHWDeviceType deviceType, int threads)
{
    m_deviceType = deviceType;
    if (m_deviceType != AV_HWDEVICE_TYPE_NONE) {
        m_hwPixFmt = findHardwareFormat(codec);
        if (m_hwPixFmt == AV_PIX_FMT_NONE) {
            m_warn("WARNING", "Decoder h264 does not support device type");
            fprintf(stderr, "Decoder %s does not support device type %s.\n", codec->name,
                    av_hwdevice_get_type_name(m_deviceType));
            // From here on the decoder is opened in software.
            m_deviceType = AV_HWDEVICE_TYPE_NONE;
        } else {
            qDebug() << "m_hw_pix_fmt:" << m_hwPixFmt;
        }
    }

    m_context.reset(avcodec_alloc_context3(codec));
    if (!m_context)
        return false;
    // The static get_hw_format finds this object through opaque.
    m_context->opaque = this;
    qDebug() << "avcodec_parameters_to_context:" << avcodec_parameters_to_context(m_context.get(), params);

    if (m_deviceType != AV_HWDEVICE_TYPE_NONE) {
        if (createDevice()) {
            qDebug() << "HW SUCCESS";
        } else {
            fprintf(stderr, "Failed to create specified HW device.\n");
            m_warn("WARNING", "HW decoder init failed.\nWill use software decoder");
            qDebug() << "HW FAILED";
            m_deviceType = AV_HWDEVICE_TYPE_NONE;
        }
    }

    // FF_THREAD_FRAME decodes several frames in parallel, at the cost of about one frame of delay
    // per extra thread.
    m_context->thread_count = threads;
    m_context->thread_type = FF_THREAD_FRAME;
    const int ret = avcodec_open2(m_context.get(), codec, nullptr);
    if (ret < 0)
        av_log(nullptr, AV_LOG_ERROR, "Cannot open video decoder\n");
    qDebug() << "DEC FLAGS:" << codec->capabilities << "max threads:" << m_context->thread_count;
    return ret >= 0;
}

bool Decoder::openAudio(const AVCodec* codec, const AVCodecParameters* params)
{
    m_context.reset(avcodec_alloc_context3(codec));
    if (!m_context)
        return false;
    avcodec_parameters_to_context(m_context.get(), params);
    const int ret = avcodec_open2(m_context.get(), codec, nullptr);
    if (ret < 0)
        av_log(nullptr, AV_LOG_ERROR, "Cannot open audio decoder\n");
    qDebug() << "RES:" << ret;
    return ret >= 0;
}

AVPixelFormat Decoder::get_hw_format(AVCodecContext* context, const AVPixelFormat* formats)
{
    auto* self = static_cast<Decoder*>(context->opaque);
    // The list FFmpeg offers ends with AV_PIX_FMT_NONE.
    for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == self->m_hwPixFmt)
            return *p;
    }
    self->m_warn("WARNING", "Failed to get HW surface format.\nPlease use software decoder");
    qDebug() << "get_hw_format:" << "Failed to get HW surface format.\n";
    // Returning NONE makes the decoding fail, and the stream is stopped as well.
    self->m_stopStream();
    return AV_PIX_FMT_NONE;
}

Decoder::Result Decoder::decode(const AVPacket* packet, const std::function<void(AVFrame*)>& onFrame)
{
    // A missing context counts as a send failure.
    if (!m_context || avcodec_send_packet(m_context.get(), packet) < 0)
        return Result::SendFailed;

    for (;;) {
        const int ret = avcodec_receive_frame(m_context.get(), m_frame.get());
        // EAGAIN means the packet is used up and EOF follows a flush; both end the call as Ok.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return Result::Ok;
        if (ret < 0)
            return Result::ReceiveFailed;

        AVFrame* picture = m_frame.get();
        // A hardware surface is copied into m_transfer together with its timestamps and other
        // properties. A failed copy drops only that frame.
        if (m_deviceType != AV_HWDEVICE_TYPE_NONE && m_frame->format == m_hwPixFmt) {
            if (av_hwframe_transfer_data(m_transfer.get(), m_frame.get(), 0) < 0) {
                qDebug() << "Error transferring the data to system memory\n";
                av_frame_unref(m_frame.get());
                continue;
            }
            av_frame_copy_props(m_transfer.get(), m_frame.get());
            picture = m_transfer.get();
        }
        onFrame(picture);
        // Both frames are emptied after the callback, so a callback that wants to keep a picture
        // must take its own reference.
        av_frame_unref(m_transfer.get());
        av_frame_unref(m_frame.get());
    }
}
