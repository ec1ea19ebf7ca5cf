#include "streamsender.h"

#include "frmarray.h"
#include "latencyprobe.h"
#include "ndioutput.h"
#include "videohandler.h"

StreamSender::StreamSender(const VideoHandler& video) : m_video(video) {}

void StreamSender::configure(NdiOutput* output, int fps, LatencyProbe* probe)
{
    m_output.store(output);
    m_fps.store(fps);
    m_probe.store(probe);
}

void StreamSender::sendVideo(FrameEntry& entry)
{
    NdiOutput* output = m_output.load();
    if (!output)
        return;
    uint8_t* buffer = output->handOverNextBuffer(entry.data, size_t(entry.size), m_video.blockSize());
    if (!buffer)
        return;
    if (m_ndiOff.load() || !output->sender())
        return;

    NDIlib_video_frame_v2_t frame{};
    frame.xres = m_video.width();
    frame.yres = m_video.height();
    frame.FourCC = NDIlib_FourCC_video_type_e(m_video.fourCC());
    frame.frame_rate_N = m_fps.load();
    frame.frame_rate_D = 1;
    frame.picture_aspect_ratio = 0.0f;
    frame.frame_format_type = NDIlib_frame_format_type_progressive;
    frame.timecode = NDIlib_send_timecode_synthesize;
    frame.p_data = buffer;
    frame.line_stride_in_bytes = output->lineStride();
    ndi::api().send_send_video_v2(output->sender(), &frame);
    if (LatencyProbe* probe = m_probe.load())
        probe->pictureSent(entry.time);
}

void StreamSender::sendAudio(const FrameEntry& entry)
{
    NdiOutput* output = m_output.load();
    if (!output || m_ndiOff.load() || !output->sender())
        return;
    NDIlib_audio_frame_v2_t frame{};
    frame.sample_rate = entry.sampleRate;
    frame.no_channels = entry.channels;
    frame.no_samples = entry.samples;
    frame.timecode = NDIlib_send_timecode_synthesize;
    frame.p_data = reinterpret_cast<float*>(entry.data.get());
    frame.channel_stride_in_bytes = entry.samples * 4;
    ndi::api().send_send_audio_v2(output->sender(), &frame);
}
