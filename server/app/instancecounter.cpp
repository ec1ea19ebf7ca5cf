#include "instancecounter.h"

#include <QDebug>
#include <QFile>
#include <cstring>

#if defined(Q_OS_LINUX)
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace {
// Fixed machine-wide: every copy of the program has to find the same segment.
const char kSharedKey[] = "d2f63df114b378a7cc2a5ad98aadec2b";
using Counter = qint32;

// How many processes have the segment attached, or -1 where that cannot be told. Qt keeps a
// System V segment here, keyed by ftok() on its native key file with the id 'Q'.
int attachedProcesses(const QSharedMemory& shared)
{
#if defined(Q_OS_LINUX)
    const key_t key = ::ftok(QFile::encodeName(shared.nativeKey()).constData(), 'Q');
    const int id = key == -1 ? -1 : ::shmget(key, 0, 0);
    shmid_ds info{};
    if (id == -1 || ::shmctl(id, IPC_STAT, &info) == -1)
        return -1;
    return int(info.shm_nattch);
#else
    Q_UNUSED(shared);
    return -1;
#endif
}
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
    // A copy that was killed leaves its segment behind with nobody attached. Counting on
    // from it would rename every NDI source of the next start; it starts over instead.
    if (attachedProcesses(m_shared) == 1) {
        qDebug() << "shared: left behind, counting anew";
        highest = 0;
    }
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
