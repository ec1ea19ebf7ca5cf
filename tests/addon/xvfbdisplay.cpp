/*
 * Runs a private Xvfb server and drives windows on it through short-lived xdotool processes, each
 * given DISPLAY set to that server. start must succeed before any other call, since the display
 * name stays empty until then. Every xdotool wrapper maps a failure to an empty or zero result
 * instead of reporting an error. The destructor stops the server if it is still running.
 */
#include "xvfbdisplay.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

XvfbDisplay::~XvfbDisplay()
{
    // Asks politely, waits 5 s, then kills and waits again, so no server outlives the object.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool XvfbDisplay::start()
{
    // Xvfb picks a free display number itself and writes it to the descriptor we name.
    m_server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    if (!m_server.waitForStarted(5000))
        return false;
    QByteArray number;
    // Reads until a newline arrives, or until 10 s pass with no output. For example, "3\n" gives
    // the name ":3".
    while (!number.contains('\n') && m_server.waitForReadyRead(10000))
        number += m_server.readAllStandardOutput();
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!ok)
        return false;
    m_name = ":" + QString::number(display);
    return true;
}

std::optional<QString> XvfbDisplay::xdotool(const QStringList& arguments, int timeoutMs)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", m_name);
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    // A timeout or nonzero exit gives nullopt. Killing the process first leaves no tool running.
    if (!tool.waitForFinished(timeoutMs) || tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

quint64 XvfbDisplay::findWindow(const QString& title, int timeoutMs)
{
    // The escaped title is anchored at both ends, so only an exact title matches. --sync makes
    // xdotool wait for the window.
    const std::optional<QString> found = xdotool(
        {"search", "--sync", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"},
        timeoutMs);
    // Several matches arrive one per line, and only the first id is used. Failure gives 0.
    return found ? found->section('\n', 0, 0).toULongLong() : 0;
}

QRect XvfbDisplay::geometry(quint64 window)
{
    const QString shell = xdotool({"getwindowgeometry", "--shell", QString::number(window)}).value_or(QString());
    // Reads a "KEY=number" line from the shell output. A missing key gives -1, so a failed call
    // yields QRect(-1, -1, -1, -1).
    auto value = [&shell](const QString& key) {
        const QRegularExpressionMatch match = QRegularExpression("^" + key + "=(\\d+)$",
            QRegularExpression::MultilineOption).match(shell);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

qint64 XvfbDisplay::windowPid(quint64 window)
{
    // Failure gives 0, because an empty string converts to 0.
    return xdotool({"getwindowpid", QString::number(window)}).value_or(QString()).toLongLong();
}

bool XvfbDisplay::click(quint64 window, const QPoint& point)
{
    // True only if xdotool exited with status 0 within the default timeout.
    return xdotool({"mousemove", "--window", QString::number(window), QString::number(point.x()),
                    QString::number(point.y()), "click", "1"})
        .has_value();
}
