#pragma once
// Events split across machines: every shard of an event builds the same schedule and
// plays a deterministic share of it (with its own state file and PGN), and the shards'
// states are merged into one event afterwards. Shares are whole colour-reversed couples
// of meetings (the games of one opening), dealt round the shards in schedule order, so
// each shard's pairs stay complete for the pentanomial statistics.

#include "customtournament.h"

#include <QMap>
#include <QString>

// Writes "shard" (1..count) into the extra of every pairing of a round robin or gauntlet.
void assignShards(CustomTournamentState &s, int count);
// The shard of a pairing (1 when the event is not sharded).
int shardOf(const TournamentPairing &p);

// The games of a PGN text by their Round tag (the pairing key), each game's text whole.
QMap<QString, QString> pgnGamesByRound(const QString &pgn);
