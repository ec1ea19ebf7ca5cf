#pragma once
// The JSON text of a sender's status file, read by whole-program tests and benchmarks.

#include "ndistandin.h"

#include <string>

namespace ndistandin {

std::string statusJson(const SenderStats& stats);

} // namespace ndistandin
