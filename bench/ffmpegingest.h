#pragma once
// The reference ingest: the ffmpeg program listening for one RTMP publisher and decoding its
// pictures to nowhere. Each progress report it writes is paired with its CPU time then.

#include <QProcess>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

class FfmpegIngest
{
public:
    using Clock = std::chrono::steady_clock;

    struct Progress
    {
        Clock::time_point at;
        int64_t frames = 0;
        double cpuSeconds = 0;
    };

    FfmpegIngest();
    ~FfmpegIngest();
    FfmpegIngest(const FfmpegIngest&) = delete;
    FfmpegIngest& operator=(const FfmpegIngest&) = delete;

    void start(quint16 port);
    bool isListening() const;
    bool isRunning() const;
    void kill();

    // Pictures decoded as of the latest report.
    int64_t frames() const;
    // The first and the last report within [from, to], when there are two.
    std::optional<std::pair<Progress, Progress>> window(Clock::time_point from, Clock::time_point to) const;
    double peakRssMiB() const;

private:
    void readProgress();

    QProcess m_process;
    quint16 m_port = 0;
    std::vector<Progress> m_reports;
    int64_t m_frames = 0;
};
