#pragma once
// The real NDI runtime that the build fetched for the tests. A test that needs it cannot go
// on without it: it ends the test program, loudly.

#include "ndichoice.h"

#include <QtGlobal>

inline const NdiRuntime& fetchedNdiRuntime()
{
    NdiSearch search;
    search.dirV6 = NDI_RUNTIME_LIB_DIR;
    static const NdiChoice choice = chooseNdiRuntime("real", search);
    if (!choice.onNetwork())
        qFatal("the fetched NDI runtime does not load: %s", choice.problem.c_str());
    return *choice.runtime;
}
