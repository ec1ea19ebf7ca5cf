#include "remotectrldlg.h"

#include "settingskeys.h"
#include "ui_remotectrldlg.h"

#include <QMessageBox>

RemoteCtrlDlg::RemoteCtrlDlg(const QList<StreamCtrl*>* lines, QSettings* settings, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(new Ui::RemoteCtrlDlg), m_settings(settings), m_server(this)
{
    ui->setupUi(this);
    setObjectName("RemoteCtrlDlg");
    setAttribute(Qt::WA_StyledBackground);
    m_server.setLines(lines);
    ui->listenIPLineEdit->setText(
        m_settings->value(SettingsKeys::kRemoteIp, SettingsKeys::kRemoteIpDefault).toString());
    ui->webPortSpinBox->setValue(
        m_settings->value(SettingsKeys::kRemotePort, SettingsKeys::kRemotePortDefault).toInt());
    ui->secretKeyLineEdit->setText(
        m_settings->value(SettingsKeys::kRemoteSecret, SettingsKeys::kRemoteSecretDefault).toString());
    ui->cmdStart->setText(tr("START"));
    ui->lblURL->hide();
}

// The server's own end stops it and waits for its thread.
RemoteCtrlDlg::~RemoteCtrlDlg() = default;

void RemoteCtrlDlg::on_cmdStart_clicked()
{
    if (ui->cmdStart->isChecked()) {
        startServer();
        return;
    }
    ui->lblURL->hide();
    m_server.stop();
    ui->cmdStart->setText(tr("START"));
}

void RemoteCtrlDlg::startServer()
{
    const QString address = ui->listenIPLineEdit->text();
    const int port = ui->webPortSpinBox->value();
    const QString secret = ui->secretKeyLineEdit->text();
    if (!m_server.start(address, port, secret)) {
        QMessageBox::critical(this, tr("Warning"), tr("Please wait few seconds before start again"));
        ui->cmdStart->setChecked(false);
        return;
    }
    m_settings->setValue(SettingsKeys::kRemoteIp, address);
    m_settings->setValue(SettingsKeys::kRemotePort, port);
    m_settings->setValue(SettingsKeys::kRemoteSecret, secret);
    ui->cmdStart->setText(tr("STOP"));
    // A server on every interface is reached from this machine through the loopback.
    const QString url = QString("http://%1:%2").arg(address == "0.0.0.0" ? "127.0.0.1" : address).arg(port);
    ui->lblURL->setText("<a style='color:white;' href='" + url + "'>" + url + "</a>");
    ui->lblURL->setOpenExternalLinks(true);
    ui->lblURL->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                       | Qt::LinksAccessibleByKeyboard);
    ui->lblURL->show();
}
