#pragma once
// Which NDI runtime the program runs on. VANTOREL_NDI=standin forces our stand-in,
// VANTOREL_NDI=real refuses to run without the real runtime, and unset takes the real runtime
// when one is installed and the stand-in otherwise.

#include "ndilibrary.h"

#include <string>
#include <vector>

struct NdiChoice
{
    enum class Outcome {
        Library,            // the real runtime, on the network
        StandInForced,      // VANTOREL_NDI=standin
        StandInNoRuntime,   // none installed
        StandInUnsupported, // installed, but its initialize() says this processor cannot run it
        Refused,            // the program must not start: see `problem`
    };

    Outcome outcome = Outcome::StandInNoRuntime;
    const NdiRuntime* runtime = nullptr; // null only when refused
    std::string libraryPath;             // the runtime found, if any
    std::string problem;                 // why it was refused, for the user
    std::vector<std::string> failures;   // runtimes found that would not load

    bool onNetwork() const { return outcome == Outcome::Library; }
};

// `mode` is the value of VANTOREL_NDI (empty when unset).
NdiChoice chooseNdiRuntime(const std::string& mode, const NdiSearch& search);
