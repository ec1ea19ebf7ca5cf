#pragma once
// Follows one line's pacing for the A/V sync benchmark: every pacing step with audio, with the
// media it handed on, the buffer levels after it and the pacer's reset and underrun counts so
// far; and the arrival of every video packet, to tell the publisher's clock from ours.

#include "latencyprobe.h"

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
        int64_t videoMs = -1;     // the picture handed on, -1 for none
        double videoLevelMs = 0;  // pool totals after the step
        double audioLevelMs = 0;
        int64_t resets = 0;       // the pacer's counts after the step
        int64_t underruns = 0;

        bool handedOn() const { return audioMs >= 0 || videoMs >= 0; }
    };

    struct Read
    {
        Clock::time_point at;
        int64_t mediaMs = 0;
    };

    AvSyncRecorder(const Pacer& pacer, const FRMArray& videoPool, const FRMArray& audioPool);

    void packetRead(int64_t mediaMs) override;
    // The step's report carries the picture too, taken just after its submission.
    void pictureSent(int64_t) override {}
    void paced(int64_t audioMs, int64_t videoMs) override;

    std::vector<Step> steps() const;
    std::vector<Read> reads() const;
    std::optional<Step> latestStep() const;

private:
    const Pacer& m_pacer;
    const FRMArray& m_videoPool;
    const FRMArray& m_audioPool;

    mutable std::mutex m_lock;  // the reading and the pacing thread write, the benchmark reads
    std::vector<Step> m_steps;
    std::vector<Read> m_reads;
};
