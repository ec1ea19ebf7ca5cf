#pragma once
// Where the pacing step hands the media that is due, each piece with the timecode (100 ns
// units) of the moment it is meant to be seen or heard.

#include <cstdint>

struct FrameEntry;

struct AudioBlock
{
    const float* planes = nullptr;  // channel c at planes + c * channelStride
    int channels = 0;
    int samples = 0;                // per channel
    int channelStride = 0;          // in samples
    int sampleRate = 0;
    int64_t timecode = 0;
};

class MediaSink
{
public:
    virtual ~MediaSink() = default;
    virtual void sendAudio(const AudioBlock& block) = 0;
    // May exchange the entry's block, with its capacity, for another instead of copying it.
    virtual void sendVideo(FrameEntry& entry, int64_t timecode) = 0;
    // Shows the last picture sent once more.
    virtual void repeatVideo(int64_t timecode) = 0;
};
