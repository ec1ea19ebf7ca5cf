/*
 * Decodes a sample file in a loop on a thread of its own and sends each picture and audio frame to
 * one NDI sender, paced only by that sender's video clock. The constructor makes the sender and
 * starts the thread; run opens the input and both decoders, then reads packets, feeds each to its
 * stream's decoder and sends every frame decoded, and at end of file drains, flushes and seeks
 * back to the start. Each FFmpeg error goes through fail, which logs it and sets the flag other
 * threads read; the destructor sets the stop flag, joins the thread, then destroys the sender.
 */
#include "floorsender.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
// What av_err2str gives; the macro itself takes the address of a temporary, which C++ refuses.
std::string errorText(int code)
{
    // Zeroed buffer of the size FFmpeg asks for; av_make_error_string fills and returns it, and
    // the std::string copies the text before the buffer goes.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    return av_make_error_string(text, sizeof text, code);
}
} // namespace

FloorSender::FloorSender(const QString& sample, const std::string& name, int fps)
    : m_sample(sample.toStdString()), m_name(name), m_fps(fps), m_sender(createSender(m_name))
{
    if (!m_sender) {
        std::fprintf(stderr, "floor %s: the NDI runtime made no sender\n", m_name.c_str());
        m_failed.store(true);
        // Without a sender no thread starts, so the destructor skips the join.
        return;
    }
    m_thread = std::thread([this] { run(); });
}

FloorSender::~FloorSender()
{
    // Stop is set first so run and decode leave their loops; the sender is destroyed only after
    // the thread that uses it has ended.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_sender)
        ndi::api().send_destroy(m_sender);
}

int FloorSender::receiverCount() const
{
    // 0 for a sender never made; the 0 timeout asks for the count now without waiting.
    return m_sender ? ndi::api().send_get_no_connections(m_sender, 0) : 0;
}

NDIlib_send_instance_t FloorSender::createSender(const std::string& name)
{
    // Null when the runtime will not initialise, which the constructor reports.
    if (!ndi::api().initialize())
        return nullptr;
    // Clocked on video, as the engine's senders are.
    const NDIlib_send_create_t settings{name.c_str(), nullptr, true, false};
    return ndi::api().send_create(&settings);
}

void FloorSender::run()
{
    // Each step logs its own failure and sets the failed flag; the read loop never starts if any
    // fails.
    if (!openInput() || !openDecoder(m_videoStream, m_videoDecoder) || !openDecoder(m_audioStream, m_audioDecoder))
        return;
    ff::PacketPtr packet = ff::makePacket();
    if (!packet) {
        fail("av_packet_alloc", AVERROR(ENOMEM));
        return;
    }
    while (!m_stop.load()) {
        const int ret = av_read_frame(m_input.get(), packet.get());
        // End of file does not end the thread: rewind drains and seeks back, so the sample loops
        // until stop.
        if (ret == AVERROR_EOF) {
            if (!rewind())
                return;
            continue;
        }
        if (ret < 0) {
            fail("av_read_frame", ret);
            return;
        }
        bool ok = true;
        // Packets of any other stream are dropped undecoded.
        if (packet->stream_index == m_videoStream)
            ok = decode(m_videoDecoder.get(), packet.get(), true);
        else if (packet->stream_index == m_audioStream)
            ok = decode(m_audioDecoder.get(), packet.get(), false);
        // Emptied before the next read reuses the packet.
        av_packet_unref(packet.get());
        if (!ok)
            return;
    }
}

bool FloorSender::openInput()
{
    AVFormatContext* input = nullptr;
    // On failure avformat_open_input frees the context and leaves input null, so nothing is handed
    // to m_input.
    int ret = avformat_open_input(&input, m_sample.c_str(), nullptr, nullptr);
    if (ret < 0)
        return fail("avformat_open_input", ret);
    m_input.reset(input);
    if ((ret = avformat_find_stream_info(m_input.get(), nullptr)) < 0)
        return fail("avformat_find_stream_info", ret);
    // A negative stream index is itself the error code, which fail then reports.
    if ((m_videoStream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) < 0)
        return fail("av_find_best_stream (video)", m_videoStream);
    if ((m_audioStream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)) < 0)
        return fail("av_find_best_stream (audio)", m_audioStream);
    return true;
}

bool FloorSender::openDecoder(int stream, ff::CodecContextPtr& decoder)
{
    const AVCodecParameters* params = m_input->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (!codec)
        return fail("avcodec_find_decoder", AVERROR_DECODER_NOT_FOUND);
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder)
        return fail("avcodec_alloc_context3", AVERROR(ENOMEM));
    int ret = avcodec_parameters_to_context(decoder.get(), params);
    if (ret < 0)
        return fail("avcodec_parameters_to_context", ret);
    // FFmpeg chooses the threads, as the engine's lines leave it to by default.
    decoder->thread_count = 0;
    if ((ret = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
        return fail("avcodec_open2", ret);
    return true;
}

// Drains both decoders, so the last pictures of a turn are sent too, and starts the next turn.
bool FloorSender::rewind()
{
    // A null packet puts each decoder into draining, and decode sends every frame left until it
    // reports end of file.
    if (!decode(m_videoDecoder.get(), nullptr, true) || !decode(m_audioDecoder.get(), nullptr, false))
        return false;
    // After a drain a decoder refuses new packets until flushed, so without this the second turn
    // would fail at its first send.
    avcodec_flush_buffers(m_videoDecoder.get());
    avcodec_flush_buffers(m_audioDecoder.get());
    // Stream -1 with timestamp 0 seeks to the file's start; the backward flag lands on a key frame
    // at or before it.
    const int ret = av_seek_frame(m_input.get(), -1, 0, AVSEEK_FLAG_BACKWARD);
    return ret < 0 ? fail("av_seek_frame", ret) : true;
}

bool FloorSender::decode(AVCodecContext* decoder, const AVPacket* packet, bool video)
{
    int ret = avcodec_send_packet(decoder, packet);
    if (ret < 0)
        return fail("avcodec_send_packet", ret);
    // Checked between frames, so a stop need not wait for a whole drain.
    while (!m_stop.load()) {
        ret = avcodec_receive_frame(decoder, m_frame.get());
        // EAGAIN means the decoder wants another packet, EOF that a drain is done; neither is a
        // failure.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return fail("avcodec_receive_frame", ret);
        const bool sent = video ? sendPicture(m_frame.get()) : sendAudio(m_frame.get());
        // Unreffed before the next receive reuses m_frame.
        av_frame_unref(m_frame.get());
        if (!sent)
            return false;
    }
    return true;
}

// YV12: the luma plane, then V, then U, each packed to its width.
bool FloorSender::sendPicture(const AVFrame* frame)
{
    // Only planar 4:2:0 is copied; any other format stops the thread.
    if (frame->format != AV_PIX_FMT_YUV420P)
        return fail("the sample's pictures are not yuv420p", AVERROR(EINVAL));
    const int width = frame->width;
    const int height = frame->height;
    // E.g. 1280x720: luma 921600 bytes, each chroma plane 230400, buffer 1382400.
    const size_t luma = size_t(width) * size_t(height);
    const size_t chroma = luma / 4;
    m_picture.resize(luma + 2 * chroma);
    uint8_t* y = m_picture.data();
    // Each plane is copied row by row from FFmpeg's padded line size to a stride of exactly its
    // width.
    av_image_copy_plane(y, width, frame->data[0], frame->linesize[0], width, height);
    av_image_copy_plane(y + luma, width / 2, frame->data[2], frame->linesize[2], width / 2, height / 2);
    av_image_copy_plane(y + luma + chroma, width / 2, frame->data[1], frame->linesize[1], width / 2, height / 2);

    NDIlib_video_frame_v2_t picture{};
    picture.xres = width;
    picture.yres = height;
    picture.FourCC = NDIlib_FourCC_video_type_YV12;
    picture.frame_rate_N = m_fps;
    picture.frame_rate_D = 1;
    picture.frame_format_type = NDIlib_frame_format_type_progressive;
    // Timecodes are left to the runtime to make.
    picture.timecode = NDIlib_send_timecode_synthesize;
    picture.p_data = y;
    picture.line_stride_in_bytes = width;
    // This is the synchronous send, which returns once the runtime is done with the data, so
    // m_picture can be rewritten on the next call.
    ndi::api().send_send_video_v2(m_sender, &picture);
    // Counted after the send, so sentPictures counts only pictures already handed over.
    m_sentPictures.fetch_add(1);
    return true;
}

// Planar float with the channels one after the other, as NDI takes it.
bool FloorSender::sendAudio(const AVFrame* frame)
{
    if (frame->format != AV_SAMPLE_FMT_FLTP)
        return fail("the sample's audio does not decode to fltp", AVERROR(EINVAL));
    const int channels = frame->ch_layout.nb_channels;
    const size_t samples = size_t(frame->nb_samples);
    // E.g. 2 channels of 1024 samples: 2048 floats, the second channel starting at float 1024, a
    // stride of 4096 bytes.
    m_audio.resize(size_t(channels) * samples);
    for (int channel = 0; channel < channels; ++channel)
        std::memcpy(m_audio.data() + size_t(channel) * samples, frame->extended_data[channel], samples * sizeof(float));

    NDIlib_audio_frame_v2_t audio{};
    audio.sample_rate = frame->sample_rate;
    audio.no_channels = channels;
    audio.no_samples = frame->nb_samples;
    audio.timecode = NDIlib_send_timecode_synthesize;
    audio.p_data = m_audio.data();
    audio.channel_stride_in_bytes = int(samples * sizeof(float));
    ndi::api().send_send_audio_v2(m_sender, &audio);
    return true;
}

// Always returns false, so callers can return its result as their own failure.
bool FloorSender::fail(const char* what, int code)
{
    std::fprintf(stderr, "floor %s: %s: %s\n", m_name.c_str(), what, errorText(code).c_str());
    m_failed.store(true);
    return false;
}
