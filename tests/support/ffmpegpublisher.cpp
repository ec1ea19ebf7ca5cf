#include "ffmpegpublisher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <signal.h>

namespace {
// Half of full scale: the bursts' first samples are at this level.
constexpr double kBeepAmplitude = 0.5;

// The frame rate as numerator and denominator: "25" or "30000/1001".
std::pair<qint64, qint64> rateFraction(const QString& frameRate)
{
    const QStringList parts = frameRate.split('/');
    return {parts[0].toLongLong(), parts.size() > 1 ? parts[1].toLongLong() : 1};
}

QString sourceFor(const PublishOptions& o)
{
    const QString size = QString("size=%1x%2:rate=%3").arg(o.size.width()).arg(o.size.height()).arg(o.frameRate);
    if (!o.flashAndBeep)
        return QString("%1=%2").arg(o.pattern, size);
    // Picture n is at n*D/N s: the first at or after a whole second is the one with n*D mod N < D.
    const auto [n, d] = rateFraction(o.frameRate);
    return QString("color=c=black:%1,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(n*%2,%3),%2)'")
        .arg(size)
        .arg(d)
        .arg(n);
}

// Whole numbers throughout (exact in the evaluator's doubles), so that each burst starts on the
// sample at or after its flash picture's time, exactly on it at whole rates; a cosine, so that
// its first sample is already loud.
QString beepSource(const PublishOptions& o)
{
    const auto [n, d] = rateFraction(o.frameRate);
    const int s = o.sampleRate;
    const QString onset = QString("ceil(ceil(floor(n/%1)*%2/%3)*%3*%1/%2)").arg(s).arg(n).arg(d);
    const QString burst = QString("st(0,%1);if(gte(n,ld(0))*lt(n,ld(0)+%2),%3*cos(2*PI*1000*(n-ld(0))/%4),0)")
                              .arg(onset)
                              .arg(s / 20)
                              .arg(kBeepAmplitude)
                              .arg(s);
    return QString("aevalsrc=exprs='%1|%1':sample_rate=%2").arg(burst).arg(s);
}

QString audioSourceFor(const PublishOptions& o)
{
    if (o.flashAndBeep)
        return beepSource(o);
    const QString sine = QString("sine=frequency=%1:sample_rate=%2").arg(o.toneFrequency).arg(o.sampleRate);
    if (!o.distinctChannels)
        return sine;
    return QString("%1[l];%1,volume=0.25[r];[l][r]join=inputs=2:channel_layout=stereo[out0]").arg(sine);
}

QString rangeOf(const PublishOptions& o)
{
    return o.fullRange ? "pc" : "tv";
}

// The stamps' leap, for a video ("setpts") or an audio ("asetpts") filter.
QString leapFilter(const PublishOptions& o, const QString& filter)
{
    return QString("%1=PTS+gte(T\\,%2)*%3/TB").arg(filter).arg(o.leapAt).arg(o.leapSeconds);
}

// The pictures' filters: RGB to YUV in the given matrix and range, and the leap.
QStringList videoFilterArguments(const PublishOptions& o)
{
    QStringList filters;
    if (!o.colourMatrix.isEmpty())
        filters << QString("scale=out_color_matrix=%1:out_range=%2").arg(o.colourMatrix, rangeOf(o));
    if (o.leapSeconds > 0)
        filters << leapFilter(o, "setpts");
    return filters.isEmpty() ? QStringList() : QStringList{"-vf", filters.join(',')};
}

// What the stream says its colours are.
QStringList colourTagArguments(const PublishOptions& o)
{
    if (o.colourTag.isEmpty())
        return {};
    return {"-colorspace", o.colourTag, "-color_primaries", o.colourTag, "-color_trc", o.colourTag,
            "-color_range", rangeOf(o)};
}
}

PublishOptions smallStream(const QString& streamName, double seconds)
{
    PublishOptions options;
    options.streamName = streamName;
    options.frameRate = QString::number(kSmallStreamFps);
    options.size = QSize(320, 180);
    options.seconds = seconds;
    return options;
}

FfmpegPublisher::FfmpegPublisher(PublishOptions options) : m_options(std::move(options))
{
    m_process.setProgram("ffmpeg");
}

FfmpegPublisher::~FfmpegPublisher()
{
    kill();
}

QString FfmpegPublisher::url(quint16 port, const QString& streamName, const QString& host)
{
    return QString("rtmp://%1:%2/live/%3").arg(host).arg(port).arg(streamName);
}

QStringList FfmpegPublisher::inputArguments(const PublishOptions& o)
{
    QStringList args{"-hide_banner", "-nostdin", "-loglevel", "error"};
    // -re is -readrate 1; given both, ffmpeg keeps -readrate with a warning.
    if (o.realtime)
        args << (o.readRate == 1.0 ? QStringList{"-re"} : QStringList{"-readrate", QString::number(o.readRate, 'g', 10)});
    if (!o.inputFile.isEmpty())
        return args << "-i" << o.inputFile << "-c" << "copy";
    args << "-f" << "lavfi" << "-i" << sourceFor(o);
    if (o.audio)
        args << "-itsoffset" << QString::number(o.audioDelay) << "-f" << "lavfi" << "-i" << audioSourceFor(o);
    // Counted in output stamps, which a leap moves on.
    args << "-t" << QString::number(o.seconds + o.leapSeconds);
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-tune" << "zerolatency" << "-g" << "30"
         << "-pix_fmt" << o.pixelFormat << videoFilterArguments(o) << colourTagArguments(o);
    if (o.audio && o.leapSeconds > 0)
        args << "-af" << leapFilter(o, "asetpts");
    if (o.lossless)
        args << "-qp" << "0";
    if (o.audio) {
        args << "-c:a" << o.audioCodec << "-ac" << QString::number(o.audioChannels);
        if (o.audioCodec == "aac" || o.audioCodec == "libmp3lame")
            args << "-b:a" << "128k";
    }
    return args;
}

void FfmpegPublisher::start(quint16 port)
{
    m_process.setArguments(inputArguments(m_options) << "-f" << "flv" << url(port, m_options.streamName, m_options.host));
    m_process.start();
    m_process.waitForStarted();
}

bool FfmpegPublisher::waitForFinished(int ms)
{
    // Keeps the caller's event loop turning: the relays and servers under test live on it.
    QDeadlineTimer deadline(ms);
    while (isRunning() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process.waitForFinished(20);
    }
    return !isRunning();
}

bool FfmpegPublisher::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

int FfmpegPublisher::exitCode() const
{
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray FfmpegPublisher::errorOutput()
{
    return m_process.readAllStandardError();
}

void FfmpegPublisher::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void FfmpegPublisher::pause()
{
    if (isRunning())
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void FfmpegPublisher::resume()
{
    if (isRunning())
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

QByteArray FfmpegPublisher::referencePicture(const PublishOptions& options, const QString& pixelFormat)
{
    QProcess ffmpeg;
    // Through the publisher's own pixel format first, as the encoded stream carries it.
    const QString filter = QString("format=%1,format=%2").arg(options.pixelFormat, pixelFormat);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                            sourceFor(options), "-frames:v", "1", "-vf", filter, "-f", "rawvideo", "-"});
    ffmpeg.waitForFinished(30000);
    return ffmpeg.readAllStandardOutput();
}

bool FfmpegPublisher::encodeToFile(const PublishOptions& options, const QString& path, double startSeconds)
{
    PublishOptions asFastAsItGoes = options;
    asFastAsItGoes.realtime = false;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", inputArguments(asFastAsItGoes) << "-y" << "-output_ts_offset" << QString::number(startSeconds)
                                                          << "-f" << "mpegts" << path);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}
