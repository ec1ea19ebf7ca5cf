/*
 * A dialog filled from the caller's values in its constructor and read back through its getters
 * once accepted; it stores nothing itself. The recording folder is the only value kept outside the
 * widgets, because it is picked through a folder dialog and only shown in a label. The languages
 * offered come from the translation files beside the program.
 */
#include "globalsettings.h"

#include "ui_globalsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

GlobalSettings::GlobalSettings(int port, bool startListenOnRun, const QStringList& interfaces,
                               const QString& currentInterface, const QString& recordFolder, const QString& language,
                               int lineCount, const QString& colorbarText, QWidget* parent)
    : QDialog(parent), ui(new Ui::GlobalSettings), m_recordFolder(recordFolder)
{
    ui->setupUi(this);
    ui->spbPort->setValue(port);
    ui->startListenOnRunCheckBox->setChecked(startListenOnRun);
    ui->networkInterfaceComboBox->addItems(interfaces);
    // findText gives -1 for an interface that is no longer listed, which leaves the combo with no
    // selection.
    ui->networkInterfaceComboBox->setCurrentIndex(ui->networkInterfaceComboBox->findText(currentInterface, Qt::MatchExactly));
    ui->cmbLangs->addItems(availableLanguages());
    // Unlike the interface, an unknown language falls back to index 0, the first one listed.
    ui->cmbLangs->setCurrentIndex(
        std::max(0, ui->cmbLangs->findText(language, Qt::MatchExactly | Qt::MatchCaseSensitive)));
    for (int count : kLineCounts)
        ui->cmbLines->addItem(QString::number(count), count);
    // A hand-edited count that is not offered shows as the first entry.
    ui->cmbLines->setCurrentIndex(std::max(0, ui->cmbLines->findText(QString::number(lineCount))));
    ui->txtColorbar->setText(colorbarText);
    ui->lblRecBase->setText(recordFolder);
}

GlobalSettings::~GlobalSettings() = default;

QStringList GlobalSettings::availableLanguages()
{
    const QDir folder(QCoreApplication::applicationDirPath() + "/languages/");
    QStringList codes;
    for (const QString& file : folder.entryList({"app_*.qm"}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // "app_de.qm" gives the base "app_de"; the text after its first '_' is "de", which becomes
        // "DE".
        const QString base = file.left(file.lastIndexOf('.'));
        codes << base.mid(base.indexOf('_') + 1).toUpper();
    }
    return codes;
}

int GlobalSettings::port() const
{
    return ui->spbPort->value();
}

bool GlobalSettings::startListenOnRun() const
{
    return ui->startListenOnRunCheckBox->isChecked();
}

QString GlobalSettings::networkInterface() const
{
    return ui->networkInterfaceComboBox->currentText();
}

QString GlobalSettings::language() const
{
    return ui->cmbLangs->currentText();
}

int GlobalSettings::lineCount() const
{
    return ui->cmbLines->currentData().toInt();
}

QString GlobalSettings::colorbarText() const
{
    return ui->txtColorbar->text();
}

void GlobalSettings::on_cmdSelectRecBase_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Select Directory"), QString(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Cancelling gives an empty string and keeps the old folder.
    if (folder.isEmpty())
        return;
    m_recordFolder = folder;
    ui->lblRecBase->setText(folder);
}
