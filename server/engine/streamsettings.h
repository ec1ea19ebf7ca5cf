#pragma once
// What a line hands the stream manager that it binds.

#include "packetrecorder.h"

#include <QString>
#include <climits>

struct StreamSettings
{
    int lineIndex = -1;       // zero-based
    bool forceUyvy = false;
    bool ignoreAudio = false;
    int inputFps = 0;         // 0 = detect
    int startDelay = 0;       // ms
    int maxDelay = INT_MAX;   // ms; INT_MAX = unlimited
    int hwDeviceType = 0;     // AVHWDeviceType; 0 = software
    int decoderThreads = 0;   // 0 = let FFmpeg choose
    QString recordPath;       // empty = no recording
    PacketRecorderMaker makeRecorder;  // what records to recordPath
};
