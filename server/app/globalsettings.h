#pragma once
// The program-wide settings dialog: port, language, interface, start on run, recording
// folder, line count and idle-picture caption.

#include <QDialog>
#include <memory>

namespace Ui {
class GlobalSettings;
}

class GlobalSettings : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kLineCounts[] = {4, 8, 12, 16};

    GlobalSettings(int port, bool startListenOnRun, const QStringList& interfaces, const QString& currentInterface,
                   const QString& recordFolder, const QString& language, int lineCount, const QString& colorbarText,
                   QWidget* parent = nullptr);
    ~GlobalSettings() override;

    int port() const;
    bool startListenOnRun() const;
    QString networkInterface() const;
    QString recordFolder() const { return m_recordFolder; }
    QString language() const;
    int lineCount() const;
    QString colorbarText() const;

    // "app_de.qm" beside the program gives "DE"; sorted by file name.
    static QStringList availableLanguages();

private slots:
    void on_cmdSelectRecBase_clicked();

private:
    std::unique_ptr<Ui::GlobalSettings> ui;
    QString m_recordFolder;
};
