#pragma once
// Pontaray's window: the local Vantorel address from the proxy segment, the relay server choice,
// Connect, and the public address to give to publishers.

#include "manager.h"

#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSharedMemory>
#include <QStringList>
#include <memory>

class QNetworkReply;
namespace Ui { class MainWindow; }

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

private slots:
    void on_cmdStart_clicked();
    void on_cmdSettings_clicked();

private:
    void readLocalAddress();
    void onServerList(QNetworkReply* reply);
    void rebuildServerChoice();

    std::unique_ptr<Ui::MainWindow> ui;
    Manager m_manager;
    QSharedMemory m_shared;
    bool m_connected = false;
    QNetworkAccessManager m_http;
    QSettings m_settings;
    QStringList m_fetched;
};
