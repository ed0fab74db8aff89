#pragma once
// Pure helpers of the WinBoard (xboard) client: feature lines, option declarations,
// thinking output, move text and the "level" arithmetic. No state, no threads; table-tested.

#include "uciparse.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace WinBoard {

// "1", "on", "yes", "true" (trimmed, any case) count as true.
bool featureTrue(const QString &value);

// The key=value pairs of a "feature ..." line, in order. Words are split on blanks with
// double quotes grouping (and removed); words without "=" are skipped.
std::vector<std::pair<QString, QString>> parseFeatureLine(const QString &line);

// The value of an "option" feature: "Name -kind rest". nullopt for an unknown kind.
std::optional<UciOption> parseOptionFeature(const QString &value);

// A thinking line ("ply score time nodes pv...", optionally led by "#"); the snapshot
// fields protocol, pv_format, depth, score_type, score_val, time_cs, nodes, nps, pv.
// nullopt when the line has fewer than four fields or one of them is not a whole number.
std::optional<AnalysisInfo> parseThinkingLine(const QString &line);
// True for lines that look like thinking output: led by "#", or by four whole numbers
// (the second may be signed) followed by white space.
bool looksLikeThinking(const QString &line);

// Exactly a coordinate move: two squares a1..h8 and an optional promotion letter.
bool isCoordinateMove(const QString &text);

// What the engine said, for the lines that are not thinking output or features.
struct EngineLine {
    enum Kind { None, Move, Resign, OfferDraw, Result, IllegalMove, Error, TellUser } kind = None;
    QString text;  // the move, the result ("1-0 {comment}"), the refused move or the message
};
EngineLine classifyLine(const QString &line);

// "level" values: moves per control, base minutes, increment seconds.
struct Level {
    int moves = 0;
    int minutes = 1;
    int incrementSeconds = 0;
};
// Sudden death / increment mode: base from the configured base time (ms; 0 = the larger
// remaining time), rounded up to whole minutes, at least 1.
Level levelForIncrementMode(qint64 baseMs, qint64 wtime, qint64 btime, qint64 winc, qint64 binc);
// Phases mode: the side to move's phase minutes (at least 1) and the moves-to-go value.
Level levelForPhases(int phaseMinutes, std::optional<int> movestogo, qint64 winc, qint64 binc);
// Remaining time in whole centiseconds, at least 1.
qint64 centiseconds(qint64 ms);

}  // namespace WinBoard
