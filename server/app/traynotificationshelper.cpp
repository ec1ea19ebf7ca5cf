#include "traynotificationshelper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

namespace {
const QString kBoxPrefix = QStringLiteral("BOX_");
constexpr int kBalloonMs = 10000;
}

TrayNotificationsHelper::TrayNotificationsHelper(QObject* parent)
    : QObject(parent), m_tray(new QSystemTrayIcon(this))
{
    // The engine's resources sit in a static library: nothing else pulls them into the program.
    Q_INIT_RESOURCE(resources);
    // Without an icon the tray warns and shows an empty slot.
    m_tray->setIcon(QIcon(QStringLiteral(":TRAY")));
}

TrayNotificationsHelper* TrayNotificationsHelper::instance()
{
    // Tray icon and message boxes belong to the GUI thread; so does this pointer.
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    // Owned by the application, so the tray icon goes before the GUI does.
    static QPointer<TrayNotificationsHelper> helper;
    if (!helper)
        helper = new TrayNotificationsHelper(QCoreApplication::instance());
    helper->m_tray->show();
    return helper;
}

void TrayNotificationsHelper::showNotification(const QString& title, const QString& text)
{
    if (title.startsWith(kBoxPrefix)) {
        // The box runs its own event loop, in which another box could be asked for.
        if (m_boxAllowance == 0)
            return;
        --m_boxAllowance;
        QMessageBox::warning(nullptr, title.mid(kBoxPrefix.size()), text);
        ++m_boxAllowance;
        return;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
        qWarning().noquote() << "NOTIFICATION:" << title << "-" << text;
        emit notificationWithoutTray(title, text);
        return;
    }
    m_tray->showMessage(title, text, QSystemTrayIcon::Information, kBalloonMs);
}
