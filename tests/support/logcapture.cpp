#include "logcapture.h"

#include <mutex>

namespace {
// Guards the active capture and its lines: threads under test may log while a capture ends.
std::mutex g_lock;
LogCapture* g_active = nullptr;
}

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> lock(g_lock);
    qInstallMessageHandler(m_previous);
    g_active = nullptr;
}

QStringList LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(g_lock);
    return m_lines;
}

int LogCapture::count(const QString& text) const
{
    std::lock_guard<std::mutex> lock(g_lock);
    int n = 0;
    for (const QString& line : m_lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_active)
            return;
        // A deep copy: the logging thread's string is released inside Qt, out of the sanitizer's sight.
        g_active->m_lines.append(QString(msg.constData(), msg.size()));
        previous = g_active->m_previous;
    }
    if (previous)
        previous(type, context, msg);
}
