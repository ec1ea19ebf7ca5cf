#include "pacer.h"

#include "framerate.h"
#include "frmarray.h"
#include "latencyprobe.h"
#include "mediasink.h"
#include "streamtiming.h"

#include <QDebug>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr int64_t kNothingSent = -1;
constexpr double kNsPerMs = 1e6;
constexpr int64_t kNsPerTimecode = 100;
// Sound that drifted from the playout clock is pulled back by this much of its speed per ms
// off, up to kMaxSoundPull: together with DriftControl::kMaxPull within 0.125 % of the drift.
constexpr double kSoundPullPerMs = 0.00025;
constexpr double kMaxSoundPull = 0.00025;
constexpr double kSoundGapMs = 5.0;

int64_t sentOrNothing(int64_t time)
{
    return time == kNever ? kNothingSent : time;
}

int64_t nowAsTimecode()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / kNsPerTimecode;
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
    m_phase.store(Phase::Waiting);
    m_resetRequest.store(false);
    m_control = DriftControl();
    m_pictureShown = false;
    m_lastCorrection = Correction::None;
}

void Pacer::setMedia(AVRational frameRate, bool withAudio)
{
    // A rate below one frame a second would give an endless frame; pace it as one.
    m_rate = FrameRate::isUsable(frameRate) ? frameRate : AVRational{1, 1};
    m_frameMs = FrameRate::frameMs(m_rate);
    m_withAudio.store(withAudio);
}

void Pacer::dropSound()
{
    if (!m_withAudio.exchange(false))
        return;
    m_audio.trimBefore(std::numeric_limits<int64_t>::max(), false);
}

void Pacer::takeSound()
{
    if (m_withAudio.exchange(true))
        return;
    if (m_phase.load() == Phase::Playing)
        m_phase.store(Phase::Filling);
}

double Pacer::setPoint() const
{
    return std::max(double(m_startDelay.load()), kMinimumFill);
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

int64_t Pacer::step(int64_t nowNs)
{
    const auto poll = int64_t(m_frameMs * kNsPerMs);
    if (m_phase.load() == Phase::Waiting) {
        if (!readyToStart())
            return nowNs + poll;
        flushBeforeStart();
        m_phase.store(Phase::Filling);
    }
    if (m_phase.load() == Phase::Filling) {
        if (emptyOnRequest() || !filled())
            return nowNs + poll;
        beginPlayout(nowNs);
    }
    return play(nowNs);
}

bool Pacer::readyToStart() const
{
    const int64_t lastVideo = m_timing.lastVideoTime.load();
    if (!m_withAudio.load())
        return lastVideo >= 1;
    const int64_t lastAudio = m_timing.lastAudioTime.load();
    qDebug() << "S 10:" << lastVideo << lastAudio;
    return lastVideo >= 1 && lastAudio >= 1;
}

// What came before the later of the two media's first arrivals cannot be played in step.
void Pacer::flushBeforeStart()
{
    const int64_t lastVideo = m_timing.lastVideoTime.load();
    if (!m_withAudio.load()) {
        m_timing.clock.store(lastVideo);
        return;
    }
    const int64_t lastAudio = m_timing.lastAudioTime.load();
    qDebug() << "LAST PTS BEFORE FLUSH:" << lastVideo << lastAudio << "DIFF: " << lastAudio - lastVideo
             << "IN DURATION:" << m_video.total() << m_audio.total();
    const int64_t clock = std::min(lastVideo, lastAudio);
    m_timing.clock.store(clock);
    m_video.trimBefore(clock, false);
    m_audio.trimBefore(clock, false);
    qDebug() << "IN VIDEO and AUDI BUFF AFTER TRIM:" << m_video.count() << m_audio.count() << clock;
}

bool Pacer::filled() const
{
    return m_video.total() >= setPoint() && (!m_withAudio.load() || m_audio.total() >= setPoint());
}

void Pacer::beginPlayout(int64_t nowNs)
{
    // Play from the set point behind the newest media: what a burst of decoding put in the
    // buffer beyond it would only add to the latency. The first picture is then due at once.
    const double from = newestReceived(nowNs) - setPoint() - m_frameMs / 2;
    m_video.trimBefore(int64_t(from), false);
    const double head = double(m_video.headTime());
    m_audio.trimBefore(int64_t(head), false);
    m_clock.start(nowNs, head, m_control.ratio());
    m_control.start(setPoint());
    m_compensator.reset();
    m_slotOrigin = nowNs;
    m_lastSlot = -1;
    m_timecodeOrigin = nowAsTimecode();
    m_audioOrigin = -1;
    m_audioSamplesOut = 0;
    m_soundInMs = -1.0;
    m_phase.store(Phase::Playing);
}

bool Pacer::emptyOnRequest()
{
    if (!m_resetRequest.exchange(false))
        return false;
    qDebug() << "-- RESET BUFFERS" << m_video.count() << m_video.total();
    m_video.reset();
    m_audio.reset();
    m_bufferResets.fetch_add(1);
    m_phase.store(Phase::Filling);
    report(kNothingSent, kNothingSent);
    return true;
}

int64_t Pacer::slotStart(int64_t slot) const
{
    return m_slotOrigin + FrameRate::frameStartNs(m_rate, slot);
}

int64_t Pacer::slotAt(int64_t nowNs) const
{
    auto slot = int64_t(double(nowNs - m_slotOrigin) * m_rate.num / (double(m_rate.den) * 1e9));
    while (slot > 0 && slotStart(slot) > nowNs)
        --slot;
    while (slotStart(slot + 1) <= nowNs)
        ++slot;
    return slot;
}

int64_t Pacer::timecodeAt(int64_t wallNs) const
{
    return m_timecodeOrigin + (wallNs - m_slotOrigin) / kNsPerTimecode;
}

int64_t Pacer::play(int64_t nowNs)
{
    if (m_video.total() > m_maxDelay.load())
        m_resetRequest.store(true);
    if (emptyOnRequest())
        return nowNs + int64_t(m_frameMs * kNsPerMs);
    const int64_t slot = slotAt(nowNs);
    if (slot <= m_lastSlot)
        return slotStart(m_lastSlot + 1);
    if (m_video.count() == 0 || (m_withAudio.load() && m_audio.count() == 0)) {
        qDebug() << "-- BUFFER EMPTY, FILL AGAIN" << m_video.total() << m_audio.total();
        m_underruns.fetch_add(1);
        m_phase.store(Phase::Filling);
        report(kNothingSent, kNothingSent);
        return nowNs + int64_t(m_frameMs * kNsPerMs);
    }

    const bool late = slot > m_lastSlot + 1 && m_lastSlot >= 0;
    const int64_t slotNs = slotStart(slot);
    const double due = m_clock.mediaAt(slotNs);
    m_timing.clock.store(int64_t(due));
    const double newest = newestReceived(slotNs);
    m_clock.setRatio(slotNs, m_control.update(slotNs, newest, due));
    m_playRatio.store(m_clock.ratio());
    m_bufferLevel.store(m_control.meanLevel());

    const int64_t lastAudioSent = m_withAudio.load() ? sendAudioDue(due) : kNever;
    const int64_t lastVideoSent = sendPicture(due, slotNs, late);
    m_lastSlot = slot;
    report(sentOrNothing(lastAudioSent), sentOrNothing(lastVideoSent));
    return slotStart(slot + 1);
}

// The newest picture's time, moved on by the time since it came, up to its own length: so that
// the level does not saw up and down a frame as pictures come, beating with the slots.
double Pacer::newestReceived(int64_t atNs) const
{
    const int64_t arrival = m_timing.lastVideoArrivalNs.load();
    const double since = arrival < 0 ? 0.0 : std::clamp(double(atNs - arrival) / kNsPerMs, 0.0, m_frameMs);
    return double(m_timing.lastVideoTime.load()) + since;
}

// Sound up to the end of this slot; it carries the timecode at which it plays.
int64_t Pacer::sendAudioDue(double dueMs)
{
    const auto limit = int64_t(dueMs + m_frameMs) + kDueTolerance;
    int64_t lastSent = kNever;
    FrameEntry entry;
    while (m_audio.popDue(entry, limit)) {
        sendAudio(entry);
        lastSent = entry.time;
        m_audio.release(entry);
    }
    return lastSent;
}

void Pacer::sendAudio(const FrameEntry& entry)
{
    const int rate = entry.sampleRate;
    // Sound is followed by its sample count, not by its stamps, which are whole ms; only a
    // stamp that strays further means a gap.
    if (m_soundInMs < 0 || std::fabs(double(entry.time) - m_soundInMs) > kSoundGapMs)
        m_soundInMs = double(entry.time);
    if (m_audioOrigin < 0)
        m_audioOrigin = m_clock.wallAt(m_soundInMs);
    const auto outputNs = [&] { return m_audioOrigin + m_audioSamplesOut * 1000000000 / rate; };
    // Where the next sound out plays, against where the playout clock wants the sound it is made of.
    const double heldBackMs = double(m_compensator.heldBackSamples()) * 1000.0 / rate;
    const double offMs = double(outputNs() - m_clock.wallAt(m_soundInMs - heldBackMs)) / kNsPerMs;
    const double pull = std::clamp(offMs * kSoundPullPerMs, -kMaxSoundPull, kMaxSoundPull);
    const int samples = m_compensator.process(entry, m_clock.ratio() * (1.0 + pull));
    m_soundInMs += entry.samples * 1000.0 / rate;
    if (samples <= 0)
        return;
    AudioBlock block;
    block.planes = m_compensator.output();
    block.channels = m_compensator.channels();
    block.samples = samples;
    block.channelStride = m_compensator.channelStride();
    block.sampleRate = m_compensator.sampleRate();
    block.timecode = timecodeAt(outputNs());
    m_sink.sendAudio(block);
    m_audioSamplesOut += samples;
}

// One picture a slot: the one due, give or take half a frame. Pictures behind that are dropped;
// when the next is ahead of it, the last one is shown again.
int64_t Pacer::sendPicture(double dueMs, int64_t slotNs, bool late)
{
    const double half = m_frameMs / 2;
    const int64_t timecode = timecodeAt(slotNs);
    for (int64_t head = m_video.headTime(); head != kNever && double(head) < dueMs - half; head = m_video.headTime()) {
        if (!late && !allows(Correction::Drop, slotNs))
            break;
        m_video.dropOldest();
        if (late) {
            m_lateDrops.fetch_add(1);
        } else {
            m_pictureDrops.fetch_add(1);
            m_lastCorrection = Correction::Drop;
            m_lastCorrectionNs = slotNs;
        }
    }
    const int64_t head = m_video.headTime();
    if (head == kNever)
        return kNever;
    if (m_pictureShown && double(head) > dueMs + half && allows(Correction::Repeat, slotNs)) {
        m_sink.repeatVideo(timecode);
        m_pictureRepeats.fetch_add(1);
        m_lastCorrection = Correction::Repeat;
        m_lastCorrectionNs = slotNs;
        return kNever;
    }
    FrameEntry entry;
    if (!m_video.popDue(entry, head))
        return kNever;
    m_sink.sendVideo(entry, timecode);
    m_video.release(entry);
    m_pictureShown = true;
    return entry.time;
}

// Jitter must not turn a correction into one back the other way soon after.
bool Pacer::allows(Correction correction, int64_t slotNs) const
{
    return m_lastCorrection == Correction::None || m_lastCorrection == correction
           || slotNs - m_lastCorrectionNs >= kNoHuntingNs;
}
