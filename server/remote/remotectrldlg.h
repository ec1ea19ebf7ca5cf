#pragma once
// The Remote Control window, a view of the program's remote control: where the web server
// listens and with which secret key, whether it starts with the program, and the button that
// starts and stops it. Closing the window only hides it; the server goes on.

#include <QWidget>
#include <memory>

class RemoteControl;

namespace Ui {
class RemoteCtrlDlg;
}

class RemoteCtrlDlg : public QWidget
{
    Q_OBJECT
public:
    // The remote control outlives the window.
    explicit RemoteCtrlDlg(RemoteControl& control, QWidget* parent = nullptr);
    ~RemoteCtrlDlg() override;

private slots:
    void on_cmdStart_clicked();
    void on_chkStartOnRun_toggled(bool checked);

private:
    void showRunning(bool running);

    std::unique_ptr<Ui::RemoteCtrlDlg> ui;
    RemoteControl& m_control;
};
