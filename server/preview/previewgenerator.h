#pragma once
// The preview's clock: a time-critical thread that wakes the refresh thread, which it owns, at
// the chosen rate. The rate may change while it runs; the next tick follows the new interval.

#include "joinablethread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class PreviewWnd;
class PWorker;

class PreviewGenerator : public JoinableThread
{
    Q_OBJECT
public:
    // Starts nothing yet; `fps` is pictures a second.
    PreviewGenerator(PreviewWnd* window, int fps, QObject* parent = nullptr);
    // Stops the ticks and waits for both threads.
    ~PreviewGenerator() override;

    // Starts the refresh thread, then the ticks.
    void startTicking();
    void setRate(int fps);
    int intervalUs() const { return m_intervalUs.load(); }
    int intervalMs() const { return m_intervalUs.load() / 1000; }
    PWorker* worker() const { return m_worker; }

protected:
    void threadBody() override;

private:
    // False, at once, when asked to stop.
    bool sleepUntil(std::chrono::steady_clock::time_point deadline);

    PWorker* m_worker;  // child object
    std::atomic<int> m_intervalUs{0};
    std::mutex m_stopLock;
    std::condition_variable m_stopRequested;
    bool m_stop = false;
};
