#pragma once
// Collects what this process writes on standard error while alive: the recorder reports its
// failures there, as FFmpeg's own programs do.

#include <QByteArray>
#include <QTemporaryFile>

class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    QByteArray text() const;

private:
    QTemporaryFile m_file;
    int m_savedStderr = -1;
};
