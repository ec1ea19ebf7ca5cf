#pragma once
// The Remote Control window: where the web server listens and with which secret key, and the
// button that starts and stops it. Closing the window only hides it; the server goes on.

#include "remotectrlserver.h"

#include <QList>
#include <QWidget>
#include <memory>

class QSettings;
class StreamCtrl;

namespace Ui {
class RemoteCtrlDlg;
}

class RemoteCtrlDlg : public QWidget
{
    Q_OBJECT
public:
    RemoteCtrlDlg(const QList<StreamCtrl*>* lines, QSettings* settings, QWidget* parent = nullptr);
    ~RemoteCtrlDlg() override;

private slots:
    void on_cmdStart_clicked();

private:
    void startServer();

    std::unique_ptr<Ui::RemoteCtrlDlg> ui;
    QSettings* m_settings;
    RemoteCtrlServer m_server;
};
