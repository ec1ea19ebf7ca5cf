/*
 * Keeps a line's options, state and bound stream manager behind one mutex, because publishers are
 * bound on stream-manager threads while the line runs on its own. setStreamManager stores the
 * manager and emits changeStreamManager, which a queued connection turns into
 * onChangeStreamManager on the line's thread, where the statistics timer starts or stops. Each
 * timer tick derives decode fps and bitrate from the manager's counters and feeds the watchdog.
 * The manager's stopHandle or a watchdog alert detaches it through letGoOfManager, which puts the
 * line back to Wait. Options are stored in QSettings under a per-line prefix.
 */
#include "line.h"

#include "framerate.h"
#include "inputframerates.h"
#include "streammanager.h"
#include "unsharedtext.h"

#include <QDebug>
#include <QSettings>
#include <cstdlib>

namespace {
const char kKeyAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // no I, no O: they pass for 1 and 0
// sizeof counts the terminating NUL, so the size is 24 letters, not 25.
constexpr int kKeyAlphabetSize = sizeof(kKeyAlphabet) - 1;
// Integer division: 3000 ms gives 3 seconds, the divisor for every rate below.
constexpr int kStatSeconds = Line::kStatIntervalMs / 1000;

QString prefix(int lineIndex)
{
    // Numbered from 1: index 0 gives "LINE_1_".
    return QString("LINE_%1_").arg(lineIndex + 1);
}
}

Line::Line(int number, QObject* parent) : QObject(parent), m_number(number)
{
    // Bindings are made on stream-manager threads: the line follows on its own.
    connect(this, &Line::changeStreamManager, this, &Line::onChangeStreamManager, Qt::QueuedConnection);
    m_statTimer.setInterval(kStatIntervalMs);
    connect(&m_statTimer, &QTimer::timeout, this, &Line::onStatTimer);
}

QString Line::generateStreamKey(int lineIndex)
{
    // Index 0 gives "streamkey1ABC"; index 2 gives "streamkey3" followed by three random letters.
    QString letters = "ABC";
    if (lineIndex != 0) {
        letters.clear();
        // Never seeded: a fresh installation always proposes the same keys.
        for (int i = 0; i < 3; ++i)
            letters += QChar(kKeyAlphabet[std::rand() % kKeyAlphabetSize]);
    }
    return QString("streamkey%1").arg(lineIndex + 1) + letters;
}

void Line::loadOptions(QSettings& settings, int lineIndex)
{
    const QString p = prefix(lineIndex);
    const QVariant key = settings.value(p + "key");
    LineOptions options;
    // Only a missing entry gets a generated key; a stored key is kept as it is.
    options.key = key.isValid() ? key.toString() : generateStreamKey(lineIndex);
    // The rate is stored by its position in the list: 2 loads as 30, and an out-of-range position
    // loads as 0 (auto).
    options.inputFps = InputFrameRates::rateAt(settings.value(p + "fpsindex", 0).toInt());
    options.ignoreAudio = settings.value(p + "ignore_audio", false).toBool();
    options.startDelay = settings.value(p + "start_delay", 100).toInt();
    options.maxDelay = settings.value(p + "max_delay", 1000).toInt();
    options.record = settings.value(p + "need_rec", false).toBool();
    setOptions(options);
}

void Line::saveOptions(QSettings& settings, int lineIndex) const
{
    const QString p = prefix(lineIndex);
    const LineOptions o = options();
    settings.setValue(p + "key", o.key);
    // A rate missing from the list gives position 0, so it is saved as auto.
    settings.setValue(p + "fpsindex", InputFrameRates::indexOf(o.inputFps));
    settings.setValue(p + "ignore_audio", o.ignoreAudio);
    settings.setValue(p + "start_delay", o.startDelay);
    settings.setValue(p + "max_delay", o.maxDelay);
    settings.setValue(p + "need_rec", o.record);
}

void Line::setOptions(const LineOptions& options)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_options = options;
        m_options.key = unshared(options.key);
    }
    // Emitted after the lock is released, so slots may call options() without deadlocking on the
    // non-recursive mutex.
    emit optionsChanged();
}

LineOptions Line::options() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    LineOptions options = m_options;
    options.key = unshared(m_options.key);
    return options;
}

bool Line::hasStreamManager() const
{
    return boundManager() != nullptr;
}

StreamManager* Line::boundManager() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_streamManager;
}

LineState Line::state() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

LineState Line::pictureState() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pictureState;
}

void Line::setState(LineState state)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_state = state;
        if (state != LineState::Disable)
            m_pictureState = state;
    }
    if (state != LineState::Disable)
        qDebug() << "setStateIcon:" << lineStateName(state);
    emit stateChanged();
}

void Line::setStreamManager(StreamManager* manager)
{
    StreamManager* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        previous = m_streamManager;
        m_streamManager = manager;
    }
    // A manager let go of must not reach the line any more, even when it ends later.
    if (previous && previous != manager)
        disconnect(previous, &StreamManager::stopHandle, this, &Line::onDisconnect);
    // The state changes at once on the binding thread; the timer waits for the queued
    // changeStreamManager.
    if (manager) {
        setState(LineState::Connected);
        connect(manager, &StreamManager::stopHandle, this, &Line::onDisconnect);
    }
    emit changeStreamManager();
}

StreamManager* Line::detachManager()
{
    StreamManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Taking the value and clearing it in one locked step means only one caller ever gets a
        // given manager.
        std::swap(manager, m_streamManager);
    }
    if (manager)
        disconnect(manager, &StreamManager::stopHandle, this, &Line::onDisconnect);
    return manager;
}

void Line::onChangeStreamManager()
{
    // Zeroing the counters makes the first tick of a new manager measure from the start of its
    // stream.
    m_lastDecoded = 0;
    m_lastBytes = 0;
    m_watchdog.reset();
    if (boundManager()) {
        // Every new manager starts sending.
        m_ndiOff = false;
        m_statTimer.start(kStatIntervalMs);
    } else {
        m_statTimer.stop();
        // With no manager, the status record shows zero fps and bitrate instead of the last
        // values.
        clearStatistics();
    }
    emit bindingChanged();
}

void Line::clearStatistics()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_decodeFps = 0;
    m_bitrate = 0;
}

void Line::onDisconnect()
{
    // Only the bound manager's end frees the line; a stale one may still be queued. Once its
    // manager was let go of, sender() is null (it is no longer connected), as is the bound one.
    StreamManager* bound = boundManager();
    if (!bound || sender() != bound)
        return;
    letGoOfManager();
}

StreamManager* Line::letGoOfManager()
{
    StreamManager* manager = detachManager();
    if (!manager)
        return nullptr;
    qDebug() << "onDisconnect";
    // Called directly because callers already run on the line's thread, and detaching emits no
    // changeStreamManager of its own; this stops the timer before Wait is set.
    onChangeStreamManager();
    setState(LineState::Wait);
    return manager;
}

void Line::onStatTimer()
{
    StreamManager* manager = boundManager();
    if (!manager)
        return;
    const uint64_t decoded = uint64_t(manager->decodedFrames());
    const uint64_t bytes = manager->relayedBytes();
    // Returns the difference, not a rate; a counter that went down yields 0 instead of wrapping
    // the unsigned value.
    const auto perSecond = [](uint64_t now, uint64_t before) { return now > before ? float(now - before) : 0.0f; };
    // For example, 450 decoded against 300 last time gives 150 / 3 = 50 fps.
    const int decodeFps = int(perSecond(decoded, m_lastDecoded) / float(kStatSeconds));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_decodeFps = decodeFps;
        // Dividing bits by 3 seconds times 1024 gives kbit/s: 1,152,000 bytes are 9,216,000 bits,
        // / 3072 = 3000.
        m_bitrate = int(perSecond(bytes, m_lastBytes) * 8.0f / 3072.0f);
    }
    m_lastDecoded = decoded;
    m_lastBytes = bytes;
    emit statisticsChanged();
    // Runs after the statistics are published, so the alerting tick's fps is still shown.
    runWatchdog(decodeFps);
}

void Line::runWatchdog(int decodeFps)
{
    // Five slow ticks of 3 seconds each: about 15 seconds below 5 fps.
    if (!m_watchdog.tick(decodeFps))
        return;
    qDebug() << "-- WATCH DOG ALLERT ---";
    // Detached first, so the manager's stopHandle no longer reaches onDisconnect while it is
    // stopped.
    StreamManager* manager = letGoOfManager();
    if (!manager)
        return;
    try {
        manager->emergencyStop();
    } catch (...) {
        qDebug() << " catch on WatchDog Allert";
    }
}

LineStatus Line::status() const
{
    LineStatus s;
    s.line = m_number;
    s.lineTitle = QString(" # %1 ").arg(m_number);
    std::lock_guard<std::mutex> lock(m_lock);
    s.streamKey = unshared(m_options.key);
    s.state = lineStateName(m_state);
    s.decodeFps = m_decodeFps;
    s.bitrate = m_bitrate;
    s.startDelay = m_options.startDelay;
    s.maxDelay = m_options.maxDelay;
    s.ignoreAudio = m_options.ignoreAudio;
    s.record = m_options.record;
    s.sourceFps = m_options.inputFps;
    // Without a manager, the configured rate is shown, "0" for auto; a bound manager's actual rate
    // replaces it.
    s.sourceRate = QString::number(m_options.inputFps);
    // The manager is only ever released after the line has let go of it under this lock.
    if (const StreamManager* manager = m_streamManager) {
        manager->getBufferStats(s.audioBufferMs, s.videoBufferMs, s.drops);
        s.decoderType = manager->decoderType();
        const AVRational rate = manager->frameRateInUse();
        // Rounded to whole frames: 30000/1001 gives 29.97 and so 30.
        s.sourceFps = FrameRate::isUsable(rate) ? qRound(av_q2d(rate)) : 0;
        s.sourceRate = FrameRate::text(rate);
        s.frameWidth = manager->video().width();
        s.frameHeight = manager->video().height();
        s.soundProblem = manager->soundProblem();
    }
    return s;
}

void Line::disconnectPublisher()
{
    StreamManager* manager = boundManager();
    if (!manager)
        return;
    try {
        // The line is freed later, when the manager's stopHandle arrives, not here.
        manager->requestStop();
    } catch (...) {
        qDebug() << "catch Disconnect Exception";
    }
}

void Line::resetBuffer()
{
    StreamManager* manager = boundManager();
    if (!manager)
        return;
    manager->requestBufferReset();
    emit statisticsChanged();
}

void Line::setNdiOff(bool off)
{
    // Kept without a manager too, but the next binding resets it to false.
    m_ndiOff = off;
    if (StreamManager* manager = boundManager())
        manager->setNdiOff(off);
}
