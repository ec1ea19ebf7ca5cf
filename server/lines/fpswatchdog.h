#pragma once
// Counts consecutive statistics ticks at which a stream decoded too few pictures; a stream
// that stays that slow for long enough is taken for stalled.

class FpsWatchdog
{
public:
    static constexpr int kMinFps = 5;
    static constexpr int kAlertTicks = 5;

    // True at the tick that completes kAlertTicks slow ticks in a row.
    bool tick(int decodeFps)
    {
        if (decodeFps >= kMinFps) {
            m_count = 0;
            return false;
        }
        return ++m_count >= kAlertTicks;
    }
    void reset() { m_count = 0; }
    int count() const { return m_count; }

private:
    int m_count = 0;
};
