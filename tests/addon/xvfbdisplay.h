#pragma once
// A private X display for driving another program's window as a user would: Xvfb on the first
// free display number (no TCP), and xdotool for finding windows and clicking into them.

#include <QProcess>
#include <QRect>
#include <QString>
#include <optional>

class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool start();
    // For DISPLAY, e.g. ":3".
    QString name() const { return m_name; }

    // The first visible window with exactly this title, waiting for it to be mapped; 0 if none.
    quint64 findWindow(const QString& title, int timeoutMs);
    QRect geometry(quint64 window);
    qint64 windowPid(quint64 window);
    // A left click at a point given relative to the window's top-left corner.
    bool click(quint64 window, const QPoint& point);

private:
    // What xdotool printed, or nothing if it failed.
    std::optional<QString> xdotool(const QStringList& arguments, int timeoutMs = 10000);

    QProcess m_server;
    QString m_name;
};
