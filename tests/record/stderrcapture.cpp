/*
 * Redirects the process's standard error descriptor into a temporary file while the object lives.
 * text() reads the captured output back, and destruction restores the descriptor and replays what
 * was captured.
 */
#include "stderrcapture.h"

#include <QFile>
#include <cstdio>
#include <unistd.h>

StderrCapture::StderrCapture()
{
    m_file.open();
    // Flushed first so that text already buffered goes to the real stream, not into the capture.
    std::fflush(stderr);
    m_savedStderr = dup(STDERR_FILENO);
    dup2(m_file.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    dup2(m_savedStderr, STDERR_FILENO);
    ::close(m_savedStderr);
    // Shown after all, so that a failing test still has its diagnostics.
    const QByteArray captured = text();
    std::fwrite(captured.constData(), 1, size_t(captured.size()), stderr);
}

QByteArray StderrCapture::text() const
{
    std::fflush(stderr);
    QFile file(m_file.fileName());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
