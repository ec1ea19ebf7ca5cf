/*
 * Forwards a connection's paced media to its line's NDI output, whose pointer, rate and probe sit
 * in atomics so that configure and the sending thread read consistent values. sendVideo trades the
 * entry's block for the output's next buffer, describes that buffer in m_lastPicture and submits
 * it; repeatVideo resends that stored description with a fresh timecode; sendAudio wraps a planar
 * float block. Each send returns early without an output, and none submits while NDI is off.
 */
#include "streamsender.h"

#include "frmarray.h"
#include "latencyprobe.h"
#include "ndioutput.h"
#include "picturelayout.h"

void StreamSender::configure(NdiOutput* output, AVRational frameRate, LatencyProbe* probe)
{
    m_output.store(output);
    m_rateN.store(frameRate.num);
    m_rateD.store(frameRate.den);
    m_probe.store(probe);
    // Clearing the stored picture makes repeatVideo send nothing until this connection's first
    // picture, so a buffer from an earlier connection is never repeated.
    m_lastPicture = NDIlib_video_frame_v2_t{};
}

bool StreamSender::submitting(const NdiOutput* output) const
{
    return !m_ndiOff.load() && output->sender();
}

void StreamSender::sendVideo(FrameEntry& entry, int64_t timecode)
{
    NdiOutput* output = m_output.load();
    if (!output)
        return;
    uint8_t* buffer = output->handOverNextBuffer(entry.data, entry.capacity, entry.picture);
    if (!buffer)
        return;
    // The description is stored before the NDI-off check, so once NDI is back on a repeat resends
    // the latest picture.
    NDIlib_video_frame_v2_t& frame = m_lastPicture;
    frame = NDIlib_video_frame_v2_t{};
    frame.xres = entry.picture.width;
    frame.yres = entry.picture.height;
    frame.FourCC = NDIlib_FourCC_video_type_e(PictureLayout::fourCCOf(entry.picture.layout));
    frame.frame_rate_N = m_rateN.load();
    frame.frame_rate_D = m_rateD.load();
    frame.picture_aspect_ratio = 0.0f;
    frame.frame_format_type = NDIlib_frame_format_type_progressive;
    frame.timecode = timecode;
    frame.p_data = buffer;
    frame.line_stride_in_bytes = entry.picture.lineStride;
    if (!submitting(output))
        return;
    ndi::api().send_send_video_v2(output->sender(), &frame);
    if (LatencyProbe* probe = m_probe.load())
        probe->pictureSent(entry.time);
}

void StreamSender::repeatVideo(int64_t timecode)
{
    NdiOutput* output = m_output.load();
    // A null p_data means no picture has been stored since configure.
    if (!output || !m_lastPicture.p_data || !submitting(output))
        return;
    m_lastPicture.timecode = timecode;
    ndi::api().send_send_video_v2(output->sender(), &m_lastPicture);
}

void StreamSender::sendAudio(const AudioBlock& block)
{
    NdiOutput* output = m_output.load();
    if (!output || !submitting(output))
        return;
    NDIlib_audio_frame_v2_t frame{};
    frame.sample_rate = block.sampleRate;
    frame.no_channels = block.channels;
    frame.no_samples = block.samples;
    frame.timecode = block.timecode;
    // NDI takes a non-const pointer but only reads the samples.
    frame.p_data = const_cast<float*>(block.planes);
    // Stride is given in samples and NDI wants bytes: 1024 samples per plane become 4096 bytes.
    frame.channel_stride_in_bytes = block.channelStride * int(sizeof(float));
    ndi::api().send_send_audio_v2(output->sender(), &frame);
}
