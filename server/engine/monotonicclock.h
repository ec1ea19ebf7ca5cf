#pragma once
// The clock the pacing runs on, in ns: steady, and the same for every thread of the engine.

#include <cstdint>
#include <ctime>

inline int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
