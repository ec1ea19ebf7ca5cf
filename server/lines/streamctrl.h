#pragma once
// One line's tile: its stream key and options, its state and statistics while a publisher is
// on it, how the network takes its NDI source, the watchdog that cuts a stalled stream, and
// the line's actions.
//
// The listener binds publishers from stream-manager threads, and the status record is read
// from other threads too: those reach the line only through a copy of its key and options
// that the GUI thread keeps up to date, and every visible change they cause is queued.

#include "fpswatchdog.h"
#include "ingestline.h"
#include "linestatus.h"

#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <mutex>

class NdiOutput;
class NdiTallyView;
class QMenu;
class QSettings;
class StreamManager;
class WDGDelay;
class WDGIgnoreAudio;
class WDGInputFPS;
class WDGRecord;

namespace Ui {
class StreamCtrl;
}

class StreamCtrl : public QWidget, public IngestLine
{
    Q_OBJECT
public:
    static constexpr int kStatIntervalMs = 3000;

    explicit StreamCtrl(int line, QWidget* parent = nullptr);
    ~StreamCtrl() override;

    // "streamkey<n>" and three letters; the first line's are always "ABC".
    static QString generateStreamKey(int lineIndex);
    void loadOptions(QSettings& settings, int lineIndex);
    void saveOptions(QSettings& settings, int lineIndex) const;
    void retranslate();
    // The line's NDI source, from the listener, which keeps it for the whole run; the tile
    // shows its receivers and tally. None before the listener goes.
    void setNdiOutput(const NdiOutput* output);

    // IngestLine; safe from any thread.
    int lineNumber() const override { return m_line; }
    LineOptions options() const override;
    bool hasStreamManager() const override;
    void setStreamManager(StreamManager* manager) override;
    void setState(const QString& state) override;

    // Safe from any thread.
    QString state() const;
    LineStatus status() const;
    QJsonObject statusRecord() const { return status().toJson(); }

signals:
    void changeStreamManager();
    void needOpenRecFolder(int line_num);
    void needSetRecFolder(int line_num);
    void stateChanged();

public slots:
    void onStatTimer();
    void onChangeStreamManager();
    void onDisconnect();
    void onDisconnectAction();
    void onResetBufferAction();

private slots:
    void on_cmdDisconnect_clicked();
    void on_cmdReset_clicked();
    void on_cmdNDIOFF_toggled(bool checked);
    void on_cmdCopy_clicked();

private:
    void on_OpenRecFolder();
    void on_SetRecFolder();
    void buildOptionWidgets();
    void buildRecordMenu();
    void updateOptionsCopy();
    StreamManager* boundManager() const;
    StreamManager* detachManager();
    void showBound();
    void showUnbound();
    void showState();
    void refreshStatistics();
    void refreshParameters();
    void runWatchdog();

    const int m_line;
    std::unique_ptr<Ui::StreamCtrl> ui;
    WDGInputFPS* m_inputFps = nullptr;
    WDGIgnoreAudio* m_ignoreAudio = nullptr;
    WDGDelay* m_startDelay = nullptr;
    WDGDelay* m_maxDelay = nullptr;
    WDGRecord* m_record = nullptr;
    QMenu* m_recordMenu = nullptr;
    NdiTallyView* m_ndiTally = nullptr;

    // GUI thread only.
    QTimer m_statTimer;
    uint64_t m_lastDecoded = 0;
    uint64_t m_lastBytes = 0;
    FpsWatchdog m_watchdog;

    // Shared with the binding and status readers.
    mutable std::mutex m_lock;
    LineOptions m_options;
    QString m_state = "NOTACTIVE";
    QString m_pictureState = "NOTACTIVE";
    StreamManager* m_streamManager = nullptr;
    int m_decodeFps = 0;
    int m_bitrate = 0;
};
