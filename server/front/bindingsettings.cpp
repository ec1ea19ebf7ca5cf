/*
 * Copies a line's options and the global choices into stream settings. The 1-based line number
 * becomes an index, an unlimited max delay becomes INT_MAX, and a record request becomes a
 * timestamped path in the record folder plus a recorder factory.
 */
#include "bindingsettings.h"

#include "streamdumper.h"

#include <QDebug>
#include <QDir>
#include <climits>

namespace {
// A max delay below the start delay could never be reached: it is lifted just above it.
constexpr int kMaxOverStartMs = 400;
}

QString recordFileName(int lineNumber, const QDateTime& localTime)
{
    return QString("Line_%1_").arg(lineNumber) + localTime.toString("yyyy_MM_dd_hh_mm_ss") + ".flv";
}

StreamSettings bindingSettings(int lineNumber, const LineOptions& options, const GlobalProcessing& global,
                               const QString& recordFolder, const QDateTime& localTime)
{
    StreamSettings settings;
    settings.lineIndex = lineNumber - 1;
    settings.forceUyvy = global.forceUyvy;
    settings.ignoreAudio = options.ignoreAudio;
    settings.inputFps = options.inputFps;
    settings.startDelay = options.startDelay;
    // Example: startDelay 800 with maxDelay 500 becomes 1200. maxDelay 0 becomes INT_MAX and is
    // never lifted.
    settings.maxDelay = options.maxDelay == 0 ? INT_MAX : options.maxDelay;
    if (settings.maxDelay < settings.startDelay) {
        settings.maxDelay = settings.startDelay + kMaxOverStartMs;
        qDebug() << "re-write MaxBuffer:" << settings.maxDelay;
    }
    settings.hwDeviceType = global.hwDeviceType;
    settings.decoderThreads = global.decoderThreads;
    if (options.record) {
        settings.recordPath = QDir(recordFolder).filePath(recordFileName(lineNumber, localTime));
        // Only recording lines get a path and a factory; other lines keep whatever StreamSettings
        // sets by default.
        settings.makeRecorder = [] { return std::make_unique<StreamDumper>(); };
    }
    return settings;
}
