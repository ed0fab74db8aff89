#pragma once
// Keeps an engine transcript (zel-tournament's -log file) bounded: each engine's lines
// between one "go" and its "bestmove" are kept up to a count (a flooding engine cannot
// fill the disk), and the whole file up to a size. Every cut is said in the file itself.
// Not thread-safe: the writer holds its own lock around it.

#include <QByteArray>
#include <QHash>
#include <QString>

class TranscriptLimit {
public:
    static constexpr int kDefaultLinesPerMove = 500;
    static constexpr qint64 kDefaultMaxBytes = qint64(64) << 20;

    explicit TranscriptLimit(int linesPerMove = kDefaultLinesPerMove, qint64 maxBytes = kDefaultMaxBytes)
        : m_linesPerMove(linesPerMove), m_maxBytes(maxBytes) {}

    // The bytes to write for one line (already formatted, with its end of line) of the
    // engine `engine` ("game white", say); sent is true for a line to the engine. Empty
    // when the line is cut; a note of the cut comes with the first line left out and
    // with the line that ends the move.
    QByteArray admit(const QString &engine, bool sent, const QString &line, const QByteArray &formatted);
    qint64 written() const { return m_written; }
    bool full() const { return m_full; }

private:
    struct Move {
        int lines = 0;
        int cut = 0;
    };
    QByteArray _fit(const QByteArray &bytes);

    int m_linesPerMove;
    qint64 m_maxBytes;
    qint64 m_written = 0;
    bool m_full = false;
    QHash<QString, Move> m_moves;
};
