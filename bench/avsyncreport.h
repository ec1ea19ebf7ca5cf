#pragma once
// The tables of the A/V sync benchmark: its figures with their goals, each buffer event, and
// the RESULT line.

#include "avsyncfigures.h"
#include "avsyncoptions.h"
#include "bufferevents.h"

#include <vector>

void printAvSyncReport(const AvSyncOptions& o, const AvSyncFigures& f, const std::vector<BufferEvent>& events,
                       AvSyncRecorder::Clock::time_point from);
