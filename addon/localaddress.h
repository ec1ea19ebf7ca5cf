#pragma once
// The local Vantorel address that the server leaves in the proxy segment,
// "rtmp://" + host + ":" + port + "/live", taken apart into the peers' target.

#include <QString>

struct LocalAddress
{
    QString host;
    int port = 0;

    // False when the text holds no usable port (for example "not detected").
    bool isValid() const { return !host.isEmpty() && port > 0 && port <= 65535; }

    static LocalAddress fromUrl(const QString& url);
};
