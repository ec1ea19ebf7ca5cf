/*
 * Runs the ffmpeg program as an RTMP listener on one loopback port, decoding into /dev/null, and
 * reads its progress reports from standard output as they arrive. Each report's frame count is
 * paired with the process's CPU seconds and the time it was read, and the pairs are kept in
 * arrival order so window can pick the first and last inside a span. start must come before
 * isListening, frames or window mean anything, and the destructor kills the process if it still
 * runs.
 */
#include "ffmpegingest.h"

#include "procstats.h"

namespace {
// Often enough that the window edges fall close to a report.
constexpr const char* kReportPeriod = "0.25";
// How long kill waits, in ms, for the process to exit after it is killed.
constexpr int kKillWaitMs = 5000;
}

FfmpegIngest::FfmpegIngest()
{
    m_process.setProgram("ffmpeg");
    // ffmpeg's stderr goes straight to this program's, so only progress text on stdout reaches
    // readProgress.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readProgress(); });
}

FfmpegIngest::~FfmpegIngest()
{
    kill();
}

void FfmpegIngest::start(quint16 port)
{
    m_port = port;
    // Every stream ends in a read error when its publisher leaves; a real failure shows as
    // missing progress instead.
    m_process.setArguments({"-hide_banner", "-nostdin", "-loglevel", "fatal", "-nostats", "-progress", "pipe:1",
                            "-stats_period", kReportPeriod, "-listen", "1", "-i",
                            QString("rtmp://127.0.0.1:%1").arg(port), "-f", "rawvideo", "-pix_fmt", "yuv420p", "-y",
                            "/dev/null"});
    m_process.start();
    // Blocks until the process has started or failed to, so isRunning is meaningful as soon as
    // start returns.
    m_process.waitForStarted();
}

bool FfmpegIngest::isListening() const
{
    return procstats::isListening(m_port);
}

bool FfmpegIngest::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

void FfmpegIngest::kill()
{
    if (!isRunning())
        return;
    m_process.kill();
    m_process.waitForFinished(kKillWaitMs);
}

int64_t FfmpegIngest::frames() const
{
    return m_frames;
}

void FfmpegIngest::readProgress()
{
    // Only whole lines are taken; a partial line stays buffered until the next readyRead.
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("frame="))
            m_frames = line.mid(6).toLongLong();
        // A report ends with its progress line, written right after the frame count it gives.
        if (!line.startsWith("progress="))
            continue;
        // CPU time is read when the report is read, not when ffmpeg wrote it; a negative result is
        // skipped, so that report is not kept.
        const double cpu = procstats::cpuSeconds(QString::number(m_process.processId()));
        if (cpu >= 0)
            m_reports.push_back({Clock::now(), m_frames, cpu});
    }
}

std::optional<std::pair<FfmpegIngest::Progress, FfmpegIngest::Progress>>
FfmpegIngest::window(Clock::time_point from, Clock::time_point to) const
{
    std::vector<Progress> inside;
    for (const Progress& report : m_reports) {
        if (report.at >= from && report.at <= to)
            inside.push_back(report);
    }
    // With fewer than two reports no span lies between them to measure.
    if (inside.size() < 2)
        return std::nullopt;
    return std::make_pair(inside.front(), inside.back());
}

double FfmpegIngest::peakRssMiB() const
{
    return procstats::peakRssMiB(QString::number(m_process.processId()));
}
