#pragma once
// Times each picture of one line from the read of its packet to its NDI submission.

#include "latencyprobe.h"

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

class LatencyRecorder : public LatencyProbe
{
public:
    using Clock = std::chrono::steady_clock;

    void packetRead(int64_t mediaMs) override;
    void pictureSent(int64_t mediaMs) override;

    // Read-to-submission times in ms of the pictures submitted within [from, to].
    std::vector<double> latencies(Clock::time_point from, Clock::time_point to) const;

private:
    struct Sample
    {
        Clock::time_point sentAt;
        double ms;
    };

    mutable std::mutex m_lock;  // the reading and the pacing thread both come here
    std::map<int64_t, Clock::time_point> m_readAt;
    std::vector<Sample> m_samples;
};
