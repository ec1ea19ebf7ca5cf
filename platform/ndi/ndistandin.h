#pragma once
// What the stand-in runtime saw of each sender, for tests and benchmarks in this process.
// Other processes read the same through the status files: with NDI_STANDIN_DIR set, each
// sender keeps <statusFileName(name)> there, rewritten at most once a second while sending.

#include "ndiruntime.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ndistandin {

// The stand-in's function table: what the program uses where no real runtime is installed.
const NdiRuntime& runtime();

// How many of the latest send times a sender keeps, per kind.
constexpr std::size_t kSendTimesKept = 4096;

struct SenderStats
{
    using TimePoint = std::chrono::steady_clock::time_point;

    std::string name;
    bool clock_video = false;

    uint64_t video_frames = 0;    // stream pictures: any layout but BGRA
    uint64_t idle_frames = 0;     // BGRA pictures, which the server sends while idle
    uint64_t audio_frames = 0;
    uint64_t audio_samples = 0;   // per channel

    // The latest video frame, as it was described.
    uint32_t fourcc = 0;
    int xres = 0;
    int yres = 0;
    int frame_rate_n = 0;
    int frame_rate_d = 0;
    int line_stride = 0;
    uint64_t picture_checksum = 0; // 0 when the layout is unknown or there were no bytes

    int audio_sample_rate = 0;
    int audio_channels = 0;

    // The buffer of the latest asynchronous send, until the next video send or a flush.
    const uint8_t* held_buffer = nullptr;

    std::deque<TimePoint> video_send_times; // oldest first, at most kSendTimesKept
    std::deque<TimePoint> audio_send_times;
    int64_t last_send_ms = 0;               // wall clock, ms since the epoch; 0 before any send
};

// A copy of what the sender saw so far; none when the handle is not a live sender.
std::optional<SenderStats> stats(NDIlib_send_instance_t sender);
// The live sender with this source name, or null.
NDIlib_send_instance_t findSender(const std::string& name);
// Source names of the live senders, in order of creation.
std::vector<std::string> senderNames();
// The status file name of a source: characters unsafe in file names (/ \ : * ? " < > |
// and control characters) become '_', then ".json".
std::string statusFileName(const std::string& name);

} // namespace ndistandin
