#pragma once
// The position index of a collection (the opening explorer): for the first plies of every
// game, the Zobrist key of the engine's board core before the move, the move, the game,
// its outcome and its players' mean rating, as fixed records in one file beside the
// collection's index. The file is a few runs, each sorted by key, move and game, written
// while the import goes on (no merge at its end), and a footer with the runs' lengths.
// Read through a memory map: a position's moves are one binary search and one pass per
// run.

#include "rules/chessboard.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace gamedb {

// Positions indexed per game: those before each of the first fifteen moves of both sides.
constexpr int kExplorerPlies = 30;

struct PositionRecord {
    std::uint64_t key;
    std::uint32_t game;
    std::uint16_t move;
    std::uint16_t info;  // outcome (0 White wins, 1 draw, 2 Black wins, 3 none) | mean rating << 2
};
static_assert(sizeof(PositionRecord) == 16);

std::uint16_t positionInfo(const QString &result, int whiteElo, int blackElo);

// The records of one game's main line (its first kExplorerPlies plies).
void addGamePositions(const ChessBoard &start, const std::vector<ChessMove> &moves, std::uint32_t game,
                      std::uint16_t info, std::vector<PositionRecord> &out);

// Collects records in runs of a bounded size, each sorted and written on a helper
// thread while the next one fills.
class PositionIndexWriter {
public:
    explicit PositionIndexWriter(QString path, size_t runRecords = size_t(4) << 20);
    ~PositionIndexWriter();
    void add(const std::vector<PositionRecord> &records);
    // Writes the last run and the footer; false with *error.
    bool finish(QString *error);

private:
    void _startRun();
    bool _waitRun();
    QString m_path;
    size_t m_runRecords;
    std::vector<PositionRecord> m_buffer;
    std::unique_ptr<QFile> m_file;           // the ".part" file until finished
    std::vector<std::uint64_t> m_runLengths;
    std::unique_ptr<class PositionRunTask> m_task;
    QString m_error;
};

struct ExplorerMove {
    ChessMove move = ChessMove(0);
    qint64 games = 0, whiteWins = 0, draws = 0, blackWins = 0;
    qint64 ratedGames = 0;
    double averageRating = 0;  // over the rated games
};

class PositionIndex {
public:
    explicit PositionIndex(const QString &path);
    ~PositionIndex();
    bool open(QString *error);
    qint64 recordCount() const { return m_count; }
    // Every move played from the position with key, most games first.
    std::vector<ExplorerMove> moves(std::uint64_t key) const;
    // The games that played move from that position, in the collection's order.
    std::vector<qint64> games(std::uint64_t key, ChessMove move, size_t limit = 100000) const;

private:
    struct Run {
        const PositionRecord *begin, *end;
    };
    QFile m_file;
    std::vector<Run> m_runs;
    qint64 m_count = 0;
};

QString positionIndexPath(const QString &indexPath);

}  // namespace gamedb
