#pragma once
// The record of a game as it ended (or as it stands): what the archive, the ratings, the
// tournaments and the PGN writer take from the game on the board.

#include "engineinfo.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A game as it ended (or as it stands), for the archive, ratings and PGN.
struct FinishedGame {
    QString result;       // "1-0", "0-1", "1/2-1/2" or "*"
    QString termination;  // "checkmate", "time forfeit", "resignation", ...
    QString startFen;     // empty for the standard start
    bool chess960 = false;
    std::optional<int> chess960Index;
    QStringList moves;                   // UCI texts from the start
    QMap<int, qint64> clocks;            // ply -> remaining ms of the mover
    QMap<int, AnalysisInfo> moveInfo;    // ply -> engine snapshot of that move
    QString gameMode;                    // human_vs_zel, human_vs_human, personality_match
    QString whiteId, blackId;            // participant identifiers ("__human__", personality, "ext:...")
    QString whiteName, blackName;
    QString whiteRating, blackRating;
    bool rated = false;
    QString timeControl;                 // describe_time_control text
};
