#include "settings.h"

#include "ui_pontaraysettings.h"

#include <QSettings>

Settings::Settings(QSettings& settings, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Settings>())
    , m_settings(settings)
{
    ui->setupUi(this);
    ui->txt1->setText(m_settings.value(QStringLiteral("SERVER_1")).toString());
    ui->txt2->setText(m_settings.value(QStringLiteral("SERVER_2")).toString());
    ui->txt3->setText(m_settings.value(QStringLiteral("SERVER_3")).toString());
    connect(this, &QDialog::accepted, this, &Settings::save);
}

Settings::~Settings() = default;

void Settings::save()
{
    m_settings.setValue(QStringLiteral("SERVER_1"), ui->txt1->text());
    m_settings.setValue(QStringLiteral("SERVER_2"), ui->txt2->text());
    m_settings.setValue(QStringLiteral("SERVER_3"), ui->txt3->text());
    m_settings.sync();
}
