#pragma once
// The listener side of admission: binds a publisher's stream key to a free line.

#include <QString>

class NdiOutput;
class StreamManager;

class StreamKeyBinder
{
public:
    virtual ~StreamKeyBinder() = default;
    // Called on the manager's thread. Returns the line's output, or null when no free line
    // has exactly this key; on success the binder has called manager->configure().
    virtual NdiOutput* bindStreamKey(StreamManager* manager, const QString& key) = 0;
};
