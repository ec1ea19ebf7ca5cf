#pragma once
// Starts the add-on programs from the toolbar: Pontaray, the relay add-on, and Sandrivel, the
// maker's SDI-output program. Each gets its data through its mailbox before it starts; the
// programs run on their own and are never waited for.

#include "addonmailbox.h"

#include <QCoreApplication>
#include <QObject>

class QWidget;

class AddonLauncher : public QObject
{
    Q_OBJECT

public:
    // Boxes open on `window`, which also owns the launcher. Pontaray is looked for in
    // `programDir` and in its "Pontaray" sub-folder.
    explicit AddonLauncher(QWidget* window, const QString& programDir = QCoreApplication::applicationDirPath());

    // Proxy button: hands over the LOCALNET address (cut to 299 bytes) and starts another
    // copy of Pontaray; a missing Pontaray fails silently.
    void startPontaray(const QString& localNetAddress);
    // Sandrivel button: needs Sandrivel installed and the listener started; says so otherwise.
    void startSandrivel(bool listening);

    // Sandrivel's installation folder as its installer records it; empty when not installed.
    static QString sandrivelFolder();

private:
    QString pontarayProgram() const;

    QWidget* m_window;
    QString m_programDir;
    AddonMailbox m_proxy;
    AddonMailbox m_sdi;
};
