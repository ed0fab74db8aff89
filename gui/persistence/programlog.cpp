/*
 * Drains queued protocol lines into the log file and on to listeners, and formats a line of
 * process counters. The timer drives the polling; drained lines and direct messages share one
 * write function, which opens the file on first use and leaves it open. The size limit has to be
 * set before the start-up rotation, which compares the file with it.
 */
#include "programlog.h"

#include "base/enginediagnosticlog.h"
#include "platform/memoryinfo.h"

#include <QFileInfo>

#include <algorithm>

ProgramLog::ProgramLog(const QString &path, BoundedLogQueue *queue, QObject *parent)
    : QObject(parent), m_path(path), m_queue(queue), m_file(path)
{
    connect(&m_timer, &QTimer::timeout, this, &ProgramLog::_poll_uci_log);
}

void ProgramLog::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // A later write after enabling again reopens the file and appends.
    if (!enabled && m_file.isOpen())
        m_file.close();
}

void ProgramLog::setMaxMb(int mb)
{
    m_maxMb = std::clamp(mb, 1, 500);
}

void ProgramLog::_rotate_program_log_at_startup()
{
    const QFileInfo info(m_path);
    // With the limit at 10, a file of exactly 10485760 bytes is kept.
    if (info.exists() && info.size() > qint64(m_maxMb) * 1024 * 1024) {
        // Some platforms refuse to remove an open file.
        if (m_file.isOpen())
            m_file.close();
        QFile::remove(m_path);
    }
}

void ProgramLog::_write_program_log(const QString &message)
{
    if (!m_enabled)
        return;
    // If opening fails this line is dropped, and the next one tries again.
    if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    m_file.write((EngineDiagnosticLog::timestamp() + QLatin1Char(' ') + message + QLatin1Char('\n')).toUtf8());
}

void ProgramLog::_poll_uci_log()
{
    if (!m_queue)
        return;
    const auto items = m_queue->takeAll();
    if (items.empty())
        return;
    QStringList lines;
    lines.reserve(qsizetype(items.size()));
    for (const QString &l : items) {
        // Does nothing while logging is off, yet the line still reaches the listeners.
        _write_program_log(l);
        lines << l;
    }
    // One flush per batch rather than per line.
    if (m_file.isOpen())
        m_file.flush();
    emit linesDrained(lines);
}

void ProgramLog::startTimer(int intervalMs)
{
    m_timer.start(intervalMs);
}

namespace MemoryDiagnostic {

bool enabledByEnvironment()
{
    const QString v = qEnvironmentVariable("ZEL_MEMORY_DIAGNOSTICS").trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("on") || v == QLatin1String("yes") || v == QLatin1String("true");
}

QString line(const Counters &c)
{
    const double ram = MemoryInfo::residentMiB();
    const int threads = MemoryInfo::threadCount();
    // A negative value marks a counter as unavailable; one is enough to replace the whole line.
    if (ram < 0 || threads < 0)
        return QStringLiteral(" [MemoryDiagnostic] error=process counters unavailable");
    return QStringLiteral(" [MemoryDiagnostic] RAM=%1MB threads=%2 queue=%3 callbacks=coalesced engines=%4 "
                          "snapshots=%5/%6 log_lines=%7 pgn_moves=%8 review_positions=%9")
        .arg(QString::number(ram, 'f', 1))
        .arg(threads)
        .arg(c.queue)
        .arg(c.engines)
        .arg(c.snapshotKeys)
        .arg(c.completedKeys)
        .arg(c.logLines)
        .arg(c.pgnMoves)
        .arg(c.reviewPositions);
}

}  // namespace MemoryDiagnostic
