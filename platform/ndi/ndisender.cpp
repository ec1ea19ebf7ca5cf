#include "ndisender.h"

#include "ndipicturechecksum.h"
#include "ndistatusjson.h"

#include <thread>

namespace ndistandin {

namespace {

void remember(std::deque<SenderStats::TimePoint>& times)
{
    times.push_back(std::chrono::steady_clock::now());
    // Only the latest kSendTimesKept times are kept, and the oldest is dropped first.
    if (times.size() > kSendTimesKept)
        times.pop_front();
}

int64_t wallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

Sender::Sender(const std::string& name, bool clockVideo, const std::string& statusFolder)
    : m_name(name)
    , m_clockVideo(clockVideo)
{
    m_stats.name = name;
    m_stats.clock_video = clockVideo;
    if (!statusFolder.empty())
        m_statusFile = std::make_unique<StatusFile>(statusFolder, statusFileName(name), [this] { return statusText(); });
}

Sender::~Sender()
{
    // Its last write reads the stats, so it goes first.
    m_statusFile.reset();
}

void Sender::sendVideo(const NDIlib_video_frame_v2_t& frame)
{
    if (m_clockVideo) {
        // An unusable rate, with a zero or negative part, sends at once without reserving a slot.
        if (const auto period = FrameClock::period(frame.frame_rate_N, frame.frame_rate_D))
            std::this_thread::sleep_until(m_clock.reserve(*period));
    }
    // A synchronous send releases any buffer held by an earlier asynchronous one.
    recordVideo(frame, nullptr);
}

void Sender::sendVideoAsync(const NDIlib_video_frame_v2_t& frame)
{
    recordVideo(frame, frame.p_data);
}

void Sender::flush()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stats.held_buffer = nullptr;
}

void Sender::sendAudio(const NDIlib_audio_frame_v2_t& frame)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_stats.audio_frames;
    // The frame is counted even without samples; non-positive sample counts add nothing.
    if (frame.no_samples > 0)
        m_stats.audio_samples += uint64_t(frame.no_samples);
    m_stats.audio_sample_rate = frame.sample_rate;
    m_stats.audio_channels = frame.no_channels;
    remember(m_stats.audio_send_times);
    recordSend();
}

SenderStats Sender::stats() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stats;
}

void Sender::recordVideo(const NDIlib_video_frame_v2_t& frame, const uint8_t* held)
{
    // Hashing before taking the lock keeps the lock short while a whole picture is read.
    const uint64_t checksum = pictureChecksum(frame);
    std::lock_guard<std::mutex> lock(m_lock);
    // BGRA frames go to idle_frames; every other FourCC, known or not, goes to video_frames.
    if (frame.FourCC == NDIlib_FourCC_video_type_BGRA)
        ++m_stats.idle_frames;
    else
        ++m_stats.video_frames;
    m_stats.fourcc = frame.FourCC;
    m_stats.xres = frame.xres;
    m_stats.yres = frame.yres;
    m_stats.frame_rate_n = frame.frame_rate_N;
    m_stats.frame_rate_d = frame.frame_rate_D;
    m_stats.line_stride = frame.line_stride_in_bytes;
    m_stats.picture_checksum = checksum;
    m_stats.held_buffer = held;
    remember(m_stats.video_send_times);
    recordSend();
}

void Sender::recordSend()
{
    m_stats.last_send_ms = wallClockMs();
    if (m_statusFile)
        m_statusFile->changed();
}

std::string Sender::statusText() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return statusJson(m_stats);
}

} // namespace ndistandin
