#pragma once
// CPU time and memory of processes, for the system monitor: this program and the child
// processes it started (engines, speech). Read from /proc on this system.

#include <QList>
#include <QString>

struct ProcessSample {
    qint64 pid = -1;
    QString name;          // the process's command name
    qint64 cpuTicks = 0;   // user + system time in clock ticks
    double rssMiB = -1;    // resident memory, -1 when unknown
    bool ok = false;
};

namespace ProcessStats {
qint64 ownPid();
ProcessSample sample(qint64 pid);
// The live children of parent (their own children are not listed).
QList<qint64> childPids(qint64 parent);
// Percent of one core used between two samples of the same process taken elapsedMs apart.
double cpuPercent(const ProcessSample &before, const ProcessSample &after, qint64 elapsedMs);
// Parses a /proc/<pid>/stat line (the name may hold blanks and parentheses).
bool parseStatLine(const QByteArray &line, QString *name, qint64 *ppid, qint64 *ticks);
}  // namespace ProcessStats
