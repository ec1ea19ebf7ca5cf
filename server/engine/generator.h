#pragma once
// Ticks at the stream's frame rate and drives the pacing worker, which it owns.

#include "joinablethread.h"

#include <functional>

class Worker;

class Generator : public JoinableThread
{
    Q_OBJECT
public:
    // Starts nothing yet; `step` is the worker's pacing step (see Worker).
    Generator(int fps, std::function<bool()> step, QObject* parent = nullptr);
    ~Generator() override;

    void startPacing();
    int periodMs() const { return m_periodUs / 1000; }

protected:
    void threadBody() override;

private:
    const int m_periodUs;
    Worker* m_worker;  // child object
};
