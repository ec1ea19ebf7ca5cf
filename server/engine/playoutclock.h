#pragma once
// Which media time is due at which moment of our clock. It runs at a ratio of media per our
// time that follows the publisher's clock, and stays continuous when the ratio changes.

#include <cstdint>

class PlayoutClock
{
public:
    // Media time `mediaMs` is due at `wallNs`, from now at the given ratio.
    void start(int64_t wallNs, double mediaMs, double ratio);
    void setRatio(int64_t wallNs, double ratio);

    double mediaAt(int64_t wallNs) const;
    int64_t wallAt(double mediaMs) const;
    double ratio() const { return m_ratio; }

private:
    int64_t m_anchorWallNs = 0;
    double m_anchorMediaMs = 0.0;
    double m_ratio = 1.0;
};
