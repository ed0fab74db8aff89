#include "threadpriority.h"

#include <sys/resource.h>

#include <cerrno>

namespace ThreadPriority {

int currentNice()
{
    // On Linux the "process" of these calls is the calling thread.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}

bool raiseToEngineLevel()
{
    if (currentNice() <= kEngineNice)
        return true;
    // A negative nice value needs privileges or an allowance (RLIMIT_NICE); without them
    // the call fails and the thread keeps its priority.
    (void)::setpriority(PRIO_PROCESS, 0, kEngineNice);
    return currentNice() <= kEngineNice;
}

}  // namespace ThreadPriority
