#pragma once
// The texts the review shows around the board, built from message keys through a
// translator so the widgets only place them: the move-list suffix and tooltip of a
// reviewed move, the progress line, the summary window's metric lines, and the PGN
// comment of a reviewed move. Pure functions.

#include "reviewlogic.h"

#include "persistence/languagecatalog.h"

#include <functional>

// Looks up a message key with its placeholders (LanguageCatalog::tr for the chosen language).
using Translator = std::function<QString(const QString &key, const TrValues &values)>;

// " !! Brilliant move" after the move in the move list, and for doubtful moves with a
// known best move " (Best was Nf3)" (the hint part is returned separately for its style).
struct MoveListLabel {
    QString text;  // " icon label"
    QString hint;  // " (hint)" or empty
    QString tag;   // style of text; the hint uses review_best
};
MoveListLabel move_list_label(const ReviewRecord &record, const Translator &tr);
// Tooltip of a reviewed move: class, loss, best move, and for doubtful moves the best
// line and the refutation of the played move.
QString move_tooltip(const ReviewRecord &record, const Translator &tr);

// Progress: the bar's fraction (0..1) and "reviewing ...  (42%)".
double review_progress_fraction(int current, int total);
// With msLeft >= 0 the estimated time left follows: "  ·  about 1:05 left".
QString review_progress_text(int current, int total, const Translator &tr, qint64 msLeft = -1);
// A duration as "m:ss" (rounded up to whole seconds; hours as "h:mm:ss").
QString review_duration_text(qint64 ms);

// The three metric lines of one side in the summary window.
QStringList summary_side_lines(const SideSummary &summary, const Translator &tr);

// The comment of a reviewed move: eval and class commands, then the best-move note and
// command when the best move is known. noteKey is review_best_move_note.
QString review_comment(const QString &userComment, const ReviewRecord &record, const Translator &tr);

// A translator over the process-wide catalogue for language.
Translator catalog_translator(const QString &language);
