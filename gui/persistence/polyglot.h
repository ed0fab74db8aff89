#pragma once
// Polyglot opening books (".bin"): 16-byte big-endian entries (key, move, weight, learn)
// sorted by the position's Polyglot key. The reader keeps the whole file in memory; a
// trailing partial entry is ignored with a warning, entries out of key order are sorted,
// and moves that are not legal in their position are left out. Any thread; const
// methods may be called concurrently.

#include "rules/chessboard.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct PolyglotEntry {
    quint64 key = 0;
    quint16 move = 0;
    quint16 weight = 0;
    quint32 learn = 0;
};

struct PolyglotMove {
    ChessMove move;
    QString uci;
    int weight = 0;
};

class PolyglotBook {
public:
    // Reads a book file; false with *error when it cannot be read or holds no entry.
    bool load(const QString &path, QString *error);
    // The same for bytes in memory.
    bool loadData(const QByteArray &data, QString *error);
    // Why part of the file was not used (trailing bytes, unsorted keys), or empty.
    QString warning() const { return m_warning; }
    std::size_t size() const { return m_entries.size(); }

    // All entries stored for the key, in file order.
    std::vector<PolyglotEntry> entries(quint64 key) const;
    // The legal moves the book gives for the position, heaviest first (file order among
    // equal weights); *rejected counts entries whose move is not legal there.
    std::vector<PolyglotMove> moves(const ChessBoard &board, int *rejected = nullptr) const;

    // The Polyglot key of a position (standard chess).
    static quint64 key(const ChessBoard &board);
    // The legal move a raw Polyglot move stands for, or nothing.
    static std::optional<ChessMove> decodeMove(const ChessBoard &board, quint16 raw);

private:
    std::vector<PolyglotEntry> m_entries;
    QString m_warning;
};
