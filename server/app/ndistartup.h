#pragma once
// Chooses the NDI runtime as the program starts, before any NDI source exists, and logs the
// choice: which file was loaded and its version, or why the stand-in runs instead.

#include "ndichoice.h"

#include <QString>

// The choice is already in use when this returns, unless it was refused.
NdiChoice chooseNdiRuntimeAtStart();
// The version number of the runtime in use, e.g. "6.3.2.0".
QString ndiVersionNumber();
