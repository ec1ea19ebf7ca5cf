#include "ffmpegpublisher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <signal.h>

namespace {
QString sourceFor(const PublishOptions& o)
{
    return QString("%1=size=%2x%3:rate=%4").arg(o.pattern).arg(o.size.width()).arg(o.size.height()).arg(o.frameRate);
}

QString audioSourceFor(const PublishOptions& o)
{
    const QString sine = QString("sine=frequency=1000:sample_rate=%1").arg(o.sampleRate);
    if (!o.distinctChannels)
        return sine;
    return QString("%1[l];%1,volume=0.25[r];[l][r]join=inputs=2:channel_layout=stereo[out0]").arg(sine);
}

// The encoder's colour arguments: RGB to YUV in the given matrix and range, and the tags.
QStringList colourArguments(const PublishOptions& o)
{
    const QString range = o.fullRange ? "pc" : "tv";
    QStringList args;
    if (!o.colourMatrix.isEmpty())
        args << "-vf" << QString("scale=out_color_matrix=%1:out_range=%2").arg(o.colourMatrix, range);
    if (!o.colourTag.isEmpty())
        args << "-colorspace" << o.colourTag << "-color_primaries" << o.colourTag << "-color_trc" << o.colourTag
             << "-color_range" << range;
    return args;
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

void FfmpegPublisher::start(quint16 port)
{
    const PublishOptions& o = m_options;
    QStringList args{"-hide_banner", "-nostdin", "-loglevel", "error"};
    if (o.realtime)
        args << "-re";
    args << "-f" << "lavfi" << "-i" << sourceFor(o);
    if (o.audio)
        args << "-f" << "lavfi" << "-i" << audioSourceFor(o);
    args << "-t" << QString::number(o.seconds);
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-tune" << "zerolatency" << "-g" << "30"
         << "-pix_fmt" << o.pixelFormat << colourArguments(o);
    if (o.lossless)
        args << "-qp" << "0";
    if (o.audio)
        args << "-c:a" << "aac" << "-ac" << "2" << "-b:a" << "128k";
    args << "-f" << "flv" << url(port, o.streamName, o.host);
    m_process.setArguments(args);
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
