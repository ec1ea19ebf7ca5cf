#pragma once
// Turns a line's options and the program-wide decoding choices into what a bound stream
// manager runs with.

#include "ingestline.h"
#include "streamsettings.h"

#include <QDateTime>

// Chosen in the main window, the same for every line.
struct GlobalProcessing
{
    bool forceUyvy = false;
    int hwDeviceType = 0;    // 0 = software
    int decoderThreads = 0;  // 0 = let the decoder choose
};

// "Line_<n>_yyyy_MM_dd_hh_mm_ss.flv"
QString recordFileName(int lineNumber, const QDateTime& localTime);

StreamSettings bindingSettings(int lineNumber, const LineOptions& options, const GlobalProcessing& global,
                               const QString& recordFolder, const QDateTime& localTime);
