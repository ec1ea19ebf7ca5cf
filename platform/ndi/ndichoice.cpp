#include "ndichoice.h"

#include "ndistandin.h"

namespace {

// Keeps whatever failures and libraryPath the choice already holds.
NdiChoice standIn(NdiChoice::Outcome outcome, NdiChoice choice)
{
    choice.outcome = outcome;
    choice.runtime = &ndistandin::runtime();
    return choice;
}

NdiChoice refused(std::string problem, NdiChoice choice)
{
    choice.outcome = NdiChoice::Outcome::Refused;
    choice.runtime = nullptr;
    choice.problem = std::move(problem);
    return choice;
}

} // namespace

NdiChoice chooseNdiRuntime(const std::string& mode, const NdiSearch& search)
{
    NdiChoice choice;
    if (mode == "standin")
        return standIn(NdiChoice::Outcome::StandInForced, choice);
    // The match is exact: "Real" or " real" is refused, not taken as unset.
    if (!mode.empty() && mode != "real")
        return refused("VANTOREL_NDI must be \"real\", \"standin\" or unset, not \"" + mode + "\".", choice);
    const bool required = mode == "real";

    const NdiLoadResult loaded = ndilibrary::load(search);
    choice.failures = loaded.failures;
    if (!loaded.runtime) {
        if (required)
            return refused("VANTOREL_NDI=real, but no NDI runtime was found: install it (libndi.so.6) or set "
                           "NDI_RUNTIME_DIR_V6 to its folder.",
                           choice);
        return standIn(NdiChoice::Outcome::StandInNoRuntime, choice);
    }
    choice.libraryPath = loaded.runtime->path;
    if (!loaded.runtime->functions.initialize()) {
        if (required)
            return refused("VANTOREL_NDI=real, but the NDI runtime " + choice.libraryPath
                               + " does not support this processor.",
                           choice);
        return standIn(NdiChoice::Outcome::StandInUnsupported, choice);
    }
    choice.outcome = NdiChoice::Outcome::Library;
    choice.runtime = loaded.runtime;
    return choice;
}
