/*
 * Loads the three custom server entries into the dialog's fields and writes them back only through
 * the accepted signal. The key array and the field array share indices.
 */
#include "settings.h"

#include "serverlist.h"
#include "ui_pontaraysettings.h"

#include <QSettings>
#include <iterator>

Settings::Settings(QSettings& settings, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Settings>())
    , m_settings(settings)
{
    ui->setupUi(this);
    const auto lines = fields();
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i]->setText(m_settings.value(QLatin1String(ServerList::kCustomServerKeys[i])).toString());
    connect(this, &QDialog::accepted, this, &Settings::save);
}

Settings::~Settings() = default;

std::array<QLineEdit*, 3> Settings::fields() const
{
    // Fails the build if the key count stops matching the three form fields, which would leave
    // some key i without a field i.
    static_assert(std::size(ServerList::kCustomServerKeys) == 3, "one field per custom server key");
    return {ui->txt1, ui->txt2, ui->txt3};
}

void Settings::save()
{
    const auto lines = fields();
    for (size_t i = 0; i < lines.size(); ++i)
        m_settings.setValue(QLatin1String(ServerList::kCustomServerKeys[i]), lines[i]->text());
    // sync writes the store at once instead of at a later point chosen by QSettings.
    m_settings.sync();
}
