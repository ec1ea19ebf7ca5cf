#pragma once
// One line's tile: a view of the line. It edits the line's key and options, shows its state,
// statistics and how the network takes its NDI source, and offers its actions.

#include <QWidget>
#include <memory>

class Line;
class NdiOutput;
class NdiTallyView;
class QMenu;
class WDGDelay;
class WDGIgnoreAudio;
class WDGInputFPS;
class WDGRecord;

namespace Ui {
class StreamCtrl;
}

class StreamCtrl : public QWidget
{
    Q_OBJECT
public:
    // The line outlives its tile.
    explicit StreamCtrl(Line& line, QWidget* parent = nullptr);
    ~StreamCtrl() override;

    Line& line() const { return m_line; }
    void retranslate();
    // The output whose receivers and tally the tile shows; none hides them.
    void setNdiOutput(const NdiOutput* output);

signals:
    void needOpenRecFolder(int line_num);
    void needSetRecFolder(int line_num);

private slots:
    void on_cmdDisconnect_clicked();
    void on_cmdReset_clicked();
    void on_cmdNDIOFF_toggled(bool checked);
    void on_cmdCopy_clicked();

private:
    void buildOptionWidgets();
    void buildRecordMenu();
    void showOptions();
    void applyOptions();
    void showBinding();
    void showState();
    void showStatistics();

    Line& m_line;
    std::unique_ptr<Ui::StreamCtrl> ui;
    WDGInputFPS* m_inputFps = nullptr;
    WDGIgnoreAudio* m_ignoreAudio = nullptr;
    WDGDelay* m_startDelay = nullptr;
    WDGDelay* m_maxDelay = nullptr;
    WDGRecord* m_record = nullptr;
    QMenu* m_recordMenu = nullptr;
    NdiTallyView* m_ndiTally = nullptr;
    // The widgets are being filled from the line: their changes are not the user's.
    bool m_showingOptions = false;
};
