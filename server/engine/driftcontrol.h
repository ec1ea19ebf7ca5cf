#pragma once
// Holds a line's buffer at its set point against a publisher whose clock runs fast or slow:
// estimates the publisher's rate from the media that arrives over the last minute, and plays
// at that rate plus a small pull towards the set point. The ratio it gives (media per our
// time) moves slowly and never jumps, so that sound resampled at it stays clean.

#include <cstdint>
#include <deque>

class DriftControl
{
public:
    // The furthest the ratio goes from 1, whatever the estimate.
    static constexpr double kMaxOffset = 0.01;
    // Beyond the estimated drift, to move the buffer towards its set point.
    static constexpr double kMaxPull = 0.001;
    // How fast the ratio may change, per second.
    static constexpr double kMaxChangePerSecond = 0.001;
    // The pull reaches kMaxPull with this many ms off the set point, per second of pull.
    static constexpr double kPullSeconds = 16.0;
    static constexpr int kWindowSeconds = 60;
    // Before this many seconds of arrivals the drift is taken as none.
    static constexpr int kFirstEstimateSeconds = 3;

    void start(double setPointMs);
    // Each step: the end of the newest media received and the media time now due, both in
    // media ms, at `nowNs` of our clock. Returns the ratio to play at from now on.
    double update(int64_t nowNs, double newestMs, double dueMs);

    double ratio() const { return m_ratio; }
    double setPoint() const { return m_setPointMs; }
    // The buffer level's mean over the last whole second; the set point before the first.
    double meanLevel() const { return m_meanLevelMs; }
    double estimatedDrift() const { return m_drift; }

private:
    struct Second
    {
        double wallS;     // middle of the second
        double newestMs;  // mean over the second
    };
    void closeSecond();
    double estimateDrift() const;

    double m_setPointMs = 0.0;
    double m_ratio = 1.0;
    double m_target = 1.0;
    double m_drift = 0.0;
    double m_meanLevelMs = 0.0;
    int64_t m_lastNs = -1;
    int64_t m_secondStartNs = -1;
    double m_sumNewest = 0.0;
    double m_sumLevel = 0.0;
    double m_sumWallS = 0.0;
    int m_samples = 0;
    std::deque<Second> m_seconds;
};
