#pragma once
// Tells the user about events outside the main window: a tray balloon, or, for a title that
// begins with "BOX_", a modal warning box. Use from the GUI thread only.

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class TrayNotificationsHelper : public QObject
{
    Q_OBJECT

public:
    // Made on first use, owned by the application; every call shows the tray icon.
    static TrayNotificationsHelper* instance();

    // Where the machine has no system tray, a balloon goes to the log and to
    // notificationWithoutTray() instead. A "BOX_" notification while a box is already open
    // shows nothing.
    void showNotification(const QString& title, const QString& text);

signals:
    // A balloon the tray could not show; the main window shows it instead.
    void notificationWithoutTray(const QString& title, const QString& text);

private:
    explicit TrayNotificationsHelper(QObject* parent);

    QSystemTrayIcon* m_tray;
    // How many boxes may open now; 0 while one is open.
    int m_boxAllowance = 1;
};
