#pragma once
// The program's window, a view of the station: the lines' tiles in a grid, the decoder row, the
// connection addresses, the menus and the toolbar.

#include "ndichoice.h"

#include <QList>
#include <QMainWindow>
#include <memory>

class AddonLauncher;
class NetworkAddresses;
class PreviewWnd;
class QAction;
class QSettings;
class RemoteCtrlDlg;
class Server;
class Station;
class StatusBarWidget;
class StreamCtrl;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // A view of `station`, which outlives it.
    explicit MainWindow(Station& station, QWidget* parent = nullptr);
    // A window with a station of its own on the user's settings store.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // What a newly bound publisher is decoded with.
    int decoderDeviceType() const;
    int decoderThreads() const;
    bool forceUyvy() const;
    QString recordFolder(int line) const;

    void loadLinesAndDecoders(QSettings& store);
    void saveLinesAndDecoders(QSettings& store) const;
    // The line configuration as an INI file.
    void exportConfig(const QString& path) const;
    void importConfig(const QString& path);
    void loadTranslation(const QString& code);
    // The status bar tells whether the lines reach the network.
    void showNdiRuntime(NdiChoice::Outcome outcome, const QString& version);

    Station& station() const { return m_station; }
    int instanceNumber() const;
    bool isStarted() const;
    Server* server() const;
    // The tiles, in line order.
    const QList<StreamCtrl*>& lines() const { return m_lines; }

public slots:
    void onStartTriggered();
    void onSaveConfigTriggered();
    void onLoadConfigTriggered();
    void onSettingsTriggered();
    void onPreviewTriggered();
    void onTestNDITriggered();
    void onRemoteCtrlTriggered();
    void onProxyTriggered();
    void onSandrivelTriggered();
    void on_OpenLineRecFolder(int num);
    void on_SetLineRecFolder(int num);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_cmdCopyLOC_clicked();
    void on_cmdCopyINT_clicked();

private:
    MainWindow(std::unique_ptr<Station> own, Station* viewed, QWidget* parent);
    void createLines();
    void fillDecoders();
    void loadDecoders(QSettings& store);
    void followProcessing();
    void buildMenus();
    void buildToolBar();
    void styleCopyButtons();
    void retranslate();
    void updateGlobalProcessing();
    void showListening(bool listening);

    std::unique_ptr<Station> m_ownStation;
    Station& m_station;
    std::unique_ptr<Ui::MainWindow> ui;
    QSettings* m_settings = nullptr;
    QString m_instanceLetter;
    QString m_instanceName;
    StatusBarWidget* m_statusBarWidget = nullptr;
    int m_lineCount = 0;
    QList<StreamCtrl*> m_lines;
    bool m_built = false;
    std::unique_ptr<RemoteCtrlDlg> m_remoteCtrlDlg;
    NetworkAddresses* m_addresses = nullptr;
    AddonLauncher* m_addons = nullptr;
    std::unique_ptr<PreviewWnd> m_previewWnd;

    QAction* m_startAction = nullptr;
    QList<QAction*> m_toolActions;
    QMenu* m_configMenu = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QAction* m_saveConfigAction = nullptr;
    QAction* m_loadConfigAction = nullptr;
    QAction* m_testNdiAction = nullptr;
    QAction* m_crashReportsAction = nullptr;
};
