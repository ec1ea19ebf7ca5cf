#pragma once
// Pontaray Settings: the three custom relay server entries, written to the store on OK only.

#include <QDialog>
#include <array>
#include <memory>

class QLineEdit;
class QSettings;
namespace Ui { class Settings; }

class Settings : public QDialog
{
    Q_OBJECT
public:
    explicit Settings(QSettings& settings, QWidget* parent = nullptr);
    ~Settings() override;

private:
    void save();
    // The entry fields in the order of the custom server keys.
    std::array<QLineEdit*, 3> fields() const;

    std::unique_ptr<Ui::Settings> ui;
    QSettings& m_settings;
};
