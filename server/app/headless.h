#pragma once
// The program without a window or a display, as a service runs it.

#include <QString>

// Runs until SIGTERM or SIGINT; the exit status.
int runHeadless(int& argc, char** argv, const QString& configFile);
