#pragma once
// The game archive "zeldb/dbgames.zdb": one JSON object per line (JSON Lines, UTF-8).
// Appending writes one whole line with a single write on a file opened for appending and
// forces it to disk, so a crash can at worst leave a torn last line; the reader skips
// such a line, and the next append starts on a fresh line. Earlier records are never
// rewritten. GUI thread (one writer per profile).

#include "base/finishedgame.h"
#include "pgngame.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <vector>

struct ArchiveTournament {
    QString name, format;
    int round = 0;  // current round + 1
    bool career = false;
    QString careerEventId, careerDivision, careerEventType;
    int careerSeason = 0;
};

class GameArchive {
public:
    explicit GameArchive(QString path) : m_path(std::move(path)) {}
    QString path() const { return m_path; }

    // Appends one record; false with *error when it could not be written.
    bool append(const QJsonObject &record, QString *error) const;

    struct ReadResult {
        std::vector<QJsonObject> records;  // file order (oldest first)
        int skippedLines = 0;              // torn or damaged lines
        bool missing = false;              // no archive yet
        QString error;                     // the file exists but cannot be read
    };
    ReadResult readAll() const;

    // An archive record: id (local "YYYYMMDD_HHMMSS_micro"), date (ISO to the second),
    // white, black, result, termination, time_control, pgn, and tournament when given.
    static QJsonObject makeRecord(const FinishedGame &game, const QString &pgnText, const QString &termination,
                                  const QDateTime &when, qint64 microseconds,
                                  const ArchiveTournament *tournament = nullptr);
    // One line of the archive window: date padded to 19, two blanks, White - Black,
    // two blanks, result.
    static QString listLine(const QJsonObject &record);

    // The archive's side of the game controller's archive hook: the game as PGN (headers,
    // clock and engine comments) appended as one record; nothing for a game without moves
    // unless it was rated and has a result (resigned before the first move).
    // false with *error (to be logged as " Archive write error: " and the error).
    // With a tournament, the record carries it and the PGN's Event and Round are its name and round.
    bool archiveFinishedGame(const FinishedGame &game, const QDateTime &now, QString *error,
                             const ArchiveTournament *tournament = nullptr) const;

private:
    QString m_path;
};

namespace pgn {
// The start position (Chess960 with Variant, SetUp and FEN; another position with SetUp and
// FEN) and the moves of a finished game, without other headers or comments.
PgnGame movesFromFinished(const FinishedGame &game);
// A finished game as a PGN game: start position (Chess960 with Variant, SetUp and FEN),
// the moves, the headers of a casual game on date, and the clock and engine comments.
PgnGame gameFromFinished(const FinishedGame &game, const QDate &date);
}  // namespace pgn
