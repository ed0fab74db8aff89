/*
 * Measures this process and its children on each timer tick and derives totals and status texts
 * from the rows. CPU load is a difference between two readings, so each pass keeps its samples and
 * clock time for the next. Listeners are told last, when rows and history are already replaced.
 */
#include "processload.h"

#include <algorithm>
#include <cmath>

ProcessLoadMonitor::ProcessLoadMonitor(QObject *parent) : QObject(parent)
{
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, &ProcessLoadMonitor::sample);
}

void ProcessLoadMonitor::start(int intervalMs)
{
    m_timer.setInterval(std::clamp(intervalMs, 250, 10000));
    m_timer.start();
    sample();
}

void ProcessLoadMonitor::sample()
{
    const qint64 now = m_clock.elapsed();
    const qint64 own = ProcessStats::ownPid();
    QList<qint64> pids{own};
    pids += ProcessStats::childPids(own);
    QHash<qint64, ProcessSample> current;
    m_rows.clear();
    for (qint64 pid : pids) {
        const ProcessSample s = ProcessStats::sample(pid);
        if (!s.ok)
            continue;
        current.insert(pid, s);
        ProcessLoad row;
        row.pid = pid;
        row.name = s.name;
        row.own = pid == own;
        // A pid absent from the previous pass has no baseline and shows 0. With m_lastMs 1000 and
        // now 3000, the load is taken over 2000 ms.
        row.cpuPercent = m_last.contains(pid) ? ProcessStats::cpuPercent(m_last.value(pid), s, now - m_lastMs) : 0.0;
        row.rssMiB = s.rssMiB;
        m_rows.append(row);
    }
    m_last = current;
    m_lastMs = now;
    ++m_samples;
    emit sampled();
}

double ProcessLoadMonitor::totalCpuPercent() const
{
    double total = 0;
    for (const ProcessLoad &r : m_rows)
        total += r.cpuPercent;
    return total;
}

double ProcessLoadMonitor::totalRssMiB() const
{
    double total = 0;
    bool known = false;
    // Unknown rows hold -1 and must stay out of the sum: 100 and -1 give 100, not 99.
    for (const ProcessLoad &r : m_rows)
        if (r.rssMiB >= 0) {
            total += r.rssMiB;
            known = true;
        }
    return known ? total : -1;
}

QString ProcessLoadMonitor::cpuText() const
{
    if (!hasCpuFigures())
        return QStringLiteral("CPU: ---%");
    return QStringLiteral("CPU: %1%").arg(std::lround(totalCpuPercent()));
}

QString ProcessLoadMonitor::ramText() const
{
    const double mib = totalRssMiB();
    if (mib < 0)
        return QStringLiteral("RAM: --- MB");
    return QStringLiteral("RAM: %1 MB").arg(std::lround(mib));
}
