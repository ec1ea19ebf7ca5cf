#pragma once
// What the benchmarks share: the encoded sample that the publishers loop, the publishers
// themselves, and waiting with the event loop turning.

#include <QCommandLineParser>
#include <QProcess>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace livestreams {

using Clock = std::chrono::steady_clock;

// The streams a benchmark runs: how many, of what size and rate, and where their sample stays.
struct StreamOptions
{
    int lines = 1;
    QSize size{1280, 720};
    int fps = 30;
    QString sampleDir;

    QString sizeText() const { return QString("%1x%2").arg(size.width()).arg(size.height()); }
};
// --size, --fps and --samples: one stream.
void addSampleOptions(QCommandLineParser& parser);
// --lines and the options of one stream.
void addStreamOptions(QCommandLineParser& parser, int defaultLines);
// False when a value is out of range.
bool readSampleOptions(const QCommandLineParser& parser, StreamOptions& o);
bool readStreamOptions(const QCommandLineParser& parser, StreamOptions& o);

// How long publishers may take to end after their time.
constexpr auto kEndTimeout = std::chrono::seconds(20);

// Keeps the engine's per-connection chatter and FFmpeg's notices out of the figures.
void quietLogs();

// Runs the event loop meanwhile: the relays accept on it and the processes report on it.
void pump(std::chrono::milliseconds ms);
bool waitUntil(const std::function<bool()>& done, Clock::time_point deadline);
void sleepUntil(Clock::time_point when);
// User plus system CPU seconds of this process so far, all threads.
double ownCpuSeconds();

// The stream the publishers loop, encoded once per size and rate into the sample folder; empty
// when the encoding failed.
QString prepareSample(const StreamOptions& o);
QString lineKey(int line);
// One publisher per port, line n sending with lineKey(n), for `seconds` of media. A read rate
// other than 1 makes the publishers' clock run that many times ours.
std::vector<std::unique_ptr<QProcess>> startPublishers(const QString& sample, int seconds,
                                                       const std::vector<quint16>& ports, double readRate = 1.0);
void endPublishers(std::vector<std::unique_ptr<QProcess>>& publishers);

} // namespace livestreams
