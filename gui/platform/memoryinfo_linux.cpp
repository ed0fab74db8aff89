/*
 * Reads the process's counters from the kernel's status text and passes two tuning requests to the
 * glibc allocator. Both counters share one field reader, whose -1 for a missing file, field or
 * number becomes their "unknown".
 */
#include "memoryinfo.h"

#include <QFile>

#include <malloc.h>

namespace {

// Reads one "Name:  value ..." field of /proc/self/status.
qint64 statusField(const char *name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            // "VmRSS:    2048 kB" becomes the parts "2048" and "kB"; only the number is used.
            const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
            bool ok = false;
            const qint64 v = parts.value(0).toLongLong(&ok);
            return ok ? v : -1;
        }
    }
    return -1;
}

}  // namespace

namespace MemoryInfo {

double residentMiB()
{
    const qint64 kb = statusField("VmRSS");
    // The field is in kB, so 2048 gives 2.0.
    return kb < 0 ? -1.0 : double(kb) / 1024.0;
}

int threadCount()
{
    return int(statusField("Threads"));
}

void releaseFreeMemory()
{
    malloc_trim(0);  // glibc keeps freed blocks of every thread's arena otherwise
}

void limitAllocatorArenas()
{
    mallopt(M_ARENA_MAX, 2);
}

}  // namespace MemoryInfo
