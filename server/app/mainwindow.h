#pragma once
// The program's window: the lines in a grid, the decoder row, the connection addresses, the
// menus and the toolbar. It owns every long-lived object of the program and wires them up.

#include "ndichoice.h"

#include <QList>
#include <QMainWindow>
#include <QTranslator>
#include <memory>

class AddonLauncher;
class InstanceCounter;
class NetworkAddresses;
class PreviewWnd;
class QAction;
class QSettings;
class RemoteCtrlDlg;
class Server;
class StatusBarWidget;
class StreamCtrl;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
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

    int instanceNumber() const { return m_instanceNumber; }
    bool isStarted() const { return m_started; }
    Server* server() const { return m_server; }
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
    void createLines();
    void fillDecoders();
    void createServer();
    void buildMenus();
    void buildToolBar();
    void styleCopyButtons();
    void retranslate();
    void updateGlobalProcessing();
    int publicPort() const;
    QString colorbarText() const;

    std::unique_ptr<InstanceCounter> m_instanceCounter;
    std::unique_ptr<Ui::MainWindow> ui;
    QSettings* m_settings = nullptr;
    int m_instanceNumber = 0;
    QString m_instanceLetter;
    QString m_instanceName;
    StatusBarWidget* m_statusBarWidget = nullptr;
    int m_lineCount = 0;
    QList<StreamCtrl*> m_lines;
    Server* m_server = nullptr;
    bool m_started = false;
    QTranslator m_translator;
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
