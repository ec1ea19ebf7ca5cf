/*
 * Wraps getrlimit and setrlimit on RLIMIT_NOFILE. A failed query leaves the limit alone and lets
 * connections in.
 */
#include "descriptorlimit.h"

#include <QDebug>
#include <sys/resource.h>

namespace descriptorlimit {

void raise()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        qDebug() << "file descriptor limit stays as it was";
}

bool leavesReserve(qintptr newest)
{
    rlimit limit{};
    // Example: with a soft limit of 1024, descriptor 767 passes, since 767 plus 256 is 1023, but
    // 768 is refused.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return rlim_t(newest) + kReserve < limit.rlim_cur;
}

} // namespace descriptorlimit
