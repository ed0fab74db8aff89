#pragma once
// What the program writes into PGN games and how it names them: termination names,
// the header set, "TimeControl", clock and evaluation comments, live-analysis pieces,
// safe file names, and the lines of the collection window. Pure functions, any thread.

#include "base/engineinfo.h"
#include "pgngame.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pgn {

// Header value for a termination text ("resign", "flag_fall", "Draw agreed", ...);
// unknown texts give "Normal".
QString terminationHeader(const QString &text);

// Remaining time as "H:MM:SS" (seconds rounded, hours not padded).
QString formatClock(qint64 ms);

struct TimePhase {
    int moves = 0;      // 0: the phase lasts to the end of the game
    int seconds = 0;
};
// "40/5400:40/5400:5400" for phased control; "600+0" (base+increment seconds) otherwise.
QString timeControlHeader(const std::vector<TimePhase> &phases, qint64 baseMs, qint64 incrementMs);

struct HeaderValues {
    QString event, round;         // round empty: "?"
    QDate date;
    QString white, black;         // names
    QString whiteElo, blackElo;   // rating texts ("?" when empty)
    QString result;               // anything but a final result becomes "*"
    QString termination;          // normalised here
    QString timeControl;          // empty: no TimeControl header
};
// Sets Event, Site, Date, Round, White, Black, WhiteElo, BlackElo, Result, Termination
// (and TimeControl); "White resigns"/"Black resigns" also end the last main-line comment.
void applyHeaders(PgnGame &game, const HeaderValues &values);
// Event and round of a game outside tournaments: "White vs Black" and "1".
QString casualEvent(const QString &whiteName, const QString &blackName);

// "[%eval 0.35,12]" / "[%eval #3,20]" and "Depth 12; Nodes 1000; PV e2e4 e7e5" from an
// engine snapshot (side-to-move scores turned to White's view by whiteToMove).
QStringList engineInfoPieces(const AnalysisInfo &info, bool whiteToMove);

struct LiveAnalysisRecord {
    std::optional<int> whiteCp;   // evaluation from White's view; |v| >= 90000: mate
    QString tag;                  // review class, default "review_good"
    QString bestUci, bestSan;
};
QStringList liveAnalysisPieces(const LiveAnalysisRecord &record);

struct MoveMetadata {
    QMap<int, qint64> clocks;                  // ply -> remaining ms of the mover
    QMap<int, AnalysisInfo> engineInfo;        // ply -> snapshot of an engine move
    QMap<int, LiveAnalysisRecord> liveAnalysis;
};
// Adds, for each main-line ply, the clock, the engine information and the live analysis
// pieces not already in the node's comment, after the existing comment and a blank.
void annotateMoves(PgnGame &game, const MoveMetadata &meta, bool withEngineInfo, bool withLiveAnalysis);

// Part of a file name: forbidden and control characters become "_", white-space runs one
// "_", dots and blanks trimmed at both ends, cut to 60; empty gives "Sconosciuto".
QString safeFileNamePart(const QString &text);
// White_Elo_vs_Black_Elo_Result_Termination_Y-M-D-h-m-s_Event.pgn
QString suggestedPgnFileName(const PgnGame &game, const QDateTime &when);

// One button of the collection window (1-based number).
QString collectionLine(int number, const PgnGame &game);

// The clock times shown while browsing a game: both sides start at baseMs and each node
// from the root to node sets its mover's time from its clock comment. Returns
// (white ms, black ms).
QPair<qint64, qint64> reviewClocks(const PgnGame &game, const PgnNode *node, qint64 baseMs);

// The move-list tail: " result" and " {Termination}" unless Normal or Unterminated.
QString resultSuffix(const QString &result, const QString &termination);

}  // namespace pgn
