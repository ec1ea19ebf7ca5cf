#pragma once
// The signature of a remote-control request: its tick and sign parameters against the secret key
// and the last accepted tick. Request threads check at the same time, so it guards itself.

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>

class RequestSignature
{
public:
    // An empty secret lets every request pass.
    void setSecret(const QString& secret);
    // The tick must not fall below the last accepted one, and sign must be the lowercase MD5 hex
    // of the tick as written, a colon and the secret; an accepted tick becomes the last one.
    bool accepts(const std::string& tick, const std::string& sign);
    quint64 lastAcceptedTick() const;

private:
    mutable std::mutex m_lock;
    QString m_secret;
    quint64 m_lastTick = 1;
};
