#pragma once
// Where the pacing step hands the media that is due.

struct FrameEntry;

class MediaSink
{
public:
    virtual ~MediaSink() = default;
    virtual void sendAudio(const FrameEntry& entry) = 0;
    // May exchange the entry's block for another of the same size instead of copying it.
    virtual void sendVideo(FrameEntry& entry) = 0;
};
