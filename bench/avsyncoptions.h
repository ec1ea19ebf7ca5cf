#pragma once
// What one run of the A/V sync benchmark streams, and how the line is set.

#include "livestreams.h"

#include <QString>

struct AvSyncOptions : livestreams::StreamOptions
{
    int seconds = 1800;
    double readRate = 1.0;
    int startDelay = 100;  // a new line's defaults
    int maxDelay = 1000;
    int progressSeconds = 60;
    QString stepsFile;

    bool valid() const
    {
        return seconds >= 1 && readRate > 0 && startDelay >= 0 && maxDelay >= startDelay && progressSeconds >= 1;
    }
};
