#pragma once
// What the listener needs of a line: its key and options, whether a publisher is on it, and
// the means to bind a stream manager to it. Implementations are safe to call from any thread:
// binding happens on the stream manager's own thread.

#include <QString>

class StreamManager;

// Where a line stands: off while the listener is, disabled without a key, waiting for a
// publisher, or with one on it.
enum class LineState { NotActive, Disable, Wait, Connected };

// The state as the status record and the icons name it.
inline QString lineStateName(LineState state)
{
    switch (state) {
    case LineState::Disable:
        return "DISABLE";
    case LineState::Wait:
        return "WAIT";
    case LineState::Connected:
        return "CONNECTED";
    case LineState::NotActive:
        break;
    }
    return "NOTACTIVE";
}

struct LineOptions
{
    QString key;           // as typed, not trimmed
    int inputFps = 0;      // 0 = detect
    bool ignoreAudio = false;
    int startDelay = 100;  // ms
    int maxDelay = 1000;   // ms; 0 = unlimited
    bool record = false;
};

class IngestLine
{
public:
    virtual ~IngestLine() = default;

    virtual int lineNumber() const = 0;  // 1-based
    virtual LineOptions options() const = 0;
    virtual bool hasStreamManager() const = 0;
    // None detaches the line; the previous manager's signals no longer reach it.
    virtual void setStreamManager(StreamManager* manager) = 0;
    virtual void setState(LineState state) = 0;
};
