/*
 * Keeps one Track per medium, indexed by the Medium value, and the newest mended time of both;
 * offsetFor must get each medium's packets in reading order, and reset starts both afresh.
 */
#include "timelinemender.h"

#include <QDebug>
#include <algorithm>
#include <cstdlib>

int64_t TimelineMender::offsetFor(Medium medium, int64_t dtsMs)
{
    Track& track = m_tracks[medium];
    const Track& other = m_tracks[1 - medium];
    if (!track.seen) {
        // Both media share one timeline: one that starts late starts where the other is.
        track.seen = true;
        track.offset = other.seen ? other.offset : 0;
    } else {
        const int64_t step = dtsMs - track.lastDts;
        // Example: lastDts 5000, lastStep 40, offset 0, then dts 0: step -5000, so the offset
        // becomes 5040 and the packet lands one usual step after the last one.
        if (std::llabs(step) > kJumpMs) {
            if (other.seen && std::llabs(dtsMs + other.offset - m_newest) <= kJumpMs)
                track.offset = other.offset;
            else
                track.offset = track.lastDts + track.offset + track.lastStep - dtsMs;
            qDebug() << "-- TIMESTAMP JUMP" << (medium == Video ? "video" : "audio") << step << "ms, offset now"
                     << track.offset;
        } else if (step >= 0) {
            track.lastStep = step;
        }
    }
    track.lastDts = dtsMs;
    const int64_t mended = dtsMs + track.offset;
    // Until the other medium is seen, the newest time simply follows this one.
    m_newest = other.seen ? std::max(m_newest, mended) : mended;
    return track.offset;
}

void TimelineMender::reset()
{
    m_tracks = {};
    m_newest = 0;
}
