/*
 * Maps wall nanoseconds to media milliseconds along one line from an anchor; setRatio re-anchors
 * at the current media time, so the mapping never jumps.
 */
#include "playoutclock.h"

#include <cmath>

namespace {
constexpr double kNsPerMs = 1e6;
}

void PlayoutClock::start(int64_t wallNs, double mediaMs, double ratio)
{
    m_anchorWallNs = wallNs;
    m_anchorMediaMs = mediaMs;
    m_ratio = ratio;
}

void PlayoutClock::setRatio(int64_t wallNs, double ratio)
{
    start(wallNs, mediaAt(wallNs), ratio);
}

double PlayoutClock::mediaAt(int64_t wallNs) const
{
    return m_anchorMediaMs + double(wallNs - m_anchorWallNs) / kNsPerMs * m_ratio;
}

int64_t PlayoutClock::wallAt(double mediaMs) const
{
    // The inverse of mediaAt, rounded to whole nanoseconds.
    return m_anchorWallNs + std::llround((mediaMs - m_anchorMediaMs) / m_ratio * kNsPerMs);
}
