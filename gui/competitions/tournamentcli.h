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
//
// and the same as a JSON event file ({"engines": [...], "each": {...}, "tournament": ...}).

#include "enginegame.h"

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
QList<GameOpening> readOpenings(const QString &path, QString *error, int *skipped = nullptr);
