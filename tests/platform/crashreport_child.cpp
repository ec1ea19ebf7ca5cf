// Starts like the program does, then dies the way its first argument says, so that the
// test sees a real crash report from a real process.
#include "crashreport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

// Not static and not inlined: the backtrace has to name them (the target exports its symbols).
// Everything goes through volatiles, or the optimizer drops the crash or turns it into a trap;
// and UBSan stays out, or under halt_on_error it would end the process before the fault.
#define CRASH_FUNCTION __attribute__((noinline, no_sanitize("undefined")))

extern "C" {

// Always true; the stores after noreturn calls and the recursion's way out read it, so that
// the compiler keeps those frames.
volatile bool keepGoing = true;

CRASH_FUNCTION void crashByNullWrite()
{
    volatile int* volatile target = nullptr;
    *target = 1;
}

// Called through a pointer, with a store after it, so that the return address stays inside
// this function.
CRASH_FUNCTION void crashByAbort()
{
    void (*volatile abortNow)() = std::abort;
    abortNow();
    keepGoing = false;
}

CRASH_FUNCTION int crashByDivision()
{
    volatile int one = 1;
    volatile int zero = 0;
    return one / zero;
}

// Sent, not caused by a fault: nothing would end the process if the handler did not.
CRASH_FUNCTION void crashBySentBusError()
{
    raise(SIGBUS);
    keepGoing = false;
}

CRASH_FUNCTION void crashByTrap()
{
    __builtin_trap();
}

// The volatile frame and the work after the call keep it from becoming a loop.
CRASH_FUNCTION int crashByRecursion(int depth)
{
    if (!keepGoing)
        return 0;
    volatile char frame[256];
    frame[0] = char(depth);
    return crashByRecursion(depth + 1) + frame[0];
}

} // extern "C"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s segv|abort|fpe|bus|ill|overflow|none [application name]\n", argv[0]);
        return 2;
    }
    // A crash on purpose needs no core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    CrashReport::InstallInfo info;
    info.appName = argc > 2 ? argv[2] : "Vantorel";
    info.appVersion = "ver 1.7.8 (build 92)";
    info.flags = CrashReport::KeepLocally | CrashReport::ZipReports;
    if (CrashReport::install(info) != 0) {
        char message[256];
        CrashReport::lastErrorMessage(message, sizeof(message));
        std::printf("%s\n", message);
        return 0;
    }

    const char* mode = argv[1];
    if (std::strcmp(mode, "segv") == 0)
        crashByNullWrite();
    else if (std::strcmp(mode, "abort") == 0)
        crashByAbort();
    else if (std::strcmp(mode, "fpe") == 0)
        crashByDivision();
    else if (std::strcmp(mode, "bus") == 0)
        crashBySentBusError();
    else if (std::strcmp(mode, "ill") == 0)
        crashByTrap();
    else if (std::strcmp(mode, "overflow") == 0)
        crashByRecursion(0);
    else if (std::strcmp(mode, "none") != 0) {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    return 0;
}
