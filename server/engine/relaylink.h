#pragma once
// What a stream manager needs to know about the connection that feeds it.

#include <QByteArray>
#include <cstdint>

class RelayLink
{
public:
    virtual ~RelayLink() = default;
    // Bytes received from the publisher so far, handshake included.
    virtual uint64_t bytesFromClient() const = 0;
    // The stream name of the publisher's "publish" command, unaltered ("?query" included);
    // empty while unknown or when the name was refused as too long.
    virtual QByteArray publishName() const = 0;
};
