#pragma once
// The index of a PGN collection: one SQLite file beside the user's data with a row per
// game (where its text lies in the collection, the seven-tag roster, ratings, ECO, ply
// count, termination, time control and a hash of its text) and the damaged games. The
// collection stays as it is; games are read from it again when they are opened. An
// index names the size and modification time of the file it was built from, and is
// built again when they change. A collection saved as UTF-16 (with its byte order mark)
// is indexed and read from a UTF-8 copy kept beside its index, made again with it.
//
// Building streams the file in blocks on the caller's thread (a worker), with a few
// threads reading each block; every connection belongs to the thread that opened it.

#include "persistence/pgnreader.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace gamedb {

struct IndexProgress {
    qint64 games = 0;          // games indexed so far
    qint64 bytesRead = 0;
    qint64 totalBytes = 0;
    double gamesPerSecond = 0;
    double secondsLeft = -1;   // unknown before the first block
};

struct DamagedGame {
    int game = 0;         // number of the game in the collection (its row when kept)
    QString white, black;
    QString moveNumber;   // "12." / "12...", empty for a damaged start
    QString moveText;
    QString reason;
    bool kept = false;    // offered as a game (cut at its last legal move)
    int keptPlies = 0;    // moves kept on its main line
    QString message;      // the reader's English text naming the game and the move
};

// Where the index of a collection lives in folder: a name from the collection's path.
QString indexPathFor(const QString &collectionPath, const QString &folder);

// True when the index at indexPath is complete and was built from the collection as it
// is now (same size and modification time).
bool isIndexCurrent(const QString &collectionPath, const QString &indexPath);

struct BuildOptions {
    // Called on the building thread at most every interval (and once at the end).
    std::function<void(const IndexProgress &)> progress;
    // Called once the empty tables exist (readers may open the index from then on) and
    // after every committed block of games.
    std::function<void(qint64 gamesCommitted)> committed;
    const std::atomic_bool *cancel = nullptr;
    int progressIntervalMs = 100;
    qsizetype blockBytes = 8 << 20;
    // Threads reading a block (0: half the cores, at most four) and the least bytes
    // each reads.
    int threads = 0;
    // The file is the game archive (JSON Lines with a PGN per record), not a PGN file.
    bool archive = false;
    qsizetype segmentBytes = 512 << 10;
};

enum class BuildStatus { Done, Cancelled, Failed };

// Builds the index of the collection anew (on the calling thread).
BuildStatus buildIndex(const QString &collectionPath, const QString &indexPath, const BuildOptions &options,
                       QString *error);

// A reading connection to an index, for the thread that made it.
class GameIndex {
public:
    GameIndex(QString collectionPath, QString indexPath);
    ~GameIndex();
    GameIndex(const GameIndex &) = delete;
    GameIndex &operator=(const GameIndex &) = delete;

    bool open(QString *error);
    bool isOpen() const { return !m_connection.isEmpty(); }
    QString connectionName() const { return m_connection; }
    QString collectionPath() const { return m_collection; }
    QString indexPath() const { return m_index; }

    qint64 gameCount() const;
    // Game id (1-based, the game's number in the collection) read from the collection.
    std::optional<PgnGame> readGame(qint64 id, QString *error) const;
    // The bytes of a game as the collection holds them.
    std::optional<QByteArray> gameText(qint64 id, QString *error) const;
    std::vector<DamagedGame> damagedGames() const;
    // Writes the games' PGN, in the order given, to path: replacing the file, or appended
    // after what it holds. A collection's games are copied as the file holds them.
    bool exportGames(const std::vector<qint64> &ids, const QString &path, bool append, QString *error) const;

private:
    // The game's bytes with up to before bytes in front of them (*taken of them).
    std::optional<QByteArray> _read(qint64 id, int before, int *taken, QString *error) const;
    QString m_collection, m_index, m_connection;
    QString m_text;  // the file the games are read from: the collection, or its UTF-8 copy
    bool m_archive = false;
};

}  // namespace gamedb
