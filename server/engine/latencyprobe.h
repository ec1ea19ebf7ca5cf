#pragma once
// Lets a measurement follow each picture from the read of its packet to its NDI submission,
// keyed by its media time. Unset in the program; the benchmarks set one.

#include <cstdint>

class LatencyProbe
{
public:
    virtual ~LatencyProbe() = default;
    // Called on the reading thread for every video packet, with its time since the start.
    virtual void packetRead(int64_t mediaMs) = 0;
    // Called on the pacing thread right after a picture was submitted.
    virtual void pictureSent(int64_t mediaMs) = 0;
};
