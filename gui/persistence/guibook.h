#pragma once
// The GUI's own opening book: a text file (".zbk", also ".txt") of opening lines, one line
// of blank-separated UCI moves from the standard start position per text line; "#" and
// ";" start comment lines. A line with any word that is not UCI move syntax is skipped
// whole. Also the converter from Polyglot books to this format. Not thread-safe, except
// convertPolyglotBook, which touches no shared state (the converter's worker runs it).

#include "rules/chessboard.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class GuiBook {
public:
    struct LoadResult {
        bool ok = false;        // lines were loaded
        QString errorKey;       // "book_loading_error" or "book_loading_empty" when !ok
        QString error;          // the reason ("Opening book read error: ...") for the log
        int skippedLines = 0;   // lines refused for a word that is not a move
    };
    using Candidate = QPair<QString, int>;  // (UCI move, lines that continue with it)

    // The largest book file read (a bigger one, or anything but a regular file, such as a
    // device that never ends, is refused before it is read).
    static constexpr qint64 kMaxBookBytes = qint64(128) << 20;
    // Reads the book; progress gets percentages (at most 98) after every 131072 bytes.
    // The lines in memory are replaced only by a successful load.
    LoadResult load(const QString &path, const std::function<void(int)> &progress = {});
    // Lines from text (the file's content), for tests and the loader.
    LoadResult loadText(const QByteArray &data, const std::function<void(int)> &progress = {});
    void clear();
    // load_gui_book: unless forced, the book last loaded from this path is not read again
    // (ok then tells whether it has lines).
    LoadResult ensureLoaded(const QString &path, bool force, const std::function<void(int)> &progress = {});

    bool isLoaded() const { return !m_lines.empty(); }
    QString loadedPath() const { return m_path; }
    const std::vector<QStringList> &lines() const { return m_lines; }

    // Next moves of every line that extends history exactly, counted, legal on board;
    // higher counts first, then by UCI text.
    QList<Candidate> candidates(const QStringList &history, const ChessBoard &board) const;

    // The main move (first candidate), or with variety (0 ... 100) percent chance an
    // alternative drawn from the others in proportion to their counts. randomBelow(n)
    // returns an integer in [0, n).
    static std::optional<QString> choose(const QList<Candidate> &candidates, int variety,
                                         const std::function<int(int)> &randomBelow);

    // The book's move for the game so far, where the book plays in a game: never in
    // Chess960, only within its depth (half-moves from the start, 1 ... 80), the choice
    // made with the variety (0 ... 100). Nothing without a loaded book or a candidate.
    struct PlayRules {
        int depth = 16;
        int variety = 0;
        bool chess960 = false;
    };
    std::optional<QString> moveFor(const QStringList &history, const ChessBoard &board, const PlayRules &rules,
                                   const std::function<int(int)> &randomBelow) const;

    static bool isUciMoveText(const QString &word);

private:
    std::vector<QStringList> m_lines;
    QString m_path;
};

struct BookConversion {
    int lines = 0;
    int movesFollowed = 0;  // book moves played during the walk
    QString error;     // empty on success
    QString warning;   // trailing bytes, unsorted keys, moves that were not legal
};

namespace guibook {
constexpr int kMaxConvertedLines = 2'000'000;
// The gui_book_file setting for a chosen path: relative to the program folder when the
// file lies inside it, absolute otherwise.
QString settingForPath(const QString &path, const QString &programDir);
// The book file to load: the setting (relative ones from the program folder), or when it
// is empty "ZEL.zbk" in the personality folder's books subfolder if that exists; empty
// when there is none.
QString resolveBookPath(const QString &setting, const QString &programDir, const QString &personalityDir);
// Walks a Polyglot book from the standard start position to maxDepth half-moves (clamped
// to 1 ... 80) and writes every line found to outputPath (folders created, written to a
// ".tmp" file and moved over the target). cancel, when given, stops the walk early.
BookConversion convertPolyglotBook(const QString &inputPath, const QString &outputPath, int maxDepth,
                                   const std::atomic_bool *cancel = nullptr);
// The text of a converted book: the four comment lines, a blank line, then the lines
// longest first and, among equal lengths, in lexicographic order of their moves.
QByteArray formatBook(std::vector<QStringList> lines, const QString &sourceName, int maxDepth);
}  // namespace guibook
