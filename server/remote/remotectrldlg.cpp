/*
 * Shows a RemoteControl in a window: the fields are filled from the stored values once, at
 * construction. Edits reach the store only through a successful start. showRunning follows
 * runningChanged, so the button, warning and link match the control however it was started or
 * stopped.
 */
#include "remotectrldlg.h"

#include "remotecontrol.h"
#include "ui_remotectrldlg.h"

#include <QMessageBox>

RemoteCtrlDlg::RemoteCtrlDlg(RemoteControl& control, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(new Ui::RemoteCtrlDlg), m_control(control)
{
    ui->setupUi(this);
    setObjectName("RemoteCtrlDlg");
    setAttribute(Qt::WA_StyledBackground);
    ui->listenIPLineEdit->setText(m_control.address());
    ui->webPortSpinBox->setValue(m_control.port());
    ui->secretKeyLineEdit->setText(m_control.secret());
    {
        // Without the blocker, loading the box would fire on_chkStartOnRun_toggled and write the
        // same value back to the store.
        const QSignalBlocker blocker(ui->chkStartOnRun);
        ui->chkStartOnRun->setChecked(m_control.startsOnRun());
    }
    ui->lblURL->setOpenExternalLinks(true);
    ui->lblURL->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                       | Qt::LinksAccessibleByKeyboard);
    connect(&m_control, &RemoteControl::runningChanged, this, &RemoteCtrlDlg::showRunning);
    showRunning(m_control.isRunning());
}

RemoteCtrlDlg::~RemoteCtrlDlg() = default;

void RemoteCtrlDlg::on_cmdStart_clicked()
{
    // The checkable button has already flipped when clicked arrives, so unchecked means the user
    // asked to stop.
    if (!ui->cmdStart->isChecked()) {
        m_control.stop();
        return;
    }
    // A refused start emits no runningChanged, so the button is unchecked by hand here.
    if (!m_control.start(ui->listenIPLineEdit->text(), ui->webPortSpinBox->value(), ui->secretKeyLineEdit->text())) {
        QMessageBox::critical(this, tr("Warning"), tr("Please wait few seconds before start again"));
        ui->cmdStart->setChecked(false);
    }
}

void RemoteCtrlDlg::on_chkStartOnRun_toggled(bool checked)
{
    m_control.setStartsOnRun(checked);
}

void RemoteCtrlDlg::showRunning(bool running)
{
    ui->cmdStart->setChecked(running);
    ui->cmdStart->setText(running ? tr("STOP") : tr("START"));
    // start stores address and secret before it emits, so these are the values the server runs
    // with.
    ui->lblWarning->setVisible(running && RemoteControl::isOpenToTheNetwork(m_control.address(), m_control.secret()));
    if (running) {
        const QString url = m_control.url();
        // setOpenExternalLinks in the constructor makes a click open this address in the browser.
        ui->lblURL->setText("<a style='color:white;' href='" + url + "'>" + url + "</a>");
    }
    ui->lblURL->setVisible(running);
}
