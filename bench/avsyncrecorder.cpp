/*
 * Stores a snapshot of the pacer and both pools on each paced() call, and a timestamped entry on
 * each packetRead(), in two vectors under one mutex. Read and send times also pass to a
 * LatencyRecorder that m_lock does not guard. The benchmark copies the vectors out with steps(),
 * reads() or latestStep().
 */
#include "avsyncrecorder.h"

#include "frmarray.h"
#include "pacer.h"

namespace {
// About an hour of a 30 fps line, so that recording rarely moves the vectors.
constexpr size_t kReserved = 120000;
}

// The pacer and both pools are held by reference, so they must outlive the recorder.
AvSyncRecorder::AvSyncRecorder(const Pacer& pacer, const FRMArray& videoPool, const FRMArray& audioPool)
    : m_pacer(pacer), m_videoPool(videoPool), m_audioPool(audioPool)
{
    // Reserving up front keeps push_back from reallocating, and so from copying, while the lock is
    // held.
    m_steps.reserve(kReserved);
    m_reads.reserve(kReserved);
}

void AvSyncRecorder::packetRead(int64_t mediaMs)
{
    // LatencyRecorder is called outside m_lock.
    m_latency.packetRead(mediaMs);
    // The time is taken before the lock, so waiting for the mutex does not shift it.
    const Read read{Clock::now(), mediaMs};
    std::lock_guard<std::mutex> lock(m_lock);
    m_reads.push_back(read);
}

void AvSyncRecorder::pictureSent(int64_t mediaMs)
{
    m_latency.pictureSent(mediaMs);
}

void AvSyncRecorder::paced(int64_t audioMs, int64_t videoMs)
{
    Step step;
    step.at = Clock::now();
    step.audioMs = audioMs;
    step.videoMs = videoMs;
    // Pool and pacer values are read without m_lock; only the append below is serialised.
    step.videoPoolMs = m_videoPool.total();
    step.audioPoolMs = m_audioPool.total();
    step.counts = PacerCounts::of(m_pacer);
    step.playRatio = m_pacer.playRatio();
    step.levelMs = m_pacer.bufferLevel();
    step.setPointMs = m_pacer.setPoint();
    std::lock_guard<std::mutex> lock(m_lock);
    m_steps.push_back(step);
}

// Returns a copy made under the lock, so the caller can walk it while the threads keep appending.
std::vector<AvSyncRecorder::Step> AvSyncRecorder::steps() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_steps;
}

std::vector<AvSyncRecorder::Read> AvSyncRecorder::reads() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reads;
}

std::optional<AvSyncRecorder::Step> AvSyncRecorder::latestStep() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Empty before the first paced() call.
    if (m_steps.empty())
        return std::nullopt;
    return m_steps.back();
}

std::vector<double> AvSyncRecorder::latencies(Clock::time_point from, Clock::time_point to) const
{
    return m_latency.latencies(from, to);
}
