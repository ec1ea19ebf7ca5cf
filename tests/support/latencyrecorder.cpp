/*
 * Keeps each packet's read time, keyed by media time, until a picture of the same media time is
 * sent. It then stores the difference together with the send time, so that latencies can pick the
 * samples of a window. One mutex covers both the pending reads and the samples.
 */
#include "latencyrecorder.h"

void LatencyRecorder::packetRead(int64_t mediaMs)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_lock);
    m_readAt.emplace(mediaMs, now);
}

void LatencyRecorder::pictureSent(int64_t mediaMs)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_lock);
    // A media time that was never read, or is already erased, records nothing.
    const auto read = m_readAt.find(mediaMs);
    if (read == m_readAt.end())
        return;
    m_samples.push_back({now, std::chrono::duration<double, std::milli>(now - read->second).count()});
    // Pictures go out in media order: older reads were dropped and will never match.
    m_readAt.erase(m_readAt.begin(), std::next(read));
}

std::vector<double> LatencyRecorder::latencies(Clock::time_point from, Clock::time_point to) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<double> result;
    for (const Sample& sample : m_samples) {
        if (sample.sentAt >= from && sample.sentAt <= to)
            result.push_back(sample.ms);
    }
    return result;
}
