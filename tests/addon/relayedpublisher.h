#pragma once
// A publisher as the relayed tests send it: a minute of the small stream to the relay's public
// port instead of to the server.

#include "ffmpegpublisher.h"
#include "relaysimulator.h"

inline PublishOptions relayedPublisher(const RelaySimulator& relay, const QString& key)
{
    PublishOptions options = smallStream(key);
    options.host = relay.host();
    return options;
}
