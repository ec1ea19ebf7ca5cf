/*
 * Wraps a QSharedMemory that write attaches lazily. attach creates the segment at the configured
 * size, or joins one that already exists, and write then copies the bytes under the segment's
 * lock.
 */
#include "addonmailbox.h"

#include <QDebug>
#include <cstring>

AddonMailbox::AddonMailbox(const QString& key, int size, const LogWords& words)
    : m_shared(key), m_size(size), m_words(words)
{
}

bool AddonMailbox::write(const QByteArray& bytes)
{
    if (!attach())
        return false;
    // A segment joined from elsewhere may be smaller than ours.
    if (bytes.size() > m_shared.size()) {
        qDebug() << "shared: too small" << m_shared.key() << m_shared.size();
        return false;
    }
    if (!m_shared.lock()) {
        qDebug() << "shared: lock error" << m_shared.errorString();
        return false;
    }
    // Only bytes.size() bytes are copied; the rest of the segment keeps what it held.
    std::memcpy(m_shared.data(), bytes.constData(), size_t(bytes.size()));
    m_shared.unlock();
    return true;
}

bool AddonMailbox::attach()
{
    // Once attached, the segment stays attached, so later writes skip creation.
    if (m_shared.isAttached() || m_shared.create(m_size, QSharedMemory::ReadWrite))
        return true;
    if (m_shared.error() != QSharedMemory::AlreadyExists) {
        qDebug() << m_words.otherError << m_shared.errorString();
        return false;
    }
    qDebug() << m_words.exists;
    if (m_shared.attach(QSharedMemory::ReadWrite))
        return true;
    qDebug() << m_words.attachFailed << m_shared.errorString();
    return false;
}
