#pragma once
// A fuzz target's verdict: libFuzzer keeps the input of a run that aborts.

#include <QString>
#include <cstdio>
#include <cstdlib>

inline int abortOnFault(const QString& fault)
{
    if (fault.isEmpty())
        return 0;
    std::fprintf(stderr, "FAULT: %s\n", qUtf8Printable(fault));
    std::abort();
}
