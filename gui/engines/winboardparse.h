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
    // A base below one minute goes as "0:SS" (whole seconds, at least 1) rather than a
    // whole minute the engine does not have; 0: the minutes above.
    int baseSeconds = 0;
    // The increment in milliseconds; a part of a second goes with decimals ("0.05"), an
    // engine that reads whole numbers takes the whole seconds.
    qint64 incrementMs = 0;
    // "level MOVES BASE INC".
    QString command() const;
};
// Sudden death / increment mode: base from the configured base time (ms; 0 = the larger
// remaining time), rounded up to whole minutes; below one minute in seconds.
Level levelForIncrementMode(qint64 baseMs, qint64 wtime, qint64 btime, qint64 winc, qint64 binc);
// Phases mode: the side to move's phase minutes (at least 1) and the moves-to-go value.
Level levelForPhases(int phaseMinutes, std::optional<int> movestogo, qint64 winc, qint64 binc);
// The "edit" commands that set up the position of fen on an engine without "setboard"
// (after "new" and "force"): "edit", "#", the white pieces ("Pe2"), "c", the black ones,
// ".". Edit mode keeps the side to move: *blackToMove tells whether a first move from the
// start must precede it. Empty for a text that is not a FEN. *lost, when given, names
// what edit mode cannot tell the engine (castling rights it would infer differently, an
// en passant square).
QStringList editCommands(const QString &fen, bool *blackToMove, QString *lost = nullptr);
// Remaining time in whole centiseconds, at least 1.
qint64 centiseconds(qint64 ms);

}  // namespace WinBoard
