/*
 * The main window over a Station. It views the station's lines, server and store, and turns
 * toolbar, menu and dialog actions into station calls. The constructor builds in a fixed order:
 * lines, addresses, then decoders, then menus and the toolbar, and then it retranslates and may
 * start listening. Decoder choices live in widgets and reach the station as one GlobalProcessing
 * whenever one changes and before each start. Lines and decoders are saved and loaded together, to
 * the store or to an INI file. Dialogs that view the station are owned by the window and destroyed
 * before it.
 */
#include "mainwindow.h"

#include "addonlauncher.h"
#include "copybutton.h"
#include "crashreport.h"
#include "globalsettings.h"
#include "instancecounter.h"
#include "line.h"
#include "makerlinks.h"
#include "networkaddresses.h"
#include "networkinterfaces.h"
#include "noticebar.h"
#include "previewwnd.h"
#include "recordfolders.h"
#include "remotecontrol.h"
#include "remotectrldlg.h"
#include "server.h"
#include "settingskeys.h"
#include "station.h"
#include "statusbarwidget.h"
#include "streamctrl.h"
#include "testndi.h"
#include "traynotificationshelper.h"
#include "updatecheck.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace {
// Height of the blank widget between the Start tool and the other tools.
constexpr int kToolGapHeight = 90;
const char kMenuStyle[] = "QMenu {background-color: #222633;color: rgb(255,255,255);}"
                          "QMenu::item::selected {background-color: rgb(49,49,49);}";
const char kMenuBarStyle[] = "QMenuBar {background-color: #050F15;color: rgb(255,255,255);}"
                             "QMenuBar::item {color: rgb(255,255,255);}"
                             "QMenuBar::item::selected {background-color: rgb(49,49,49);}";
}

// Owns a station built over the default settings store; both public constructors go through the
// private one.
MainWindow::MainWindow(QWidget* parent)
    : MainWindow(std::make_unique<Station>(std::unique_ptr<QSettings>(openSettingsStore())), nullptr, parent)
{
}

MainWindow::MainWindow(Station& station, QWidget* parent) : MainWindow(nullptr, &station, parent)
{
}

// When viewed is null, own must not be, because m_station is then bound to *m_ownStation.
MainWindow::MainWindow(std::unique_ptr<Station> own, Station* viewed, QWidget* parent)
    : QMainWindow(parent), m_ownStation(std::move(own)), m_station(viewed ? *viewed : *m_ownStation),
      ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    m_instanceLetter = m_station.instanceLetter();
    m_instanceName = InstanceCounter::instanceName(m_station.instanceNumber());
    m_statusBarWidget = new StatusBarWidget(m_instanceName, this);
    ui->statusBar->addPermanentWidget(m_statusBarWidget, 1);
    connect(TrayNotificationsHelper::instance(), &TrayNotificationsHelper::notificationWithoutTray, ui->lblNotice,
            &NoticeBar::showNotice);

    m_settings = &m_station.store();
    // The grid is built once for this count. A count changed in the settings is only stored.
    m_lineCount = m_station.lines().size();
    createLines();
    m_addresses = new NetworkAddresses(m_settings, ui->forConnectFromLocalNetworkLineEdit,
                                       ui->forConnectFromINTERNETLineEdit, ui->lblIP, this);
    m_addons = new AddonLauncher(this);
    // Must come before loadDecoders, because the stored decoder is an index into these items.
    fillDecoders();
    // Sets the listen address that a start on run below reads from m_addresses.
    m_addresses->applyInterfaceChoice(m_settings->value(SettingsKeys::kNetworkIface, SettingsKeys::kUseAll).toString());
    // The station has loaded its lines already.
    loadDecoders(*m_settings);
    Server* server = &m_station.server();
    connect(server, &Server::notification, this,
            [](const QString& title, const QString& text) { TrayNotificationsHelper::instance()->showNotification(title, text); });
    connect(server, &Server::criticalMessage, this,
            [this](const QString& title, const QString& text) { QMessageBox::critical(this, title, text); });
    // Pushes the current values once and then follows changes. It runs after loadDecoders, so the
    // first push already carries the stored values.
    followProcessing();
    connect(&m_station, &Station::listeningChanged, this, &MainWindow::showListening);
    (new UpdateCheck(this))->start();
    buildMenus();
    styleCopyButtons();
    buildToolBar();
    retranslate();
    // From here on, loadTranslation retranslates at once.
    m_built = true;
    if (m_settings->value(SettingsKeys::kStartListenRun, false).toBool())
        onStartTriggered();
    m_station.startRemoteControlAsStored();
}

MainWindow::~MainWindow()
{
    // Everything that views the station goes while it is there: it may be the window's own,
    // which goes before the window's child widgets do.
    m_remoteCtrlDlg.reset();
    m_previewWnd.reset();
    qDeleteAll(m_lines);
}

int MainWindow::instanceNumber() const
{
    return m_station.instanceNumber();
}

bool MainWindow::isStarted() const
{
    return m_station.isListening();
}

Server* MainWindow::server() const
{
    return &m_station.server();
}

void MainWindow::createLines()
{
    // Up to four lines use two columns, more use four. With 8 lines, line index 5 goes to row 1,
    // column 1.
    const int columns = m_lineCount < 5 ? 2 : 4;
    for (int i = 0; i < m_lineCount; ++i) {
        auto* line = new StreamCtrl(*m_station.lines()[i], this);
        ui->gridLayout->addWidget(line, i / columns, i % columns);
        connect(line, &StreamCtrl::needOpenRecFolder, this, &MainWindow::on_OpenLineRecFolder);
        connect(line, &StreamCtrl::needSetRecFolder, this, &MainWindow::on_SetLineRecFolder);
        m_lines.append(line);
    }
}

void MainWindow::fillDecoders()
{
    for (int type : Station::decoderDeviceTypes()) {
        // Type 0 is software decoding; other values are libavutil AVHWDeviceType values named by
        // av_hwdevice_get_type_name. Each item carries its type as data, which decoderDeviceType
        // reads.
        if (type == 0)
            ui->cbxDecoders->addItem(tr("Software decoder"), 0);
        else
            ui->cbxDecoders->addItem(QString("HW:") + av_hwdevice_get_type_name(AVHWDeviceType(type)), type);
    }
}

void MainWindow::followProcessing()
{
    updateGlobalProcessing();
    connect(ui->cbxDecoders, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::updateGlobalProcessing);
    connect(ui->spbThreads, QOverload<int>::of(&QSpinBox::valueChanged), this, &MainWindow::updateGlobalProcessing);
    connect(ui->chkForceUYVY, &QCheckBox::toggled, this, &MainWindow::updateGlobalProcessing);
}

void MainWindow::updateGlobalProcessing()
{
    // Built fresh from the widgets each time, so the station always gets all three values
    // together.
    GlobalProcessing global;
    global.forceUyvy = forceUyvy();
    global.hwDeviceType = decoderDeviceType();
    global.decoderThreads = decoderThreads();
    m_station.setProcessing(global);
}

void MainWindow::buildMenus()
{
    menuBar()->setStyleSheet(kMenuBarStyle);
    m_configMenu = menuBar()->addMenu(QString());
    m_configMenu->setStyleSheet(kMenuStyle);
    // Menus and actions start with empty text; retranslate names them.
    m_saveConfigAction = m_configMenu->addAction(QString(), this, &MainWindow::onSaveConfigTriggered);
    m_loadConfigAction = m_configMenu->addAction(QString(), this, &MainWindow::onLoadConfigTriggered);
    m_toolsMenu = menuBar()->addMenu(QString());
    m_toolsMenu->setStyleSheet(kMenuStyle);
    m_testNdiAction = m_toolsMenu->addAction(QString(), this, &MainWindow::onTestNDITriggered);
    m_crashReportsAction = m_toolsMenu->addAction(QString(), this, [] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(CrashReport::unsentReportsFolder()));
    });
    for (QLabel* link : {ui->lblNetConditions, ui->lblPontaray}) {
        link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                      | Qt::LinksAccessibleByKeyboard);
        link->setOpenExternalLinks(true);
        link->setCursor(Qt::PointingHandCursor);
    }
}

void MainWindow::styleCopyButtons()
{
    for (QPushButton* button : {ui->cmdCopyLOC, ui->cmdCopyINT}) {
        button->setStyleSheet("QPushButton {border:none;padding:0;margin:0;}");
        button->setIconSize(QSize(30, 30));
        button->setIcon(QIcon(":COPY"));
        button->setCursor(Qt::PointingHandCursor);
    }
}

void MainWindow::buildToolBar()
{
    setContextMenuPolicy(Qt::NoContextMenu);
    ui->mainToolBar->setIconSize(QSize(50, 50));
    // The order of addTool calls must match the tips list in retranslate, which is applied by
    // position: Start, Preview, Proxy, Remote Control, the SDI add-on, Settings, Help.
    const auto addTool = [this](const char* icon) {
        QAction* action = ui->mainToolBar->addAction(QIcon(icon), QString());
        ui->mainToolBar->widgetForAction(action)->setCursor(Qt::PointingHandCursor);
        m_toolActions.append(action);
        return action;
    };
    m_startAction = addTool(":START");
    connect(m_startAction, &QAction::triggered, this, &MainWindow::onStartTriggered);
    auto* gap = new QWidget(ui->mainToolBar);
    // The gap is a widget, not an action, so it is not in m_toolActions and takes no tip.
    gap->setMinimumHeight(kToolGapHeight);
    ui->mainToolBar->addWidget(gap);
    connect(addTool(":PREVIEW"), &QAction::triggered, this, &MainWindow::onPreviewTriggered);
    connect(addTool(":PROXY"), &QAction::triggered, this, &MainWindow::onProxyTriggered);
    connect(addTool(":REMOTE"), &QAction::triggered, this, &MainWindow::onRemoteCtrlTriggered);
    connect(addTool(":SANDRIVEL"), &QAction::triggered, this, &MainWindow::onSandrivelTriggered);
    connect(addTool(":SETTINGS_NEW"), &QAction::triggered, this, &MainWindow::onSettingsTriggered);
    connect(addTool(":HELP"), &QAction::triggered, this, [] { QDesktopServices::openUrl(QUrl(MakerLinks::kHelpUrl)); });
}

void MainWindow::retranslate()
{
    ui->retranslateUi(this);
    setWindowTitle(tr("Vantorel for NewTek NDI®  (%1)").arg(m_instanceLetter));
    m_instanceName = InstanceCounter::instanceName(m_station.instanceNumber());
    m_statusBarWidget->retranslate(m_instanceName);
    // Relies on the first decoder type being 0, the software entry that fillDecoders adds.
    ui->cbxDecoders->setItemText(0, tr("Software decoder"));
    m_configMenu->setTitle(tr("Config"));
    m_saveConfigAction->setText(tr("Save config"));
    m_loadConfigAction->setText(tr("Load config"));
    m_toolsMenu->setTitle(tr("Tools"));
    m_testNdiAction->setText(tr("Test NDI Generator"));
    m_crashReportsAction->setText(tr("Crash reports"));
    for (QPushButton* button : {ui->cmdCopyLOC, ui->cmdCopyINT})
        button->setToolTip(tr("Copy"));
    const QStringList tips{tr("Start"), tr("Preview"), tr("Proxy"), tr("Remote Control"),
                           tr("Sandrivel"), tr("Settings"), tr("Help")};
    // Seven tips for the seven tool actions buildToolBar adds.
    for (int i = 0; i < m_toolActions.size(); ++i)
        m_toolActions[i]->setToolTip(tips[i]);
    MakerLinks::setLinkLabels(ui->lblNetConditions, ui->lblPontaray);
    for (StreamCtrl* line : qAsConst(m_lines))
        line->retranslate();
}

int MainWindow::decoderDeviceType() const
{
    return ui->cbxDecoders->currentData().toInt();
}

int MainWindow::decoderThreads() const
{
    return ui->spbThreads->value();
}

bool MainWindow::forceUyvy() const
{
    return ui->chkForceUYVY->isChecked();
}

QString MainWindow::recordFolder(int line) const
{
    return m_station.recordFolder(line);
}

void MainWindow::loadLinesAndDecoders(QSettings& store)
{
    // Decoders first, then the station's lines.
    loadDecoders(store);
    m_station.loadLines(store);
}

void MainWindow::loadDecoders(QSettings& store)
{
    // The decoder is kept as a combo index, so it selects by position among this machine's
    // decoders. Missing keys leave the widgets as they are, except the thread count, which falls
    // to 0. Widgets that change push their values on through the signals followProcessing
    // connected.
    if (store.contains(SettingsKeys::kDecoder))
        ui->cbxDecoders->setCurrentIndex(store.value(SettingsKeys::kDecoder).toInt());
    ui->spbThreads->setValue(store.value(SettingsKeys::kThreads, 0).toInt());
    if (store.contains(SettingsKeys::kForceUyvy))
        ui->chkForceUYVY->setChecked(store.value(SettingsKeys::kForceUyvy).toBool());
}

void MainWindow::saveLinesAndDecoders(QSettings& store) const
{
    store.setValue(SettingsKeys::kDecoder, ui->cbxDecoders->currentIndex());
    store.setValue(SettingsKeys::kThreads, ui->spbThreads->value());
    store.setValue(SettingsKeys::kForceUyvy, ui->chkForceUYVY->isChecked());
    m_station.saveLines(store);
}

void MainWindow::exportConfig(const QString& path) const
{
    QSettings file(path, QSettings::IniFormat);
    saveLinesAndDecoders(file);
    // Flushes the file before the QSettings object goes.
    file.sync();
}

void MainWindow::importConfig(const QString& path)
{
    QSettings file(path, QSettings::IniFormat);
    loadLinesAndDecoders(file);
}

void MainWindow::showNdiRuntime(NdiChoice::Outcome outcome, const QString& version)
{
    m_statusBarWidget->setNdiRuntime(outcome, version);
}

void MainWindow::loadTranslation(const QString& code)
{
    m_station.loadTranslation(code);
    // During construction the rest of the window is not there yet; it is translated once built.
    if (m_built)
        retranslate();
}

void MainWindow::onStartTriggered()
{
    if (!m_station.isListening()) {
        // Saves first, so the store holds what the lines start with, and pushes the current
        // decoder values so the start uses them.
        saveLinesAndDecoders(*m_settings);
        updateGlobalProcessing();
        m_station.startListening(m_addresses->listenAddress());
    } else {
        m_station.stopListening();
    }
    // The icon follows the station's state after the call, so a start that did not take still
    // shows Start. listeningChanged also lands in showListening.
    showListening(m_station.isListening());
}

void MainWindow::showListening(bool listening)
{
    m_startAction->setIcon(QIcon(listening ? ":STOP" : ":START"));
}

void MainWindow::onSaveConfigTriggered()
{
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save File"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Vantorel_Config.ini");
    qDebug() << "save config" << path;
    if (!path.isEmpty())
        exportConfig(path);
}

void MainWindow::onLoadConfigTriggered()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open File"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), "*.*");
    qDebug() << "load config" << path;
    if (!path.isEmpty())
        importConfig(path);
}

void MainWindow::onSettingsTriggered()
{
    // "Use all" is always the first entry.
    const QStringList interfaces = QStringList{SettingsKeys::kUseAll} + NetworkInterfaces::entries();
    QString folder = m_settings->value(SettingsKeys::kRecFolder).toString();
    // With no stored folder, the dialog shows the default one.
    if (folder.isEmpty())
        folder = defaultRecordFolder();
    GlobalSettings dialog(
        m_station.publicPort(),
        m_settings->value(SettingsKeys::kStartListenRun, false).toBool(), interfaces,
        m_settings->value(SettingsKeys::kNetworkIface, SettingsKeys::kUseAll).toString(), folder,
        m_settings->value(SettingsKeys::kLang, "EN").toString(), m_lineCount,
        m_station.colorbarText());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_settings->setValue(SettingsKeys::kPort, dialog.port());
    m_settings->setValue(SettingsKeys::kStartListenRun, dialog.startListenOnRun());
    m_settings->setValue(SettingsKeys::kNetworkIface, dialog.networkInterface());
    m_settings->setValue(SettingsKeys::kRecFolder, dialog.recordFolder());
    m_settings->setValue(SettingsKeys::kLang, dialog.language());
    // The new language takes effect at once, since the window is built by now.
    loadTranslation(dialog.language());
    // Only stored; the grid built at construction keeps its count.
    m_settings->setValue(SettingsKeys::kMaxLines, dialog.lineCount());
    m_settings->setValue(SettingsKeys::kColorbarText, dialog.colorbarText());
    m_settings->sync();
    // Applies the interface and then rebuilds the shown connection addresses from it.
    m_addresses->applyInterfaceChoice(dialog.networkInterface());
    m_addresses->rebuildConnectionAddresses();
}

void MainWindow::onPreviewTriggered()
{
    if (!m_previewWnd) {
        // Created on first use with the current line count and senders, and kept; later presses
        // reopen it.
        m_previewWnd = std::make_unique<PreviewWnd>(m_lineCount, m_settings);
        m_previewWnd->setOutputs(m_station.server().ndiSenders());
    }
    m_previewWnd->open();
}

void MainWindow::onTestNDITriggered()
{
    TestNDI dialog(m_instanceLetter);
    dialog.exec();
}

void MainWindow::onProxyTriggered()
{
    m_addons->startPontaray(ui->forConnectFromLocalNetworkLineEdit->text());
}

void MainWindow::onSandrivelTriggered()
{
    m_addons->startSandrivel(m_station.isListening());
}

void MainWindow::onRemoteCtrlTriggered()
{
    // Created on first press and kept; closing the window only hides it.
    if (!m_remoteCtrlDlg)
        m_remoteCtrlDlg = std::make_unique<RemoteCtrlDlg>(m_station.remoteControl());
    m_remoteCtrlDlg->showNormal();
    m_remoteCtrlDlg->raise();
}

void MainWindow::on_OpenLineRecFolder(int num)
{
    const QString folder = recordFolder(num);
    qDebug() << "OPEN REC FOLDER:" << folder;
    QDesktopServices::openUrl(QUrl("file:///" + folder));
}

void MainWindow::on_SetLineRecFolder(int num)
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Select Directory"), recordFolder(num), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Cancelling gives an empty string and leaves the line's folder unchanged.
    if (!folder.isEmpty())
        m_station.setRecordFolder(num, folder);
    qDebug() << "SET REC FOLDER:" << num << folder;
}

void MainWindow::on_cmdCopyLOC_clicked()
{
    copyWithFeedback(ui->cmdCopyLOC, ui->forConnectFromLocalNetworkLineEdit->text());
}

void MainWindow::on_cmdCopyINT_clicked()
{
    copyWithFeedback(ui->cmdCopyINT, ui->forConnectFromINTERNETLineEdit->text());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_previewWnd)
        m_previewWnd->close();
    // Listening stops whenever the window closes. Since main connects the termination signals to
    // close, SIGTERM and SIGINT pass through here too.
    m_station.stopListening();
    if (m_remoteCtrlDlg)
        m_remoteCtrlDlg->hide();
    // Accepting lets the close go ahead.
    event->accept();
}
