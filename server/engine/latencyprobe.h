#pragma once
// Lets a measurement follow each picture from the read of its packet to its NDI submission,
// keyed by its media time, and each pacing step with audio. Unset in the program; the
// benchmarks set one.

#include <cstdint>

class LatencyProbe
{
public:
    virtual ~LatencyProbe() = default;
    // Called on the reading thread for every video packet, with its time since the start.
    virtual void packetRead(int64_t mediaMs) = 0;
    // Called on the pacing thread right after a picture was submitted.
    virtual void pictureSent(int64_t mediaMs) = 0;
    // Called on the pacing thread after each step with audio once the start delay is held,
    // with the media times of the last audio and the picture that step handed on; -1 for a
    // medium it handed on nothing of (always both when it reset or backed off).
    virtual void paced(int64_t /*audioMs*/, int64_t /*videoMs*/) {}
};
