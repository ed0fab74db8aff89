/*
 * Decides line by line what reaches the transcript: admit counts lines per engine and move, and
 * _fit then holds the total size. Once _fit has handed out its closing note, m_full makes both
 * return nothing.
 */
#include "transcriptlimit.h"

QByteArray TranscriptLimit::_fit(const QByteArray &bytes)
{
    if (m_full)
        return {};
    const QByteArray note = QByteArrayLiteral("[log cut here: it reached its size limit of ")
                            + QByteArray::number(m_maxBytes >> 20) + QByteArrayLiteral(" MB; nothing further is written]\n");
    // The note's own size is reserved on each call, so there is still room for it when a later
    // line no longer fits.
    if (m_written + bytes.size() + note.size() > m_maxBytes) {
        m_full = true;
        m_written += note.size();
        return note;
    }
    m_written += bytes.size();
    return bytes;
}

QByteArray TranscriptLimit::admit(const QString &engine, bool sent, const QString &line, const QByteArray &formatted)
{
    if (m_full)
        return {};
    Move &move = m_moves[engine];
    if (sent) {
        QByteArray out;
        if (line.startsWith(QLatin1String("go"))) {
            // Reports the cuts of a move that no bestmove closed.
            if (move.cut > 0)
                out = QStringLiteral("[%1: %2 more lines of the last move were cut]\n").arg(engine).arg(move.cut).toUtf8();
            move = Move();
        }
        return _fit(out + formatted);
    }
    const bool ends = line.startsWith(QLatin1String("bestmove"));
    if (ends) {
        QByteArray out;
        if (move.cut > 0)
            out = QStringLiteral("[%1: %2 more lines of this move were cut]\n").arg(engine).arg(move.cut).toUtf8();
        move = Move();
        return _fit(out + formatted);
    }
    if (++move.lines <= m_linesPerMove)
        return _fit(formatted);
    if (move.cut++ == 0)
        return _fit(QStringLiteral("[%1: more than %2 lines in one move; the rest of this move is cut]\n")
                        .arg(engine)
                        .arg(m_linesPerMove)
                        .toUtf8());
    return {};
}
