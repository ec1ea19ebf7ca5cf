#pragma once
// The tables of the A/V sync benchmark: its figures with their goals, each buffer event, and
// the RESULT line.

#include "avsyncfigures.h"
#include "avsyncoptions.h"
#include "bufferevents.h"
#include "pacingfigures.h"

#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AvSyncResults
{
    AVRational rate{0, 1};  // the line's rate in use
    AvSyncFigures av;
    PacingFigures pacing;
    std::vector<BufferEvent> events;
    AvSyncRecorder::Clock::time_point from;  // start of the steady part
};

void printAvSyncReport(const AvSyncOptions& o, const AvSyncResults& r);
