#pragma once
// The command line of zel-tournament, in the form engine testers know:
//
//   -engine name=N cmd=PATH [dir=DIR] [proto=uci|xboard] [personality=NAME] [arg=A]
//           [option.X=V] [tc=T]          (repeated, one per participant)
//   -each KEY=VALUE ...                  (the same keys for every engine; the engine's own win)
//   -tc T                                (moves/seconds+increment or seconds+increment)
//   -tournament round-robin|double-round-robin|gauntlet|swiss
//   -games N -rounds N -concurrency N -openings FILE (EPD or PGN) -pgnout FILE
//   -state FILE -resume -event FILE.json -name TEXT -zel PATH -margin MS -maxplies N
//   -ratinginterval N -log FILE -quiet
//   -sprt elo0=E0 elo1=E1 [alpha=A] [beta=B] [model=normalized|logistic]
//   -resign movecount=N score=CP [twosided=true|false] -draw movenumber=N movecount=N score=CP
//   -openings file=F [format=epd|pgn] [order=sequential|random] [plies=N] [start=N] -srand N
//   -repeat [N] -noswap -reverse -wait MS -pgnout FILE [min] [fi] -epdout FILE -shard K/N
//
// and the same as a JSON event file ({"engines": [...], "each": {...}, "tournament": ...,
// "sprt": {"elo0": 0, "elo1": 5}, "openings": {"file": ..., "order": "random"}, "noswap": true}).

#include "enginegame.h"
#include "scoreadjudication.h"
#include "sprt.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TournamentCliConfig {
    QList<EngineSpec> engines;
    QString format;  // "Round Robin", "Double Round Robin", "Gauntlet", "Swiss"
    std::optional<TimeControlSpec> timeControl;
    int games = 1;
    std::optional<int> rounds;
    int concurrency = 1;
    QString openings, pgnOut, stateFile = QStringLiteral("custom_tournament_state.json");
    QString name = QStringLiteral("zel-tournament");
    QString nameFromEvent;  // the event file's "name", when it has one
    QString ownEngine;
    bool resume = false;
    bool quiet = false;
    qint64 marginMs = 100;
    int maxPlies = 600;
    int ratingInterval = 10;
    QString debugLog;    // -log FILE: every line to and from the engines, with times
    QString tablebases;  // -tb PATH: Syzygy folders (';'-separated) for adjudication
    int tbPieces = 0;    // -tbpieces N: adjudicate positions of at most N pieces (0: the largest table)
    QStringList warnings;
    std::optional<SprtParameters> sprt;       // -sprt: the first two engines
    ScoreAdjudicationRules adjudication;      // -resign, -draw
    QString openingsFormat;                   // "epd", "pgn"; empty: from the file
    bool randomOrder = false;                 // order=random
    int openingPlies = 0;                     // plies=N: at most N moves of each line (0: all)
    int openingStart = 1;                     // start=N: the first line used (1-based)
    std::optional<quint64> seed;              // -srand N
    int repeat = 2;                           // games in a row on one opening, colours alternating
    bool noSwap = false, reverse = false;     // -noswap: the first colours in every game; -reverse
    int waitMs = 0;                           // -wait MS: pause before each next game
    bool pgnMinimal = false;                  // -pgnout FILE min: no comments
    QString epdOut;                           // -epdout FILE: each game's last position
    bool chess960 = false;                    // -variant fischerandom
    int shardIndex = 1, shardCount = 1;       // -shard K/N: the K-th of N shares of the pairings

    // Games per pairing for round robins and gauntlets: games × rounds.
    int gamesPerPair() const { return std::max(1, games) * std::max(1, format == QLatin1String("Swiss") ? 1 : rounds.value_or(1)); }
    QJsonObject toJson() const;  // what the state keeps to resume without the command line
};

// Parses the arguments (without the program name). nullopt with *error on bad input:
// unknown option, missing value, bad number, bad time control, unknown engine key,
// an engine without cmd or personality, duplicate names, fewer than two engines.
std::optional<TournamentCliConfig> parseTournamentCli(const QStringList &args, QString *error);
// The same from an event file's JSON object; keys as the options without "-".
std::optional<TournamentCliConfig> parseTournamentEvent(const QJsonObject &o, QString *error);

// Opening lines from an EPD/FEN file (one position per line, "#" comments) or a PGN file
// (each game's start position and moves). Lines that are not legal positions are skipped
// and counted in *skipped.
// format "epd" or "pgn" forces the reading; empty decides by the name and contents.
QList<GameOpening> readOpenings(const QString &path, QString *error, int *skipped = nullptr,
                                const QString &format = {}, bool chess960 = false);

// Opening indexes ("opening" in each pairing's extra) of a new round robin or gauntlet:
// each run of `repeat` meetings between the same two engines shares one opening (with
// alternating colours), lines taken from start (0-based) on, in the file's order or, with
// random, in an order drawn from seed. Swiss events are left alone.
struct CustomTournamentState;
void assignOpenings(CustomTournamentState &s, int openingCount, int repeat, int start, bool random, quint64 seed);
// -noswap (every meeting keeps the first meeting's colours) and -reverse (all colours swapped).
void applyColours(CustomTournamentState &s, bool noSwap, bool reverse);
