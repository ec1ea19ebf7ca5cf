#include "reportingndiruntime.h"

#include "ndiruntime.h"
#include "ndistandin.h"

#include <atomic>

namespace {
// The runtime's functions take no context: what they report lives here.
std::atomic<int> receivers{0};
std::atomic<bool> onProgram{false};
std::atomic<bool> onPreview{false};
std::atomic<int> polls{0};
std::atomic<uint32_t> longestWait{0};

void noteWait(uint32_t timeoutMs)
{
    ++polls;
    uint32_t longest = longestWait.load();
    // Raises longestWait only for a longer wait. A failed exchange reloads the current value into
    // longest and retries, so concurrent pollers never lower it: 50 after 200 leaves 200.
    while (timeoutMs > longest && !longestWait.compare_exchange_weak(longest, timeoutMs)) {
    }
}

int connections(NDIlib_send_instance_t, uint32_t timeoutMs)
{
    noteWait(timeoutMs);
    return receivers.load();
}

bool tally(NDIlib_send_instance_t, NDIlib_tally_t* tally, uint32_t timeoutMs)
{
    noteWait(timeoutMs);
    if (tally)
        *tally = NDIlib_tally_t{onProgram.load(), onPreview.load()};
    return true;
}

const NdiRuntime& reportingRuntime()
{
    static const NdiRuntime runtime = [] {
        NdiRuntime reporting = ndistandin::runtime();
        reporting.functions.send_get_no_connections = connections;
        reporting.functions.send_get_tally = tally;
        return reporting;
    }();
    return runtime;
}
}

ReportingNdiRuntime::ReportingNdiRuntime()
{
    receivers.store(0);
    onProgram.store(false);
    onPreview.store(false);
    ::polls.store(0);
    // Qualified, because inside the class the member function polls hides the global of the same
    // name.
    longestWait.store(0);
    ndi::use(reportingRuntime());
}

ReportingNdiRuntime::~ReportingNdiRuntime()
{
    ndi::use(ndistandin::runtime());
}

void ReportingNdiRuntime::setReceivers(int count)
{
    receivers.store(count);
}

void ReportingNdiRuntime::setTally(bool program, bool preview)
{
    onProgram.store(program);
    onPreview.store(preview);
}

int ReportingNdiRuntime::polls() const
{
    return ::polls.load();
}

uint32_t ReportingNdiRuntime::longestWaitMs() const
{
    return longestWait.load();
}
