#pragma once
// One line: its stream key and options, its state and statistics while a publisher is on it,
// the watchdog that cuts a stalled stream, and its actions. Views show it and change its
// options; the listener binds publishers to it from stream-manager threads, and the status
// record is read from other threads too, so everything those reach is locked.

#include "fpswatchdog.h"
#include "ingestline.h"
#include "linestatus.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <mutex>

class NdiOutput;
class QSettings;

class Line : public QObject, public IngestLine
{
    Q_OBJECT
public:
    static constexpr int kStatIntervalMs = 3000;

    explicit Line(int number, QObject* parent = nullptr);

    // "streamkey<n>" and three letters; the first line's are always "ABC".
    static QString generateStreamKey(int lineIndex);
    void loadOptions(QSettings& settings, int lineIndex);
    void saveOptions(QSettings& settings, int lineIndex) const;
    void setOptions(const LineOptions& options);

    // The line's NDI source, from the listener, which keeps it for the whole run; none before
    // the listener goes.
    void setNdiOutput(const NdiOutput* output) { m_ndiOutput = output; }
    const NdiOutput* ndiOutput() const { return m_ndiOutput; }

    // IngestLine; safe from any thread.
    int lineNumber() const override { return m_number; }
    LineOptions options() const override;
    bool hasStreamManager() const override;
    void setStreamManager(StreamManager* manager) override;
    void setState(LineState state) override;

    // Safe from any thread.
    LineState state() const;
    // What the icon shows: a disabled line keeps the picture of the state before it.
    LineState pictureState() const;
    LineStatus status() const;
    QJsonObject statusRecord() const { return status().toJson(); }

    // The line's actions; they do nothing without a publisher.
    void disconnectPublisher();
    void resetBuffer();
    void setNdiOff(bool off);
    bool isNdiOff() const { return m_ndiOff; }

signals:
    // From any thread.
    void stateChanged();
    // On the line's own thread, once a publisher came or went.
    void bindingChanged();
    // New statistics, or parameters that changed with them.
    void statisticsChanged();
    void optionsChanged();
    // Internal: a binding made on another thread reaches the line's own.
    void changeStreamManager();

private:
    void onChangeStreamManager();
    void onDisconnect();
    void onStatTimer();
    void runWatchdog(int decodeFps);
    StreamManager* boundManager() const;
    StreamManager* detachManager();
    // Detaches the bound manager, if any, and waits for the next publisher; the manager let go of.
    StreamManager* letGoOfManager();
    void clearStatistics();

    const int m_number;
    const NdiOutput* m_ndiOutput = nullptr;

    // The line's own thread only.
    QTimer m_statTimer;
    uint64_t m_lastDecoded = 0;
    uint64_t m_lastBytes = 0;
    FpsWatchdog m_watchdog;
    bool m_ndiOff = false;

    // Shared with the binding and status readers.
    mutable std::mutex m_lock;
    LineOptions m_options;
    LineState m_state = LineState::NotActive;
    LineState m_pictureState = LineState::NotActive;
    StreamManager* m_streamManager = nullptr;
    int m_decodeFps = 0;
    int m_bitrate = 0;
};
