#pragma once
// Keeps a publisher's timeline continuous when its timestamps jump: an encoder that restarts
// without reconnecting starts again from zero, FLV's 32-bit milliseconds wrap after 49.7 days,
// and some muxers leap. A medium whose decode time steps more than kJumpMs away from its last
// one is moved back next to it. When the other medium has already moved and its move brings
// this one next to the timeline too, both jumped together: this one takes the same move, so
// that sound and pictures keep their relation. A medium that merely had a gap of its own (sound
// that dropped out for a while) lies next to the timeline as it is and is not moved.

#include <array>
#include <cstdint>

class TimelineMender
{
public:
    static constexpr int64_t kJumpMs = 1000;
    enum Medium { Video = 0, Audio = 1 };

    // The offset in ms to add to the times of this packet and of the medium's later ones, given
    // the packet's decode time as sent.
    int64_t offsetFor(Medium medium, int64_t dtsMs);
    void reset();

private:
    struct Track
    {
        bool seen = false;
        int64_t lastDts = 0;   // as sent
        int64_t lastStep = 0;  // the last step within kJumpMs
        int64_t offset = 0;
    };

    std::array<Track, 2> m_tracks{};
    int64_t m_newest = 0;  // the latest mended time of either medium, once one is seen
};
