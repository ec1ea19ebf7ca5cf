#pragma once
// Requests to the remote-control server as the dashboard makes them, through a real HTTP
// client on the loopback: signed with a tick and the secret key where the API asks for it.

#include <QCryptographicHash>
#include <QString>
#include <httplib.h>
#include <string>

namespace RemoteApi {

inline std::string signature(const QString& tick, const QString& secret)
{
    return QCryptographicHash::hash((tick + ":" + secret).toLocal8Bit(), QCryptographicHash::Md5).toHex().toStdString();
}

// "tick=<tick>&sign=<its signature>", for a query string or a form body.
inline std::string signedParams(quint64 tick, const QString& secret)
{
    const QString text = QString::number(tick);
    return "tick=" + text.toStdString() + "&sign=" + signature(text, secret);
}

inline httplib::Result get(quint16 port, const std::string& target)
{
    httplib::Client client("127.0.0.1", port);
    return client.Get(target.c_str());
}

inline httplib::Result post(quint16 port, const std::string& target, const std::string& form = std::string())
{
    httplib::Client client("127.0.0.1", port);
    return client.Post(target.c_str(), form, "application/x-www-form-urlencoded");
}

inline int status(const httplib::Result& result)
{
    return result ? result->status : -1;
}

inline QString body(const httplib::Result& result)
{
    return result ? QString::fromStdString(result->body) : QString();
}

} // namespace RemoteApi
