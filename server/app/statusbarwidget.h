#pragma once
// The main window's permanent status bar part: the program's version and which running copy
// this is.

#include <QString>
#include <QWidget>
#include <memory>

namespace Ui { class StatusBarWidget; }

class StatusBarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBarWidget(const QString& instanceName, QWidget* parent = nullptr);
    ~StatusBarWidget() override;

    // Sets the texts again after a language change; the instance name comes translated.
    void retranslate(const QString& instanceName);

private:
    std::unique_ptr<Ui::StatusBarWidget> ui;
};
