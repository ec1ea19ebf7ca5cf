/*
 * Snapshots a Pacer's five event counters at once, so that a benchmark can subtract an earlier
 * snapshot from a later one and sum the differences over lines, keeping only its steady part.
 */
#include "pacercounts.h"

#include "pacer.h"

PacerCounts PacerCounts::of(const Pacer& pacer)
{
    return {pacer.bufferResets(), pacer.underruns(), pacer.lateDrops(), pacer.pictureDrops(), pacer.pictureRepeats()};
}

PacerCounts PacerCounts::operator-(const PacerCounts& earlier) const
{
    return {resets - earlier.resets, underruns - earlier.underruns, lateDrops - earlier.lateDrops,
            pictureDrops - earlier.pictureDrops, pictureRepeats - earlier.pictureRepeats};
}

PacerCounts& PacerCounts::operator+=(const PacerCounts& other)
{
    resets += other.resets;
    underruns += other.underruns;
    lateDrops += other.lateDrops;
    pictureDrops += other.pictureDrops;
    pictureRepeats += other.pictureRepeats;
    return *this;
}
