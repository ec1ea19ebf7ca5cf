#pragma once
// Collects debug log lines while alive, so that tests can look for the system's log tags.

#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // How many captured lines contain the text.
    int count(const QString& text) const;
    bool contains(const QString& text) const { return count(text) > 0; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& msg);

    QStringList m_lines;
    QtMessageHandler m_previous;
};
