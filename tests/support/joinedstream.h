#pragma once
// A stream whose pictures change mid-way, as an encoder that reconfigures sends it: parts
// encoded one after the other (each with its own size, layout and parameter sets) and joined
// end to end, their times going on across each join. Published with PublishOptions::file.

#include "ffmpegpublisher.h"

#include <QList>
#include <QString>

// The joined file in `folder`, or an empty name when a part could not be made.
QString joinedStream(const QList<PublishOptions>& parts, const QString& folder);
