#pragma once
// One ingest pipeline on a private loopback port: waits for one RTMP publisher, admits it
// when its stream key belongs to a free line, and reads and decodes its stream until it ends.

#include "decoder.h"
#include "ffmpegptr.h"
#include "joinablethread.h"
#include "frmarray.h"
#include "generator.h"
#include "packetqueue.h"
#include "pacer.h"
#include "soundconverter.h"
#include "soundproblem.h"
#include "streamsender.h"
#include "streamsettings.h"
#include "streamtiming.h"
#include "timelinemender.h"
#include "videohandler.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

class LatencyProbe;
class NdiOutput;
class PacketHandlerThread;
class RelayLink;
class StreamKeyBinder;

class StreamManager : public JoinableThread
{
    Q_OBJECT
public:
    StreamManager(StreamKeyBinder* binder, QObject* parent = nullptr);
    ~StreamManager() override;

    void startListening(const QString& uri, quint16 port);
    // Called by the binder during admission, on this manager's thread.
    void configure(const StreamSettings& settings);
    void requestStop();
    // Used by the line's watchdog; the stop stays cooperative, the blocking calls are interruptible.
    void emergencyStop();

    // The connection that feeds this manager; set before the relay starts copying.
    void setRelay(RelayLink* relay);
    // The relay is about to go away: its final byte count stays readable.
    void detachRelay(const RelayLink* relay);
    uint64_t relayedBytes() const;

    quint16 port() const { return m_port.load(); }
    QString streamKey() const;
    QString decoderType() const { return m_hwDeviceType.load() != 0 ? "HW" : "SW"; }
    bool isWaitingForPublisher() const { return m_waitingForPublisher.load(); }
    // Its port is held by another socket; it waits for it before it offers itself.
    bool isWaitingForPort() const { return m_waitingForPort.load(); }
    // The frame rate the stream is paced and declared at: detected, or the line's manual rate.
    AVRational frameRateInUse() const { return {m_rateInUseN.load(), m_rateInUseD.load()}; }
    int64_t decodedFrames() const { return m_decodedFrames.load(); }
    // Packets of the stream read since the decoders opened; each one also went to the recorder.
    int64_t packetsRead() const { return m_packetsRead.load(); }
    bool ignoresAudio() const { return m_ignoreAudio.load(); }
    // Why the line plays its pictures without the sound it was sent; None while it has sound
    // or was sent none.
    SoundProblem soundProblem() const { return m_soundProblem.load(); }
    const VideoHandler& video() const { return m_video; }
    // Its buffer resets and underruns, for measurements.
    const Pacer& pacer() const { return m_pacer; }

    // Empties both pools at the next pacing step (the line's Reset buffer action).
    void requestBufferReset() { m_pacer.requestBufferReset(); }
    // Audio and video buffer levels in ms, and the pictures dropped so far.
    void getBufferStats(int& audioMs, int& videoMs, int64_t& drops) const;
    // While set, nothing is submitted to NDI; pacing goes on.
    void setNdiOff(bool off) { m_sender.setNdiOff(off); }
    // For measurements; set before startListening.
    void setLatencyProbe(LatencyProbe* probe) { m_probe = probe; }

    FRMArray& videoPool() { return m_videoPool; }
    FRMArray& audioPool() { return m_audioPool; }
    StreamTiming& timing() { return m_timing; }

signals:
    void readyForConnect();
    void stopHandle();
    void errorMessage(QString title, QString txt);

protected:
    void threadBody() override;

private:
    static int interruptCallback(void* opaque);
    bool admissionOverdue() const;
    bool portIsFree() const;

    NdiOutput* admitPublisher();
    void serveConnection();
    bool findVideoStream(const AVCodec** codec);
    void findAudioStream(const AVCodec** codec);
    void openDecoders(const AVCodec* videoCodec, const AVCodec* audioCodec);
    void startRecorder();
    void stopRecorder();
    void startPacketHandlers();
    void readPackets();
    void queuePacket(AVPacket* packet);
    // Moves the packet's times by what keeps its medium's timeline continuous.
    void mendTimeline(AVPacket* packet, TimelineMender::Medium medium);
    void decodeVideoPackets();
    void decodeAudioPackets();
    bool soundInUse() const { return !m_ignoreAudio.load() && m_soundProblem.load() == SoundProblem::None; }
    // Its decoder still takes packets: in use, or given up only because none decoded so far.
    bool soundDecodable() const
    {
        const SoundProblem problem = m_soundProblem.load();
        return !m_ignoreAudio.load() && (problem == SoundProblem::None || problem == SoundProblem::NothingDecoded);
    }
    Decoder::WarningSink userWarnings();
    void openSound(const AVCodec* codec);
    void giveUpUndecodableSound(AVStream* stream);
    bool takeLateSound(int streamIndex);
    void poolSound(const AVFrame* frame);
    void giveUpSound(SoundProblem problem, const QString& detail);
    void followSound();
    void teardown();
    void stopPacketHandlers();
    void startPacing();
    void stopPacing();
    int64_t pacingStep(int64_t nowNs);
    bool decodersCaughtUp();
    void applyStartValues();

    StreamKeyBinder* const m_binder;
    LatencyProbe* m_probe = nullptr;
    QString m_uri;
    std::atomic<quint16> m_port{0};

    StreamSettings m_settings;  // manager thread only
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_waitingForPublisher{false};
    std::atomic<bool> m_waitingForPort{false};
    // When the listener handed this manager its current connection (steady clock, ms); -1 while
    // it has none that is still to be admitted.
    std::atomic<int64_t> m_handedOverAtMs{-1};
    std::atomic<bool> m_ignoreAudio{false};
    std::atomic<int> m_rateInUseN{0};
    std::atomic<int> m_rateInUseD{1};
    std::atomic<int> m_hwDeviceType{0};
    std::atomic<int64_t> m_decodedFrames{0};
    std::atomic<int64_t> m_packetsRead{0};
    std::atomic<bool> m_audioPoolNeedsAllocation{true};
    std::atomic<SoundProblem> m_soundProblem{SoundProblem::None};

    mutable std::mutex m_linkLock;  // guards the relay link, its byte count and the stream key
    RelayLink* m_relay = nullptr;
    uint64_t m_bytesOfEndedRelay = 0;
    QString m_streamKey;
    std::atomic<NdiOutput*> m_output{nullptr};

    ff::InputContextPtr m_input;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    AVRational m_videoTimeBase{0, 1};
    AVRational m_audioTimeBase{0, 1};
    AVRational m_frameRate{0, 1};
    std::unique_ptr<Decoder> m_videoDecoder;
    std::unique_ptr<Decoder> m_audioDecoder;
    std::unique_ptr<SoundConverter> m_soundConverter;  // audio handler thread, once opened
    double m_lateSoundMs = 0.0;  // audio handler thread: sound decoded in a row since none had come
    std::unique_ptr<PacketRecorder> m_recorder;  // manager thread only; none when the line does not record

    TimelineMender m_mender;  // manager thread only
    PacketQueue m_videoQueue;
    PacketQueue m_audioQueue;
    std::unique_ptr<PacketHandlerThread> m_videoHandler;
    std::unique_ptr<PacketHandlerThread> m_audioHandler;

    FRMArray m_videoPool{FRMArray::kVideo};
    FRMArray m_audioPool{FRMArray::kAudio};
    StreamTiming m_timing;
    VideoHandler m_video{m_videoPool, m_timing};
    StreamSender m_sender;
    Pacer m_pacer{m_videoPool, m_audioPool, m_timing, m_sender};
    // Created on the video handler thread with the first picture; stopped in the teardown.
    std::unique_ptr<Generator> m_generator;
    QElapsedTimer m_catchUpWait;  // pacing thread only, from its first step
};
