#pragma once
// A publisher as the relayed tests send it: a minute of small 25 fps pictures to the relay's
// public port instead of to the server.

#include "ffmpegpublisher.h"
#include "relaysimulator.h"

inline PublishOptions relayedPublisher(const RelaySimulator& relay, const QString& key)
{
    PublishOptions options;
    options.streamName = key;
    options.frameRate = "25";
    options.size = QSize(320, 180);
    options.seconds = 60;
    options.host = relay.host();
    return options;
}
