/*
 * Keeps the buffer at its set point with a slowly moving ratio. Each update adds one sample to a
 * one-second bucket. When a second is closed, the bucket becomes one point (mean wall time, mean
 * newest media) and one mean buffer level. A least-squares slope over the last kWindowSeconds
 * points, plus a bounded pull towards the set point, sets the target. Each update then slews the
 * ratio towards that target. start clears the buckets and points but keeps the ratio, target and
 * drift.
 */
#include "driftcontrol.h"

#include <algorithm>

namespace {
constexpr int64_t kNsPerSecond = 1000000000;

double clampTo(double value, double limit)
{
    return std::clamp(value, -limit, limit);
}
}

void DriftControl::start(double setPointMs)
{
    // The drift found so far still holds after a refill; the arrivals before it do not.
    m_setPointMs = setPointMs;
    m_meanLevelMs = setPointMs;
    // -1 means no previous step, so the first update after start leaves the ratio as it is.
    m_lastNs = -1;
    m_secondStartNs = -1;
    m_sumNewest = m_sumLevel = m_sumWallS = 0.0;
    m_samples = 0;
    m_seconds.clear();
}

double DriftControl::update(int64_t nowNs, double newestMs, double dueMs)
{
    if (m_secondStartNs < 0)
        m_secondStartNs = nowNs;
    // A second is closed by the first sample at or past its end, so a bucket can span more than
    // one second when steps are sparse.
    if (nowNs - m_secondStartNs >= kNsPerSecond) {
        closeSecond();
        m_secondStartNs = nowNs;
    }
    m_sumNewest += newestMs;
    m_sumLevel += newestMs - dueMs;
    m_sumWallS += double(nowNs) / kNsPerSecond;
    ++m_samples;

    if (m_lastNs >= 0) {
        // The allowed change grows with the gap since the last step: a 20 ms step moves the ratio
        // by at most 0.001 × 0.02 = 0.00002.
        const double maxChange = kMaxChangePerSecond * double(nowNs - m_lastNs) / kNsPerSecond;
        m_ratio += clampTo(m_target - m_ratio, maxChange);
    }
    m_lastNs = nowNs;
    return m_ratio;
}

void DriftControl::closeSecond()
{
    if (m_samples == 0)
        return;
    m_seconds.push_back({m_sumWallS / m_samples, m_sumNewest / m_samples});
    m_meanLevelMs = m_sumLevel / m_samples;
    m_sumNewest = m_sumLevel = m_sumWallS = 0.0;
    m_samples = 0;
    while (int(m_seconds.size()) > kWindowSeconds)
        m_seconds.pop_front();

    m_drift = int(m_seconds.size()) >= kFirstEstimateSeconds ? clampTo(estimateDrift(), kMaxOffset) : 0.0;
    // With the level 8 ms above the set point, pull = 8 / 16000 = 0.0005; from 16 ms on it stops
    // at kMaxPull.
    const double pull = clampTo((m_meanLevelMs - m_setPointMs) / (kPullSeconds * 1000.0), kMaxPull);
    m_target = 1.0 + clampTo(m_drift + pull, kMaxOffset);
}

// The slope of the newest media over our time, by least squares: media ms per our ms, minus 1.
double DriftControl::estimateDrift() const
{
    double meanWall = 0.0, meanNewest = 0.0;
    for (const Second& s : m_seconds) {
        meanWall += s.wallS;
        meanNewest += s.newestMs;
    }
    meanWall /= double(m_seconds.size());
    meanNewest /= double(m_seconds.size());
    double covariance = 0.0, variance = 0.0;
    for (const Second& s : m_seconds) {
        covariance += (s.wallS - meanWall) * (s.newestMs - meanNewest);
        variance += (s.wallS - meanWall) * (s.wallS - meanWall);
    }
    if (variance <= 0.0)
        return 0.0;
    return covariance / variance / 1000.0 - 1.0;
}
