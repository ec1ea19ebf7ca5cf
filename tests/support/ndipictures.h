#pragma once
// What an NDI output has sent so far, as the NDI stand-in counted it.

#include "ndioutput.h"
#include "ndistandin.h"

#include <cstdint>

// Stream pictures; the idle picture does not count.
inline uint64_t picturesSent(const NdiOutput* output)
{
    const auto stats = ndistandin::stats(output->sender());
    return stats ? stats->video_frames : 0;
}
