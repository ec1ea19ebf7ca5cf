#pragma once
// One stand-in sender: takes frames the way the runtime does (pacing clocked video, holding
// the buffer of an asynchronous send) and keeps what it saw for tests and benchmarks.

#include "ndiframeclock.h"
#include "ndiruntime.h"
#include "ndistandin.h"
#include "ndistatusfile.h"

#include <memory>
#include <mutex>
#include <string>

namespace ndistandin {

class Sender
{
public:
    // With a non-empty `statusFolder`, keeps a status file there.
    Sender(const std::string& name, bool clockVideo, const std::string& statusFolder);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    const std::string& name() const { return m_name; }

    void sendVideo(const NDIlib_video_frame_v2_t& frame);
    void sendVideoAsync(const NDIlib_video_frame_v2_t& frame);
    // Gives back the buffer of the last asynchronous send.
    void flush();
    void sendAudio(const NDIlib_audio_frame_v2_t& frame);

    SenderStats stats() const;

private:
    void recordVideo(const NDIlib_video_frame_v2_t& frame, const uint8_t* held);
    // With m_lock held.
    void recordSend();
    std::string statusText() const;

    const std::string m_name;
    const bool m_clockVideo;
    FrameClock m_clock;

    mutable std::mutex m_lock;
    SenderStats m_stats;

    std::unique_ptr<StatusFile> m_statusFile;
};

} // namespace ndistandin
