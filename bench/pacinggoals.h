#pragma once
// What the benchmarks ask of the pacing, so that each states it the same way.

#include <cmath>
#include <cstdint>

namespace pacinggoals {

// How far from its set point the buffer level may be once settled.
constexpr double kLevelToleranceMs = 20.0;

inline bool levelWithin(double levelMs, double setPointMs)
{
    return std::abs(levelMs - setPointMs) <= kLevelToleranceMs;
}

// Pictures a publisher whose clock is `drift` off ours (readrate - 1) needs dropped or repeated
// over `seconds` at `fps`, and two more for the drift to be found.
inline int64_t allowedCorrections(double drift, double fps, double seconds)
{
    return int64_t(std::ceil(std::abs(drift) * fps * seconds)) + 2;
}

} // namespace pacinggoals
