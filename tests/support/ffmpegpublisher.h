#pragma once
// A real RTMP publisher: the ffmpeg program encoding synthetic pictures (and tone) with
// libx264 and AAC (or another sound encoder), as an encoder in the field would send them.

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>

struct PublishOptions
{
    QString streamName = "streamkey1";
    QString pattern = "testsrc2";      // a lavfi source; smptehdbars stands still
    QString pixelFormat = "yuv420p";   // yuv420p, yuv422p or yuv444p
    QString frameRate = "30";          // also fractions such as 30000/1001
    QSize size{320, 240};
    bool audio = true;
    int sampleRate = 48000;
    double seconds = 5.0;
    bool lossless = false;             // x264 at qp 0: decoded pictures equal the source
    bool realtime = true;              // send at the stream's own pace
    double readRate = 1.0;             // when realtime: its clock runs this many times ours
    QString host = "127.0.0.1";        // a loopback address; a relay simulator has its own
    // From an RGB pattern (rgbtestsrc): the matrix the encoder's YUV is made with ("bt709",
    // "bt601"; empty: FFmpeg's choice), in full range or not.
    QString colourMatrix;
    bool fullRange = false;
    // What the stream says its colours are ("bt709", "smpte170m"; empty: nothing), with the range.
    QString colourTag;
    bool distinctChannels = false;     // the right channel 12 dB below the left
    // Black pictures with one white picture at each whole second (the first picture at or after
    // it), and silence with a 50 ms 1 kHz burst starting at that picture's time: for A/V sync.
    bool flashAndBeep = false;
    // The sound's encoder as `ffmpeg -c:a` names it ("aac", "libmp3lame", "pcm_s16le",
    // "nellymoser", "libspeex", ...), its channel count and the tone's frequency in Hz.
    QString audioCodec = "aac";
    int audioChannels = 2;
    int toneFrequency = 1000;
    // The sound starts this many seconds after the pictures, as from a microphone that opens late.
    double audioDelay = 0;
    // From `leapAt` seconds on, every stamp lies `leapSeconds` further ahead, as from a muxer that
    // leaps; 0: none.
    double leapAt = 0;
    double leapSeconds = 0;
    // A stream prepared beforehand (encodeToFile, or a file of the test's own), sent as it is
    // (-c copy) instead of the synthetic sources.
    QString inputFile;
};

// A small stream at kSmallStreamFps under the given name, as the tests of whole lines send it.
constexpr int kSmallStreamFps = 25;
PublishOptions smallStream(const QString& streamName, double seconds = 60);

class FfmpegPublisher
{
public:
    explicit FfmpegPublisher(PublishOptions options = {});
    ~FfmpegPublisher();
    FfmpegPublisher(const FfmpegPublisher&) = delete;
    FfmpegPublisher& operator=(const FfmpegPublisher&) = delete;

    void start(quint16 port);
    bool waitForFinished(int ms);
    bool isRunning() const;
    int exitCode() const;
    QByteArray errorOutput();
    // SIGKILL: the program gets no chance to end its connection itself.
    void kill();
    // SIGSTOP and SIGCONT: a publisher that stalls keeps its connection open and sends nothing.
    void pause();
    void resume();

    // The first picture of the same synthetic source, as raw bytes in the given pixel format
    // (planes packed without padding, in FFmpeg's plane order).
    static QByteArray referencePicture(const PublishOptions& options, const QString& pixelFormat);
    // Encodes the synthetic stream into an MPEG-TS file whose times start `startSeconds` later,
    // so that parts of different sizes or layouts can be joined end to end into one stream.
    static bool encodeToFile(const PublishOptions& options, const QString& path, double startSeconds);
    static QString url(quint16 port, const QString& streamName, const QString& host = "127.0.0.1");

private:
    // What the ffmpeg program is given before its output: what it reads, at what pace, and how
    // it encodes it.
    static QStringList inputArguments(const PublishOptions& options);

    PublishOptions m_options;
    QProcess m_process;
};
