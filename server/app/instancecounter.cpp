#include "instancecounter.h"

#include <QDebug>
#include <cstring>

namespace {
// Fixed machine-wide: every copy of the program has to find the same segment.
const char kSharedKey[] = "d2f63df114b378a7cc2a5ad98aadec2b";
using Counter = qint32;
}

InstanceCounter::InstanceCounter(QObject* parent)
    : QObject(parent), m_shared(QString::fromLatin1(kSharedKey))
{
}

int InstanceCounter::acquireInstanceNumber()
{
    if (m_shared.create(sizeof(Counter), QSharedMemory::ReadWrite)) {
        const Counter first = 0;
        // A new segment already reads 0; the store only makes that explicit.
        if (m_shared.lock()) {
            std::memcpy(m_shared.data(), &first, sizeof first);
            m_shared.unlock();
        }
        return first;
    }

    qDebug() << "shared:  create failed:" << m_shared.errorString();
    if (m_shared.error() != QSharedMemory::AlreadyExists) {
        qDebug() << "shared: wrong ";
        return 0;
    }
    qDebug() << "shared: all normal";
    if (!m_shared.attach(QSharedMemory::ReadWrite)) {
        qDebug() << "shared: attach error";
        return 0;
    }
    if (!m_shared.lock())
        return 0;
    Counter highest = 0;
    std::memcpy(&highest, m_shared.constData(), sizeof highest);
    ++highest;
    std::memcpy(m_shared.data(), &highest, sizeof highest);
    m_shared.unlock();
    return highest;
}

QChar InstanceCounter::instanceLetter(int number)
{
    return QChar(65 + number);
}

QString InstanceCounter::instanceName(int number)
{
    return tr("Instance %1").arg(instanceLetter(number));
}
