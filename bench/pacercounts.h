#pragma once
// The pacer's events since a line began, read together, so that a benchmark can take the ones
// within its steady part.

#include <cstdint>

class Pacer;

struct PacerCounts
{
    int64_t resets = 0;
    int64_t underruns = 0;
    int64_t lateDrops = 0;
    int64_t pictureDrops = 0;
    int64_t pictureRepeats = 0;

    static PacerCounts of(const Pacer& pacer);
    int64_t corrections() const { return pictureDrops + pictureRepeats; }
    PacerCounts operator-(const PacerCounts& earlier) const;
    PacerCounts& operator+=(const PacerCounts& other);
};
