/*
 * Samples processes by reading their stat and status files in /proc afresh on each call, with
 * parseStatLine() as the shared reader of the stat line. A caller finds pids with childPids(),
 * takes a sample() of one twice and hands both to cpuPercent(), which turns the tick difference
 * into a load. A process that has vanished by then yields a sample with ok false.
 */
#include "processstats.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace ProcessStats {

qint64 ownPid()
{
    return qint64(::getpid());
}

bool parseStatLine(const QByteArray &line, QString *name, qint64 *ppid, qint64 *ticks)
{
    // "pid (comm) state ppid ... utime(14) stime(15) ...": the name ends at the last ')'.
    const int open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    // The list starts at the third stat field, so field n sits at index n - 3: parent at 1, utime
    // at 11, stime at 12.
    const QList<QByteArray> f = line.mid(close + 2).simplified().split(' ');
    if (f.size() < 13)
        return false;
    bool a = false, b = false, c = false;
    const qint64 parent = f.at(1).toLongLong(&a);
    const qint64 utime = f.at(11).toLongLong(&b), stime = f.at(12).toLongLong(&c);
    if (!a || !b || !c)
        return false;
    // Outputs are written only after all three numbers have parsed, so a false result leaves them
    // untouched.
    if (name)
        *name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    if (ppid)
        *ppid = parent;
    if (ticks)
        *ticks = utime + stime;
    return true;
}

ProcessSample sample(qint64 pid)
{
    ProcessSample s;
    s.pid = pid;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !parseStatLine(stat.readAll(), &s.name, nullptr, &s.cpuTicks))
        return s;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &l : status.readAll().split('\n')) {
            if (l.startsWith("VmRSS:")) {
                s.rssMiB = l.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
                break;
            }
        }
    }
    // Set even when VmRSS was not found; rssMiB then stays at -1.
    s.ok = true;
    return s;
}

QList<qint64> childPids(qint64 parent)
{
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        qint64 ppid = -1;
        if (stat.open(QIODevice::ReadOnly) && parseStatLine(stat.readAll(), nullptr, &ppid, nullptr) && ppid == parent)
            out << pid;
    }
    return out;
}

double cpuPercent(const ProcessSample &before, const ProcessSample &after, qint64 elapsedMs)
{
    static const long hz = ::sysconf(_SC_CLK_TCK);
    if (!before.ok || !after.ok || elapsedMs <= 0 || hz <= 0)
        return 0.0;
    // At 100 ticks per second, 50 ticks are 500 ms, which over 1000 ms makes 50 percent; several
    // busy threads can exceed 100.
    const double cpuMs = double(after.cpuTicks - before.cpuTicks) * 1000.0 / double(hz);
    return std::max(0.0, 100.0 * cpuMs / double(elapsedMs));
}

}  // namespace ProcessStats
