#pragma once
// The preview's clock: the engine's pacing clock, ticking the refresh thread, which it owns, at
// the chosen rate. The rate may change while it runs; the next tick follows the new interval.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>

class Generator;
class PreviewWnd;
class PWorker;

class PreviewGenerator : public QObject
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

private:
    // One tick at `nowNs`; the time of the next.
    int64_t tick(int64_t nowNs);

    PWorker* m_worker;  // child object
    std::unique_ptr<Generator> m_clock;
    std::atomic<int> m_intervalUs{0};
    // The clock thread's own.
    int64_t m_startNs = -1;
    int64_t m_deadlineNs = 0;
};
