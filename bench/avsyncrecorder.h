#pragma once
// Follows one line's pacing for the A/V sync benchmark: every pacing step with audio, with the
// media it handed on, the buffer levels after it and the pacer's counts, play ratio and level
// so far; the arrival of every video packet, to tell the publisher's clock from ours; and the
// time from each picture's read to its NDI submission.

#include "latencyprobe.h"
#include "latencyrecorder.h"
#include "pacercounts.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

class FRMArray;
class Pacer;

class AvSyncRecorder : public LatencyProbe
{
public:
    using Clock = std::chrono::steady_clock;

    struct Step
    {
        Clock::time_point at;
        int64_t audioMs = -1;     // the last audio handed on in this step, -1 for none
        int64_t videoMs = -1;     // the picture handed on, -1 for none (also when repeated)
        double videoPoolMs = 0;  // pool totals after the step
        double audioPoolMs = 0;
        PacerCounts counts;       // after the step
        double playRatio = 1;     // media per our time
        double levelMs = 0;       // the pacer's buffer level, mean of the last second
        double setPointMs = 0;

        bool handedOn() const { return audioMs >= 0 || videoMs >= 0; }
    };

    struct Read
    {
        Clock::time_point at;
        int64_t mediaMs = 0;
    };

    AvSyncRecorder(const Pacer& pacer, const FRMArray& videoPool, const FRMArray& audioPool);

    void packetRead(int64_t mediaMs) override;
    // For the read-to-NDI time; the step's report carries the picture as well.
    void pictureSent(int64_t mediaMs) override;
    void paced(int64_t audioMs, int64_t videoMs) override;

    std::vector<Step> steps() const;
    std::vector<Read> reads() const;
    std::optional<Step> latestStep() const;
    // Read-to-submission times in ms of the pictures submitted within [from, to].
    std::vector<double> latencies(Clock::time_point from, Clock::time_point to) const;

private:
    const Pacer& m_pacer;
    const FRMArray& m_videoPool;
    const FRMArray& m_audioPool;
    LatencyRecorder m_latency;

    mutable std::mutex m_lock;  // the reading and the pacing thread write, the benchmark reads
    std::vector<Step> m_steps;
    std::vector<Read> m_reads;
};
