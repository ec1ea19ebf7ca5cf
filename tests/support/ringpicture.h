#pragma once
// Puts a stored picture into an output's ring in a block of its own, as a line's pacing hands
// over the pool's blocks.

#include "ndioutput.h"

#include <algorithm>
#include <cstdint>
#include <memory>

// Returns the buffer now current, which holds the picture.
inline uint8_t* handOverPicture(NdiOutput& output, const uint8_t* picture, size_t size, const PictureGeometry& geometry)
{
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
    std::copy_n(picture, size, block.get());
    auto capacity = int32_t(size);
    return output.handOverNextBuffer(block, capacity, geometry);
}
