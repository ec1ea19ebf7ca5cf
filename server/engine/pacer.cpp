#include "pacer.h"

#include "frmarray.h"
#include "latencyprobe.h"
#include "mediasink.h"
#include "streamtiming.h"

#include <QDebug>
#include <algorithm>
#include <limits>

namespace {
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr int64_t kNothingSent = -1;

int64_t sentOrNothing(int64_t time)
{
    return time == kNever ? kNothingSent : time;
}
}

Pacer::Pacer(FRMArray& video, FRMArray& audio, StreamTiming& timing, MediaSink& sink)
    : m_video(video), m_audio(audio), m_timing(timing), m_sink(sink)
{
}

void Pacer::configure(int startDelay, int maxDelay)
{
    m_startDelay.store(startDelay);
    m_maxDelay.store(maxDelay);
    m_prebufferPending.store(startDelay > 0);
    m_started.store(false);
    m_resetRequest.store(false);
}

void Pacer::startWithAudio()
{
    const int64_t lastVideo = m_timing.lastVideoTime.load();
    const int64_t lastAudio = m_timing.lastAudioTime.load();
    qDebug() << "LAST PTS BEFORE FLUSH:" << lastVideo << lastAudio << "DIFF: " << lastAudio - lastVideo
             << "IN DURATION:" << m_video.total() << m_audio.total();
    m_started.store(true);
    const int64_t clock = std::min(lastVideo, lastAudio);
    m_timing.clock.store(clock);
    m_video.trimBefore(clock, false);
    m_audio.trimBefore(clock, false);
    qDebug() << "IN VIDEO and AUDI BUFF AFTER TRIM:" << m_video.count() << m_audio.count() << clock;
}

void Pacer::report(int64_t audioMs, int64_t videoMs) const
{
    if (LatencyProbe* probe = m_probe.load())
        probe->paced(audioMs, videoMs);
}

void Pacer::dropBacklog(bool withAudio)
{
    const int64_t lastVideo = m_timing.lastVideoTime.load();
    const int64_t latest = withAudio ? std::min(lastVideo, m_timing.lastAudioTime.load()) : lastVideo;
    m_video.trimBefore(latest, false);
    m_audio.trimBefore(latest, false);
}

Pacer::Step Pacer::pace()
{
    if (!m_started.load()) {
        const int64_t lastVideo = m_timing.lastVideoTime.load();
        const int64_t lastAudio = m_timing.lastAudioTime.load();
        qDebug() << "S 10:" << lastVideo << lastAudio;
        if (lastVideo < 1 || lastAudio < 1)
            return Step::Done;
        startWithAudio();
    }

    const double v = m_video.total();
    if (m_prebufferPending.load()) {
        if (!(v >= m_startDelay.load() && m_audio.total() > m_startDelay.load()))
            return Step::Done;
        m_prebufferPending.store(false);
    }
    if (v > m_maxDelay.load())
        m_resetRequest.store(true);
    if (m_resetRequest.exchange(false)) {
        m_video.reset();
        m_audio.reset();
        qDebug() << "-- RESET BUFFERS";
        m_bufferResets.fetch_add(1);
        report(kNothingSent, kNothingSent);
        return Step::Done;
    }
    if (v < kMinimumFill || m_audio.total() < kMinimumFill) {
        m_underruns.fetch_add(1);
        report(kNothingSent, kNothingSent);
        return Step::BackOff;
    }

    const int64_t limit = m_timing.clock.load() + kDueTolerance + int64_t(m_frameDuration.load());
    FrameEntry entry;
    int64_t lastAudioSent = kNever;
    while (m_audio.popDue(entry, limit)) {
        m_sink.sendAudio(entry);
        lastAudioSent = entry.time;
        m_audio.release(entry);
    }
    int64_t lastVideoSent = kNever;
    if (m_video.popDue(entry, limit)) {
        m_sink.sendVideo(entry);
        lastVideoSent = entry.time;
        m_video.release(entry);
    }

    const int64_t lastSent = std::min(lastAudioSent, lastVideoSent);
    const int64_t head = std::min(m_video.headTime(), m_audio.headTime());
    const int64_t clock = head != kNever ? head : lastSent;
    m_timing.clock.store(clock);
    if (clock == kNever)
        qDebug() << "---- ALERT -- ALERT--" << clock << lastSent << head;
    report(sentOrNothing(lastAudioSent), sentOrNothing(lastVideoSent));
    return Step::Done;
}

void Pacer::videoOnlyStep()
{
    if (!m_started.load()) {
        const int64_t lastVideo = m_timing.lastVideoTime.load();
        if (lastVideo < 1)
            return;
        m_started.store(true);
        m_timing.clock.store(lastVideo);
    }
    if (m_prebufferPending.load()) {
        if (m_startDelay.load() > m_video.total())
            return;
        m_prebufferPending.store(false);
    }
    if (m_resetRequest.exchange(false)) {
        qDebug() << "-- RESET BUFFERS" << m_video.count() << m_video.total();
        m_video.reset();
        m_bufferResets.fetch_add(1);
        return;
    }
    if (m_video.total() < 1.0)
        return;

    FrameEntry entry;
    if (m_video.popDue(entry, kNever)) {
        m_sink.sendVideo(entry);
        m_video.release(entry);
    }
    // Keep at most the maximum delay queued; each picture let go counts as a drop.
    while (m_video.total() > m_maxDelay.load()) {
        if (!m_video.dropOldest())
            break;
    }
}
