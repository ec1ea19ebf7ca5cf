#pragma once
// A fingerprint of a picture's bytes, so tests can tell which picture was sent last.

#include "ndiruntime.h"

#include <cstdint>

namespace ndistandin {

// FNV-1a over the bytes the receiver reads for the frame's layout (line stride 0 meaning
// packed); 0 for a layout we do not know or a frame without data.
uint64_t pictureChecksum(const NDIlib_video_frame_v2_t& frame);

} // namespace ndistandin
