#include "livestreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <sys/resource.h>

extern "C" {
#include <libavutil/log.h>
}

namespace livestreams {

namespace {
constexpr int kSampleRate = 48000;
constexpr int kAacFrameSamples = 1024;
constexpr int kLongestSampleSeconds = 20;
constexpr int kEncodeTimeoutMs = 15 * 60 * 1000;

// Audio samples in the sample: as many as fill whole pictures and whole AAC frames alike, up
// to kLongestSampleSeconds. Looped with -stream_loop, a sample of any other length repeats its
// last audio frame's overhang and delays the pictures by it at every turn (at 20 s and 30 fps,
// 11 ms a turn: pictures then arrive at 29.984 a second against a clock of 30).
int64_t seamlessSamples(int fps)
{
    const int64_t longest = int64_t(kLongestSampleSeconds) * kSampleRate;
    if (kSampleRate % fps != 0)
        return longest;
    const int64_t unit = std::lcm(int64_t(kSampleRate / fps), int64_t(kAacFrameSamples));
    return std::max<int64_t>(1, longest / unit) * unit;
}

QString runFfmpeg(const QStringList& arguments, int timeoutMs)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error"} + arguments);
    if (!ffmpeg.waitForFinished(timeoutMs)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return "timed out";
    }
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QString::fromLocal8Bit(ffmpeg.readAll()).trimmed() + " (ffmpeg failed)";
    return {};
}
} // namespace

void addSampleOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        {"size", "Picture size.", "WxH", "1280x720"},
        {"fps", "Pictures per second.", "rate", "30"},
        {"samples", "Folder that keeps the encoded samples.", "dir",
         QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../ingestbench-samples")},
    });
}

void addStreamOptions(QCommandLineParser& parser, int defaultLines)
{
    parser.addOption({"lines", "Streams at once.", "N", QString::number(defaultLines)});
    addSampleOptions(parser);
}

bool readSampleOptions(const QCommandLineParser& parser, StreamOptions& o)
{
    o.fps = parser.value("fps").toInt();
    o.sampleDir = parser.value("samples");
    const QStringList size = parser.value("size").split('x');
    if (size.size() == 2)
        o.size = {size[0].toInt(), size[1].toInt()};
    return o.fps >= 1 && size.size() == 2 && !o.size.isEmpty();
}

bool readStreamOptions(const QCommandLineParser& parser, StreamOptions& o)
{
    o.lines = parser.value("lines").toInt();
    return readSampleOptions(parser, o) && o.lines >= 1;
}

void quietLogs()
{
    QLoggingCategory::setFilterRules("*.debug=false");
    av_log_set_level(AV_LOG_ERROR);
}

void pump(std::chrono::milliseconds ms)
{
    QEventLoop loop;
    QTimer::singleShot(int(ms.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, Clock::time_point deadline)
{
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        pump(std::chrono::milliseconds(50));
    }
    return true;
}

void sleepUntil(Clock::time_point when)
{
    waitUntil([] { return false; }, when);
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// Encoded as an encoder in the field would.
QString prepareSample(const StreamOptions& o)
{
    QDir().mkpath(o.sampleDir);
    const QString path = QString("%1/loop-%2-%3.flv").arg(o.sampleDir, o.sizeText()).arg(o.fps);
    if (QFileInfo::exists(path))
        return path;
    std::printf("encoding %s once ...\n", qPrintable(path));
    std::fflush(stdout);
    // Written aside first, so a run cut short leaves no partial sample behind.
    const QString partial = path + ".part.flv";
    const int64_t samples = seamlessSamples(o.fps);
    const QString seconds = QString::number(double(samples) / kSampleRate, 'f', 6);
    const QString failure = runFfmpeg(
        {"-f", "lavfi", "-i", QString("testsrc2=size=%1:rate=%2").arg(o.sizeText()).arg(o.fps),
         "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000", "-t", seconds,
         // The encoder's priming frame adds one AAC frame: the audio is cut one frame short.
         "-filter:a", QString("atrim=end_sample=%1").arg(samples - kAacFrameSamples),
         "-c:v", "libx264", "-profile:v", "high", "-preset", "medium", "-tune", "zerolatency", "-pix_fmt",
         "yuv420p", "-b:v", "3M", "-maxrate", "3M", "-bufsize", "6M", "-g", "60", "-keyint_min", "60",
         "-c:a", "aac", "-ar", "48000", "-ac", "2", "-b:a", "128k", "-f", "flv", "-y", partial},
        kEncodeTimeoutMs);
    if (!failure.isEmpty() || !QFile::rename(partial, path)) {
        std::fprintf(stderr, "cannot encode the sample: %s\n", qPrintable(failure));
        QFile::remove(partial);
        return {};
    }
    return path;
}

QString lineKey(int line)
{
    return QString("bench%1").arg(line + 1);
}

// Sends the sample in a loop at its own pace, without encoding: almost no CPU. -re is
// -readrate 1; given both, ffmpeg warns and keeps -readrate, so only one of them is passed.
std::vector<std::unique_ptr<QProcess>> startPublishers(const QString& sample, int seconds,
                                                       const std::vector<quint16>& ports, double readRate)
{
    const QStringList pace = readRate == 1.0 ? QStringList{"-re"} : QStringList{"-readrate", QString::number(readRate, 'g', 10)};
    std::vector<std::unique_ptr<QProcess>> publishers;
    for (size_t line = 0; line < ports.size(); ++line) {
        auto publisher = std::make_unique<QProcess>();
        publisher->setProcessChannelMode(QProcess::ForwardedChannels);
        publisher->start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error"} + pace
                                       + QStringList{"-stream_loop", "-1", "-i", sample, "-t", QString::number(seconds),
                                                     "-c", "copy", "-f", "flv",
                                                     QString("rtmp://127.0.0.1:%1/live/%2").arg(ports[line]).arg(lineKey(int(line)))});
        publisher->waitForStarted();
        publishers.push_back(std::move(publisher));
    }
    return publishers;
}

void endPublishers(std::vector<std::unique_ptr<QProcess>>& publishers)
{
    const auto running = [&] {
        return std::any_of(publishers.begin(), publishers.end(),
                           [](const auto& p) { return p->state() != QProcess::NotRunning; });
    };
    if (!waitUntil([&] { return !running(); }, Clock::now() + kEndTimeout))
        std::fprintf(stderr, "publishers still running after their time, ended\n");
    for (auto& publisher : publishers) {
        publisher->kill();
        publisher->waitForFinished();
    }
}

} // namespace livestreams
