#pragma once
// Where the pacing step hands the media that is due.

struct FrameEntry;

class MediaSink
{
public:
    virtual ~MediaSink() = default;
    virtual void sendAudio(const FrameEntry& entry) = 0;
    virtual void sendVideo(const FrameEntry& entry) = 0;
};
