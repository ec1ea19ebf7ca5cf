#pragma once
// The moments a line's buffer was emptied or ran short, found in its recorded pacing, with
// what its output showed around each: the gap between pictures, pictures skipped, the pause
// in the audio and the A/V offset on either side.

#include "avsyncrecorder.h"

#include <vector>

struct BufferEvent
{
    enum class Kind { Reset, Underrun };

    Kind kind = Kind::Underrun;
    AvSyncRecorder::Clock::time_point at;  // the step that emptied the buffer or found it dry
    double refillMs = 0;          // from then to the next step that handed media on
    double levelBeforeMs = 0;     // video pool after the last step that handed media on
    double pictureGapMs = 0;      // last picture before to first picture after
    int skippedPictures = 0;      // frame periods of media jumped over at that gap, less one
    double shortestAfterMs = 0;   // shortest picture interval in the second after
    double audioPauseMs = 0;      // last audio before to first audio after
    double diffBeforeMs = 0;      // last audio minus last picture handed on, either side
    double diffAfterMs = 0;

    // Events within [from, to], one for each reset or underrun the pacer counted.
    static std::vector<BufferEvent> find(const std::vector<AvSyncRecorder::Step>& steps,
                                         AvSyncRecorder::Clock::time_point from, AvSyncRecorder::Clock::time_point to,
                                         double framePeriodMs);
};
