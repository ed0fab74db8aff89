/*
 * Appends protocol lines to one transcript file under a single mutex, so several engine threads
 * can share it. _begin_tournament_debug() has to open the file first; until that succeeds, writes
 * are dropped. The logger is called while the mutex is held, so it must not call back into this
 * object.
 */
#include "tournamentdebug.h"

void TournamentDebugLog::_begin_tournament_debug(bool reset)
{
    std::lock_guard lock(m_mutex);
    // A second event may find the file still open, and QFile must be closed before it is given a
    // file name.
    m_file.close();
    m_file.setFileName(m_path);
    const QIODevice::OpenMode mode = reset ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append);
    if (!m_file.open(mode)) {
        if (m_log)
            m_log(QStringLiteral(" Tournament debug error: ") + m_file.errorString());
        m_enabled = false;
        return;
    }
    if (reset) {
        const QByteArray header = "# ZEL Tavrel Chess tournament UCI debug\n# Started: "
                                  + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n\n";
        m_file.write(header);
        m_file.flush();
    }
    m_enabled = true;
}

void TournamentDebugLog::setEnabled(bool on)
{
    std::lock_guard lock(m_mutex);
    // Without an open file a request to switch on has no effect.
    m_enabled = on && m_file.isOpen();
}

bool TournamentDebugLog::enabled() const
{
    std::lock_guard lock(m_mutex);
    return m_enabled;
}

QString TournamentDebugLog::formatLine(const QTime &time, const QString &label, const QString &direction,
                                       const QString &message)
{
    const QString arrow = direction == QLatin1String(">") ? QStringLiteral("-->") : QStringLiteral("<--");
    // One transcript line per protocol line: an embedded line break could forge entries.
    QString text = message;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return time.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + arrow + QLatin1Char(' ') + label
           + QStringLiteral(": ") + text;
}

void TournamentDebugLog::_write_tournament_debug(const QString &label, const QString &direction, const QString &message)
{
    std::lock_guard lock(m_mutex);
    if (!m_enabled)
        return;
    const QByteArray line = (formatLine(QTime::currentTime(), label, direction, message) + QLatin1Char('\n')).toUtf8();
    // Flushing each line keeps the transcript complete up to the last line if the program crashes.
    // A short write switches the transcript off, so the error is logged once, not for each further
    // line.
    if (m_file.write(line) != line.size() || !m_file.flush()) {
        m_enabled = false;
        if (m_log)
            m_log(QStringLiteral(" Tournament debug write error: ") + m_file.errorString());
    }
}
