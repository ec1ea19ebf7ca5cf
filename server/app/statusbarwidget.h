#pragma once
// The main window's permanent status bar part: the program's version, which running copy
// this is, and whether its NDI sources reach the network.

#include "ndichoice.h"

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
    // The runtime in use, with its version when it is the real one.
    void setNdiRuntime(NdiChoice::Outcome outcome, const QString& version);

private:
    void showNdiRuntime();

    std::unique_ptr<Ui::StatusBarWidget> ui;
    NdiChoice::Outcome m_ndiOutcome = NdiChoice::Outcome::StandInForced;
    QString m_ndiVersion;
};
