#pragma once
// A line's condition at one moment, and the three ways it is shown: the JSON status record,
// the statistics block of the tile, and the processing parameters above it.

#include "soundproblem.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <cstdint>

struct LineStatus
{
    Q_DECLARE_TR_FUNCTIONS(LineStatus)

public:
    int line = 0;
    QString lineTitle;
    QString streamKey;
    QString state;
    int decodeFps = 0;
    int bitrate = 0;  // kbit/s, 1 kbit = 1024 bits
    int audioBufferMs = 0;
    int videoBufferMs = 0;
    int64_t drops = 0;
    QString decoderType;  // "HW", "SW", or empty without a stream
    int sourceFps = 0;    // whole frames a second, as the record has always carried it
    QString sourceRate;   // exact, for people: "29.97"; "0" before a stream is known
    int startDelay = 0;
    int maxDelay = 0;  // as set: 0 stays 0
    bool ignoreAudio = false;
    bool record = false;
    int frameWidth = 0;
    int frameHeight = 0;
    // Shown on the tile only: the status record keeps its members.
    SoundProblem soundProblem = SoundProblem::None;

    QJsonObject toJson() const;
    QString statisticsText() const;
    QString processingParameters() const;
    // Why the line plays pictures without its sound, in words; empty when it does not.
    QString soundProblemText() const;
};
