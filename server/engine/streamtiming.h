#pragma once
// Media times of one connection, in milliseconds since its first packet. Written by the
// reading, decoding and pacing threads and read by the others.

#include <atomic>
#include <climits>
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

struct StreamTiming
{
    // No start time yet: a stream may well start at a negative time (FFmpeg moves stamps that
    // are about to wrap below zero).
    static constexpr int64_t kNoStartTime = INT64_MIN;

    std::atomic<int64_t> startTime{kNoStartTime};
    std::atomic<int64_t> clock{-1};
    std::atomic<int64_t> lastVideoTime{-1};
    std::atomic<int64_t> lastAudioTime{-1};
    // When the latest picture reached the buffer, in ns of monotonicNs(); -1 before.
    std::atomic<int64_t> lastVideoArrivalNs{-1};
    // Times of the latest packets read, to tell how far decoding is behind the connection.
    std::atomic<int64_t> lastVideoRead{-1};
    std::atomic<int64_t> lastAudioRead{-1};

    // pts in the stream's time base to whole milliseconds (64-bit product, division in double).
    // Callers leave out timestamps that are not set (AV_NOPTS_VALUE).
    static int64_t toMs(int64_t pts, AVRational timeBase)
    {
        return int64_t(double(int64_t(timeBase.num) * pts * 1000) / timeBase.den);
    }

    int64_t sinceStart(int64_t pts, AVRational timeBase) const { return toMs(pts, timeBase) - startTime.load(); }

    static bool hasTime(int64_t pts) { return pts != AV_NOPTS_VALUE; }
};
