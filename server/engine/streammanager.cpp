#include "streammanager.h"

#include "framerate.h"
#include "latencyprobe.h"
#include "ndioutput.h"
#include "packethandlerthread.h"
#include "relaylink.h"
#include "streamkeybinder.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <malloc.h>
#include <mutex>

namespace {
constexpr int kAudioPoolBlocks = 10;
constexpr int kAudioBlockSize = 163840;
constexpr int kHandlerStopMs = 1000;
constexpr int kPacingStopMs = 2000;
// How far decoding may trail the connection when pacing starts, and how long to wait for it.
constexpr int64_t kCatchUpMs = 150;
constexpr int kCatchUpWaitMs = 3000;
// Pictures buffered while not one frame of the stream's sound reached its pool: past this much,
// the line goes on with its pictures only.
constexpr double kSoundWaitMs = 1000.0;
constexpr int kWakeListenMs = 2000;
// How much of a stream discovery reads before it takes a medium it has not seen to be absent.
constexpr int64_t kDiscoveryMs = 200;
// A listen that fails at once (port taken, publisher gone mid-handshake) is retried after this.
constexpr int kListenRetryMs = 100;
// A connection that has not published by then is not going to: a client that stops half-way,
// or sends a byte at a time, must not hold the manager for as long as it likes. One that says
// nothing at all is the relay's to cut, sooner.
constexpr int64_t kAdmissionLimitMs = 15000;

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}

StreamManager::StreamManager(StreamKeyBinder* binder, QObject* parent) : JoinableThread(parent), m_binder(binder) {}

StreamManager::~StreamManager()
{
    requestStop();
    join();
    qDebug() << "destructor StreamManager";
}

void StreamManager::applyStartValues()
{
    m_stop.store(false);
    m_waitingForPublisher.store(false);
    m_waitingForPort.store(false);
    m_ignoreAudio.store(false);
    m_rateInUseN.store(0);
    m_rateInUseD.store(1);
    m_hwDeviceType.store(0);
    m_decodedFrames.store(0);
    m_packetsRead.store(0);
    m_audioPoolNeedsAllocation.store(true);
    m_lateSoundMs = 0.0;
    m_soundProblem.store(SoundProblem::None);
    m_settings = StreamSettings();
    m_output.store(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_linkLock);
        m_relay = nullptr;
        m_bytesOfEndedRelay = 0;
        m_streamKey.clear();
    }
    m_handedOverAtMs.store(-1);
    m_timing.startTime.store(StreamTiming::kNoStartTime);
    m_timing.clock.store(-1);
    m_timing.lastVideoTime.store(-1);
    m_timing.lastAudioTime.store(-1);
    m_timing.lastVideoRead.store(-1);
    m_timing.lastAudioRead.store(-1);
    m_catchUpWait.invalidate();
    m_mender.reset();
    m_pacer.configure(0, INT_MAX);
    m_sender.setNdiOff(false);
}

void StreamManager::startListening(const QString& uri, quint16 port)
{
    m_uri = uri;
    m_port.store(port);
    applyStartValues();
    start(QThread::InheritPriority);
}

void StreamManager::configure(const StreamSettings& settings)
{
    m_settings = settings;
    m_pacer.configure(settings.startDelay, settings.maxDelay);
    m_ignoreAudio.store(settings.ignoreAudio);
    m_hwDeviceType.store(settings.hwDeviceType);
}

void StreamManager::requestStop()
{
    m_stop.store(true);
    if (!m_waitingForPublisher.load())
        return;
    // Knocking on our own port makes a pending listen return at once; the interrupt callback
    // would end it too, within its polling interval.
    QTcpSocket knock;
    knock.connectToHost(QHostAddress::LocalHost, m_port.load(), QIODevice::ReadWrite);
    knock.waitForConnected(kWakeListenMs);
    knock.disconnectFromHost();
    if (knock.state() != QAbstractSocket::UnconnectedState)
        knock.waitForDisconnected(kWakeListenMs);
}

void StreamManager::emergencyStop()
{
    qDebug() << "-- EMERGENCY STOP";
    requestStop();
}

void StreamManager::setRelay(RelayLink* relay)
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    m_relay = relay;
    m_bytesOfEndedRelay = 0;
    m_handedOverAtMs.store(relay ? steadyMs() : -1);
}

void StreamManager::detachRelay(const RelayLink* relay)
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    if (m_relay != relay)
        return;
    m_bytesOfEndedRelay = relay->bytesFromClient();
    m_relay = nullptr;
    m_handedOverAtMs.store(-1);
}

uint64_t StreamManager::relayedBytes() const
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    return m_relay ? m_relay->bytesFromClient() : m_bytesOfEndedRelay;
}

QString StreamManager::streamKey() const
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    return m_streamKey;
}

int StreamManager::interruptCallback(void* opaque)
{
    const auto* manager = static_cast<StreamManager*>(opaque);
    return manager->m_stop.load() || manager->admissionOverdue() ? 1 : 0;
}

bool StreamManager::admissionOverdue() const
{
    const int64_t handedOverAt = m_handedOverAtMs.load();
    return m_waitingForPublisher.load() && handedOverAt >= 0 && steadyMs() - handedOverAt > kAdmissionLimitMs;
}

void StreamManager::threadBody()
{
    try {
        if (NdiOutput* output = admitPublisher()) {
            m_output.store(output);
            serveConnection();
        }
    } catch (const std::exception& e) {
        qDebug() << "CRASH MESSAGE" << e.what();
    } catch (...) {
        qDebug() << "CRASH MESSAGE";
    }
    m_stop.store(true);
    teardown();
}

NdiOutput* StreamManager::admitPublisher()
{
    const QByteArray uri = m_uri.toLocal8Bit();
    while (!m_stop.load()) {
        if (!portIsFree()) {
            if (!m_waitingForPort.exchange(true))
                qDebug() << "-- PORT TAKEN, WAIT" << m_port.load();
            QThread::msleep(kListenRetryMs);
            continue;
        }
        m_waitingForPort.store(false);
        qDebug() << "m_uri:" << m_uri;
        AVDictionary* options = nullptr;
        if (av_dict_set(&options, "listen", "1", 0) < 0)
            qDebug() << "FAILED ";
        // The handshake and commands are small messages each way: Nagle would hold every one back.
        av_dict_set(&options, "tcp_nodelay", "1", 0);

        {
            std::lock_guard<std::mutex> lock(m_linkLock);
            m_streamKey.clear();
        }
        m_input.reset();
        // Whatever connection came before is over; the next one is handed over anew.
        m_handedOverAtMs.store(-1);
        m_waitingForPublisher.store(true);
        emit readyForConnect();

        AVFormatContext* context = avformat_alloc_context();
        context->interrupt_callback = {&StreamManager::interruptCallback, this};
        const int ret = avformat_open_input(&context, uri.constData(), nullptr, &options);
        ff::DictionaryPtr unusedOptions(options);
        const bool overdue = admissionOverdue();
        m_waitingForPublisher.store(false);
        if (ret < 0) {
            qDebug() << "ERR (Could not open input file)";
            if (overdue)
                qDebug() << "-- NO PUBLISH IN TIME, CLOSE CONNECTION";
            if (!m_stop.load())
                QThread::msleep(kListenRetryMs);
            continue;
        }
        m_input.reset(context);
        if (m_stop.load())
            return nullptr;

        QByteArray rawKey;
        {
            std::lock_guard<std::mutex> lock(m_linkLock);
            if (m_relay)
                rawKey = m_relay->publishName();
        }
        qDebug() << "FN:" << context->url << "key len:" << rawKey.size() << "READ STREAM KEY:" << rawKey;
        const QString key = QString::fromLatin1(rawKey).split('?', Qt::KeepEmptyParts, Qt::CaseSensitive).first();
        qDebug() << "CLEAN STREAM KEY:" << key;

        NdiOutput* output = key.isEmpty() ? nullptr : m_binder->bindStreamKey(this, key);
        if (output) {
            std::lock_guard<std::mutex> lock(m_linkLock);
            m_streamKey = key;
            return output;
        }
        qDebug() << "BAD STREAM KEY, CLOSE CONNECTION";
        m_input.reset();
        // That relay has ended with its connection; the next one is handed over anew.
        setRelay(nullptr);
    }
    return nullptr;
}

// FFmpeg binds and waits for a publisher in one call, so a port that another socket holds (the
// system may have lent it to an outgoing connection) would fail only after the manager had been
// offered to a publisher. It is offered once its port is free again.
bool StreamManager::portIsFree() const
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, m_port.load());
}

void StreamManager::serveConnection()
{
    if (m_ignoreAudio.load())
        qDebug() << "IGNORE AUDIO";
    // FLV's sequence headers and metadata are all discovery needs: the rate comes as the encoder
    // declares it, and a medium that has not shown its parameters within kDiscoveryMs of the
    // stream (sound no decoder knows never does) is taken to be absent or unknown.
    m_input->fps_probe_size = 0;
    m_input->max_analyze_duration = kDiscoveryMs * 1000;
    if (avformat_find_stream_info(m_input.get(), nullptr) < 0)
        av_log(nullptr, AV_LOG_ERROR, "Cannot find stream information\n");

    const AVCodec* videoCodec = nullptr;
    if (!findVideoStream(&videoCodec))
        return;

    const AVStream* stream = m_input->streams[m_videoIndex];
    m_videoTimeBase = stream->time_base;
    qDebug() << "V TIME BASE:" << m_videoTimeBase.num << m_videoTimeBase.den;
    m_frameRate = FrameRate::ofStream(stream);
    qDebug() << "V FPS:" << m_frameRate.num << m_frameRate.den;
    const AVRational inUse = FrameRate::inUse(m_settings.inputFps, m_frameRate);
    m_rateInUseN.store(inUse.num);
    m_rateInUseD.store(inUse.den);

    const AVCodec* audioCodec = nullptr;
    if (!m_ignoreAudio.load())
        findAudioStream(&audioCodec);

    openDecoders(videoCodec, audioCodec);
    startRecorder();
    m_video.configure(m_settings.forceUyvy, frameRateInUse(), m_videoTimeBase, m_output.load(),
                      [this] { startPacing(); });
    startPacketHandlers();
    readPackets();
}

bool StreamManager::findVideoStream(const AVCodec** codec)
{
    m_videoIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, codec, 0);
    if (m_videoIndex >= 0)
        return true;

    av_log(nullptr, AV_LOG_ERROR, "Cannot find a video stream in the input file\n");
    qDebug() << "start search loop...";
    ff::PacketPtr packet = ff::makePacket();
    while (m_videoIndex < 0) {
        if (m_stop.load())
            return false;
        if (av_read_frame(m_input.get(), packet.get()) < 0) {
            qDebug() << "can't read packet";
            return false;
        }
        av_packet_unref(packet.get());
        m_videoIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, codec, 0);
    }
    qDebug() << "SUCCESS FIND VIDEO STREAM" << m_videoIndex;
    av_dump_format(m_input.get(), 0, m_input->url, 0);
    return true;
}

void StreamManager::findAudioStream(const AVCodec** codec)
{
    m_audioIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, codec, 0);
    if (m_audioIndex == AVERROR_DECODER_NOT_FOUND) {
        const int index = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0)
            giveUpUndecodableSound(m_input->streams[index]);
        m_audioIndex = -1;
        *codec = nullptr;
        return;
    }
    if (m_audioIndex < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Cannot find a audio stream in the input file\n");
        m_ignoreAudio.store(true);
        *codec = nullptr;
        return;
    }
    m_audioTimeBase = m_input->streams[m_audioIndex]->time_base;
}

void StreamManager::openDecoders(const AVCodec* videoCodec, const AVCodec* audioCodec)
{
    m_videoDecoder = std::make_unique<Decoder>(userWarnings(), [this] { requestStop(); });
    m_videoDecoder->openVideo(videoCodec, m_input->streams[m_videoIndex]->codecpar,
                              AVHWDeviceType(m_settings.hwDeviceType), m_settings.decoderThreads);
    m_hwDeviceType.store(m_videoDecoder->deviceType());

    if (audioCodec)
        openSound(audioCodec);
}

Decoder::WarningSink StreamManager::userWarnings()
{
    return [this](const QString& title, const QString& text) { emit errorMessage(title, text); };
}

void StreamManager::openSound(const AVCodec* codec)
{
    m_audioDecoder = std::make_unique<Decoder>(userWarnings(), [] {});
    if (m_audioDecoder->openAudio(codec, m_input->streams[m_audioIndex]->codecpar)) {
        m_soundConverter = std::make_unique<SoundConverter>(kAudioBlockSize);
    } else {
        m_audioDecoder.reset();
        giveUpSound(SoundProblem::DecoderFailed, QString("the %1 decoder does not open").arg(codec->name));
    }
}

// Its packets are not read any further.
void StreamManager::giveUpUndecodableSound(AVStream* stream)
{
    stream->discard = AVDISCARD_ALL;
    giveUpSound(SoundProblem::NoDecoder, QString("no decoder for its format (%1, tag %2)")
                                             .arg(avcodec_get_name(stream->codecpar->codec_id))
                                             .arg(stream->codecpar->codec_tag));
}

// Discovery gives a medium kDiscoveryMs to show up: sound that starts later (its encoder began
// after the camera's) is taken up when its first packet comes.
bool StreamManager::takeLateSound(int streamIndex)
{
    AVStream* stream = m_input->streams[streamIndex];
    if (m_audioIndex >= 0 || m_settings.ignoreAudio || stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO
        || m_soundProblem.load() != SoundProblem::None)
        return false;
    qDebug() << "-- LATE AUDIO STREAM" << streamIndex;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        giveUpUndecodableSound(stream);
        return false;
    }
    m_audioIndex = streamIndex;
    m_audioTimeBase = stream->time_base;
    openSound(codec);
    // Last: the pacing takes the sound up once the line no longer ignores it.
    m_ignoreAudio.store(!m_audioDecoder);
    return m_audioDecoder != nullptr;
}

// A recording that fails to start is told on standard error; the stream goes on without it.
void StreamManager::startRecorder()
{
    if (m_settings.recordPath.isEmpty() || !m_settings.makeRecorder)
        return;
    m_recorder = m_settings.makeRecorder();
    m_recorder->open(m_settings.recordPath, m_input.get());
}

void StreamManager::stopRecorder()
{
    if (!m_recorder)
        return;
    m_recorder->close();
    m_recorder.reset();
}

void StreamManager::startPacketHandlers()
{
    m_videoHandler = std::make_unique<PacketHandlerThread>(PacketHandlerThread::kVideo, m_videoQueue,
                                                           [this] { decodeVideoPackets(); });
    m_audioHandler = std::make_unique<PacketHandlerThread>(PacketHandlerThread::kAudio, m_audioQueue,
                                                           [this] { decodeAudioPackets(); });
    m_videoHandler->start(QThread::InheritPriority);
    m_audioHandler->start(QThread::InheritPriority);
}

void StreamManager::readPackets()
{
    ff::PacketPtr packet = ff::makePacket();
    while (!m_stop.load()) {
        const int ret = av_read_frame(m_input.get(), packet.get());
        if (ret < 0) {
            qDebug() << "-- FAILED av_read_frame" << ret;
            return;
        }
        if (m_stop.load()) {
            av_packet_unref(packet.get());
            return;
        }
        m_packetsRead.fetch_add(1);
        if (m_recorder)
            m_recorder->write(packet.get());
        queuePacket(packet.get());
        av_packet_unref(packet.get());
    }
}

void StreamManager::queuePacket(AVPacket* packet)
{
    if (m_timing.startTime.load() == StreamTiming::kNoStartTime && StreamTiming::hasTime(packet->pts)) {
        const AVRational tb = m_input->streams[packet->stream_index]->time_base;
        m_timing.startTime.store(StreamTiming::toMs(packet->pts, tb));
        qDebug() << "-- START PTS: " << m_timing.startTime.load();
    }

    const bool video = packet->stream_index == m_videoIndex;
    bool audio = !video && packet->stream_index == m_audioIndex && soundDecodable() && m_audioDecoder;
    if (!video && !audio)
        audio = takeLateSound(packet->stream_index);
    if (!video && !audio)
        return;
    mendTimeline(packet, video ? TimelineMender::Video : TimelineMender::Audio);
    if (StreamTiming::hasTime(packet->pts)) {
        const int64_t t = m_timing.sinceStart(packet->pts, video ? m_videoTimeBase : m_audioTimeBase);
        (video ? m_timing.lastVideoRead : m_timing.lastAudioRead).store(t);
        if (video && m_probe)
            m_probe->packetRead(t);
    }
    ff::PacketPtr copy(av_packet_clone(packet));
    if (copy)
        (video ? m_videoQueue : m_audioQueue).push(std::move(copy));
}

void StreamManager::mendTimeline(AVPacket* packet, TimelineMender::Medium medium)
{
    const int64_t decodeTime = StreamTiming::hasTime(packet->dts) ? packet->dts : packet->pts;
    if (!StreamTiming::hasTime(decodeTime))
        return;
    const AVRational timeBase = m_input->streams[packet->stream_index]->time_base;
    const int64_t offsetMs = m_mender.offsetFor(medium, StreamTiming::toMs(decodeTime, timeBase));
    if (offsetMs == 0)
        return;
    const int64_t shift = av_rescale_q(offsetMs, {1, 1000}, timeBase);
    if (StreamTiming::hasTime(packet->pts))
        packet->pts += shift;
    if (StreamTiming::hasTime(packet->dts))
        packet->dts += shift;
}

void StreamManager::decodeVideoPackets()
{
    while (!m_stop.load()) {
        ff::PacketPtr packet = m_videoQueue.take();
        if (!packet)
            return;
        const Decoder::Result result = m_videoDecoder->decode(packet.get(), [this](AVFrame* picture) {
            m_decodedFrames.fetch_add(1);
            picture->pts = picture->best_effort_timestamp;
            m_video.handleVideoFrame(picture, m_frameRate);
        });
        if (result == Decoder::Result::SendFailed) {
            av_log(nullptr, AV_LOG_ERROR, "Error while sending a packet to the decoder\n");
        } else if (result == Decoder::Result::ReceiveFailed) {
            av_log(nullptr, AV_LOG_ERROR, "Error while receiving a frame from the decoder\n");
            emit errorMessage("Error #200", "Error  while receiving a frame from the decoder\nPlease try other decoder");
        }
    }
}

void StreamManager::decodeAudioPackets()
{
    while (!m_stop.load()) {
        ff::PacketPtr packet = m_audioQueue.take();
        if (!packet)
            return;
        // Sound given up on: its packets are let go.
        if (!soundDecodable())
            continue;
        const Decoder::Result result =
            m_audioDecoder->decode(packet.get(), [this](AVFrame* frame) { poolSound(frame); });
        if (result != Decoder::Result::Ok)
            m_lateSoundMs = 0.0;
        if (result == Decoder::Result::SendFailed)
            av_log(nullptr, AV_LOG_ERROR, "Error while sending a packet to the AUDIO decoder\n");
        else if (result == Decoder::Result::ReceiveFailed)
            av_log(nullptr, AV_LOG_ERROR, "Error while receiving a frame from the AUDIO decoder\n");
    }
}

// Converted to 48 kHz planar float, in pieces that fit the pool's blocks; only what reaches the
// pool counts as the latest sound.
void StreamManager::poolSound(const AVFrame* frame)
{
    if (m_soundProblem.load() == SoundProblem::NothingDecoded) {
        // Sound that came late plays again once it flows: a second of it without a failure.
        if (frame->sample_rate > 0)
            m_lateSoundMs += frame->nb_samples * 1000.0 / frame->sample_rate;
        SoundProblem late = SoundProblem::NothingDecoded;
        if (m_lateSoundMs < kSoundWaitMs || !m_soundProblem.compare_exchange_strong(late, SoundProblem::None))
            return;
        qDebug() << "-- SOUND CAME LATE, PLAYS WITH THE PICTURES AGAIN";
    }
    if (!soundInUse())
        return;
    if (m_audioPoolNeedsAllocation.exchange(false))
        m_audioPool.allocate(kAudioPoolBlocks, kAudioBlockSize);
    double timeMs = m_soundConverter->nextInputMs();
    if (StreamTiming::hasTime(frame->pts))
        timeMs = double(frame->pts) * av_q2d(m_audioTimeBase) * 1000.0 - double(m_timing.startTime.load());
    else if (timeMs < 0)
        return;
    const bool converted = m_soundConverter->convert(frame, timeMs, [this](const AVFrame* piece, double pieceMs) {
        const auto t = int64_t(std::llround(pieceMs));
        const int64_t clock = m_timing.clock.load();
        if (t <= clock) {
            qDebug() << "-- old audio frame" << t << clock;
            return;
        }
        if (m_audioPool.push(piece, t, 0.0))
            m_timing.lastAudioTime.store(t);
    });
    if (!converted)
        giveUpSound(SoundProblem::CannotConvert, m_soundConverter->error());
}

// The first problem stays; the pacing follows at its next step.
void StreamManager::giveUpSound(SoundProblem problem, const QString& detail)
{
    SoundProblem none = SoundProblem::None;
    if (!m_soundProblem.compare_exchange_strong(none, problem))
        return;
    qWarning().noquote() << "-- SOUND UNAVAILABLE, PICTURES ONLY:" << detail;
}

// Pacing thread: a stream whose sound has yet to give one frame after about a second of
// pictures, with its decoder idle, plays without it; the pacer follows a sound given up.
void StreamManager::followSound()
{
    if (soundInUse() && !m_pacer.isStarted() && m_timing.lastAudioTime.load() < 0
        && m_videoPool.total() >= kSoundWaitMs && m_audioQueue.size() == 0)
        giveUpSound(SoundProblem::NothingDecoded,
                    QString("no sound frame decoded with %1 ms of pictures").arg(m_videoPool.total()));
    if (!soundInUse() && m_pacer.withAudio())
        m_pacer.dropSound();
    else if (soundInUse() && !m_pacer.withAudio())
        m_pacer.takeSound();
}

void StreamManager::stopPacketHandlers()
{
    for (auto* handler : {m_videoHandler.get(), m_audioHandler.get()}) {
        if (handler)
            handler->stop(kHandlerStopMs);
    }
    // A handler still inside the decoder must leave it before the decoders are freed.
    for (auto* handler : {m_videoHandler.get(), m_audioHandler.get()}) {
        if (handler)
            handler->join();
    }
}

void StreamManager::startPacing()
{
    // A rate below one frame a second would give an endless frame; it is paced as one.
    const AVRational rate = FrameRate::isUsable(frameRateInUse()) ? frameRateInUse() : AVRational{1, 1};
    m_pacer.setMedia(rate, soundInUse());
    m_pacer.setProbe(m_probe);
    m_sender.configure(m_output.load(), rate, m_probe);
    m_generator = std::make_unique<Generator>(FrameRate::frameMs(rate), [this](int64_t nowNs) { return pacingStep(nowNs); });
    m_generator->startPacing();
}

int64_t StreamManager::pacingStep(int64_t nowNs)
{
    if (m_stop.load())
        return nowNs + int64_t(FrameRate::frameMs(frameRateInUse()) * 1e6);
    followSound();
    if (!m_pacer.isStarted() && !decodersCaughtUp()) {
        m_pacer.dropBacklog(soundInUse());
        return nowNs + int64_t(m_video.frameDuration() * 1e6);
    }
    return m_pacer.step(nowNs);
}

// Stream discovery hands over a second or more of packets at once. Pacing starts once the
// decoders have worked through them, so that its start-up flush leaves that backlog behind
// instead of playing it out as lasting delay; a decoder that cannot catch up does not hold
// the line back for longer than kCatchUpWaitMs, and what it decodes meanwhile is let go.
bool StreamManager::decodersCaughtUp()
{
    if (!m_catchUpWait.isValid())
        m_catchUpWait.start();
    const auto behind = [](int64_t read, int64_t decoded) { return read - decoded > kCatchUpMs; };
    const bool videoBehind = behind(m_timing.lastVideoRead.load(), m_timing.lastVideoTime.load());
    const bool audioBehind = soundInUse()
                             && behind(m_timing.lastAudioRead.load(), m_timing.lastAudioTime.load());
    return (!videoBehind && !audioBehind) || m_catchUpWait.hasExpired(kCatchUpWaitMs);
}

// The pools and the output are freed next: the worker must be done with them first.
void StreamManager::stopPacing()
{
    if (!m_generator)
        return;
    qDebug() << "SOFT STOP";
    m_generator->requestInterruption();
    if (!m_generator->join(kPacingStopMs)) {
        qDebug() << "-- pacing still busy, waiting";
        m_generator->join();
    }
    m_generator.reset();
}

void StreamManager::getBufferStats(int& audioMs, int& videoMs, int64_t& drops) const
{
    audioMs = int(m_audioPool.total());
    videoMs = int(m_videoPool.total());
    drops = m_videoPool.drops();
}

void StreamManager::teardown()
{
    qDebug() << "SOFT CLEAR" << this << m_stop.load();
    // First, so that the file is complete however long the threads below take to end.
    stopRecorder();
    // Handlers first: the video handler is the one that creates the pacing threads.
    stopPacketHandlers();
    stopPacing();
    // Back to the colour bars: a mixer would otherwise keep the last picture on air.
    if (NdiOutput* output = m_output.load())
        output->setActive(false, true);
    m_videoPool.reset();
    m_videoPool.mem_del_pool();
    m_audioPool.reset();
    m_audioPool.mem_del_pool();

    m_videoHandler.reset();
    m_audioHandler.reset();
    m_videoQueue.clear();
    m_audioQueue.clear();
    m_videoDecoder.reset();
    m_audioDecoder.reset();
    m_soundConverter.reset();
    m_input.reset();
    // The connection's pictures leave free memory spread over the allocator's per-thread
    // arenas; handing it back keeps hours of publishers coming and going from growing the process.
    // A sanitizer brings an allocator of its own: glibc's is then never set up, and trimming it
    // from two threads at once crashes.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    malloc_trim(0);
#endif
    emit stopHandle();
}
