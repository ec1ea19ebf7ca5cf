#include "logcapture.h"

#include <QMutexLocker>
#include <atomic>

namespace {
std::atomic<LogCapture*> g_active{nullptr};
}

LogCapture::LogCapture()
{
    g_active.store(this);
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_active.store(nullptr);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_lock);
    return m_lines;
}

int LogCapture::count(const QString& text) const
{
    QMutexLocker lock(&m_lock);
    int n = 0;
    for (const QString& line : m_lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    LogCapture* self = g_active.load();
    if (!self)
        return;
    {
        QMutexLocker lock(&self->m_lock);
        self->m_lines.append(msg);
    }
    if (self->m_previous)
        self->m_previous(type, context, msg);
}
