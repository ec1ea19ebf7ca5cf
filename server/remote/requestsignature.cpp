/*
 * Checks request signatures under one mutex, so reading the last tick, comparing the hash and
 * storing the new tick act as one step for concurrent request threads.
 */
#include "requestsignature.h"

#include "decimaltext.h"
#include "unsharedtext.h"

#include <QCryptographicHash>

void RequestSignature::setSecret(const QString& secret)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_secret = unshared(secret);
}

bool RequestSignature::accepts(const std::string& tick, const std::string& sign)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_secret.isEmpty())
        return true;
    quint64 number = 0;
    // A tick that is not plain decimal counts as 0, which is below the starting 1 and every later
    // last tick, so it is refused.
    if (!parseDecimal(tick, number))
        number = 0;
    if (number < m_lastTick)
        return false;
    const QByteArray text = (QString::fromStdString(tick) + ":" + m_secret).toLocal8Bit();
    if (QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toStdString() != sign)
        return false;
    m_lastTick = number;
    return true;
}

quint64 RequestSignature::lastAcceptedTick() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastTick;
}
