#pragma once
// Colours as the engine stores pictures: BT.709 in limited range, as NDI receivers decode them.

#include <cstdint>

struct StoredYuv
{
    uint8_t y, u, v;
};

constexpr StoredYuv kStoredRed{63, 102, 240};
constexpr StoredYuv kStoredBlue{32, 240, 118};
