#pragma once
// The frame rates a line may assume for its input, in the order the option lists them; 0 is
// "auto": the rate comes from the stream. Stored by position.

#include <iterator>

namespace InputFrameRates {
constexpr int kRates[] = {0, 25, 30, 50, 60};
constexpr int kCount = int(std::size(kRates));

// 0 for a position outside the list.
constexpr int rateAt(int index)
{
    return index >= 0 && index < kCount ? kRates[index] : 0;
}

constexpr int indexOf(int rate)
{
    for (int i = 0; i < kCount; ++i) {
        if (kRates[i] == rate)
            return i;
    }
    return 0;
}
}
