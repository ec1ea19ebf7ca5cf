#pragma once
// The pacing thread: runs the pacing step at the moments it asks for, on the steady clock.
// Deadlines are absolute, so a step that comes late does not delay the ones after it.

#include "joinablethread.h"

#include <cstdint>
#include <functional>

class Generator : public JoinableThread
{
    Q_OBJECT
public:
    // `step` runs one pacing step at the given time and returns the time of the next (both in
    // ns of monotonicNs()). `frameMs` is only reported.
    Generator(double frameMs, std::function<int64_t(int64_t)> step, QObject* parent = nullptr);
    ~Generator() override;

    void startPacing();

protected:
    void threadBody() override;

private:
    const double m_frameMs;
    std::function<int64_t(int64_t)> m_step;
};
