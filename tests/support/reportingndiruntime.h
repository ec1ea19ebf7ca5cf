#pragma once
// The NDI stand-in, but with receivers connected to every sender and a mixer's tally, as the
// test sets them: what the stand-in itself never reports. In use while the object lives (one
// at a time); outputs that use it go before it does.

#include <cstdint>

class ReportingNdiRuntime
{
public:
    ReportingNdiRuntime();
    ~ReportingNdiRuntime();
    ReportingNdiRuntime(const ReportingNdiRuntime&) = delete;
    ReportingNdiRuntime& operator=(const ReportingNdiRuntime&) = delete;

    void setReceivers(int count);
    void setTally(bool program, bool preview);

    // How often receivers or tally were asked for, and the longest wait asked for.
    int polls() const;
    uint32_t longestWaitMs() const;
};
