#pragma once
// The arithmetic of analysis and review, with no state: White-view scores, move classes
// by centipawn loss, brilliant and perfect moves, accuracy per side, the comment commands
// a review writes into PGN comments ("[%eval ...]", "[%zelclass ...]", "[%zelbest ...]")
// and the short texts the information box and the evaluation bar show.
// Pure functions; safe on any thread.

#include "base/engineinfo.h"
#include "engines/uciparse.h"
#include "rules/chessboard.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Any White-view magnitude at or above this is a mate score.
constexpr int MATE_SCORE_THRESHOLD = 90000;
// Mate in m is stored as +-(MATE_SCORE_BASE - min(|m|, 999) * 100).
constexpr int MATE_SCORE_BASE = 100000;
// With a mate score on either side, a move's loss is taken between scores clamped to this.
constexpr int MATE_LOSS_CAP = 2000;
// Longest best line and refutation kept for a doubtful move (moves, SAN).
constexpr int REVIEW_LINE_MAX_MOVES = 6;

inline bool is_mate_score(int whiteCp) { return whiteCp >= MATE_SCORE_THRESHOLD || whiteCp <= -MATE_SCORE_THRESHOLD; }

// An engine's score from White's point of view in centipawns (mates as +/-(MATE_SCORE_BASE
// - distance * 100)); sideToMove is the side the engine searched for. Nothing without a score.
std::optional<int> review_score_to_white_cp(const std::optional<EngineScore> &score, zel::Color sideToMove);
// The same for a snapshot's text form (nothing when it holds no readable score).
std::optional<int> review_score_to_white_cp(const AnalysisInfo &info, zel::Color sideToMove);

// One move class: message key of its label, icon and tag.
struct MoveClass {
    QString label;  // message key ("best_move", "blunder", ...)
    QString icon;   // "!!", "!", "+", "?!", "?", "??"
    QString tag;    // "review_best", ...
    bool operator==(const MoveClass &o) const { return label == o.label && icon == o.icon && tag == o.tag; }
};

// The class of a centipawn loss (<= 15 best, <= 45 good, <= 90 inaccuracy, <= 180 mistake, else blunder).
MoveClass classify_move_loss(int loss);

struct ReviewClassification {
    MoveClass cls;
    int gain_cp = 0;  // the mover's gain: after - before from the mover's side (0 without both scores)
};
// The class of a reviewed move: the loss table, except that a move losing at most 15 while
// gaining 120 or more is brilliant and 50 or more perfect (never with a mate score on either side).
ReviewClassification classify_review_move(std::optional<int> loss, std::optional<int> beforeCp,
                                          std::optional<int> afterCp, zel::Color mover);

// The centipawns a move lost: the engine's score before it (its best line) minus the
// score after it, from the mover's side. With a mate score on either side both count at
// most MATE_LOSS_CAP, so that a game ending in mate does not give losses of 100000.
int review_move_loss(int bestCp, int afterCp, zel::Color mover);
// The mate distance of a White-view mate score with White's sign (+3: White mates in 3,
// -2: Black mates in 2); 0 for other scores.
int mate_distance(int whiteCp);

// Label and icon of a stored tag; an unknown tag gives the review_good entry.
MoveClass review_display_from_tag(const QString &tag);
bool is_known_review_tag(const QString &tag);
// Doubtful moves: inaccuracy, mistake, blunder (they keep a best line and a refutation).
bool is_doubtful_tag(const QString &tag);

// Board-badge fill and move-list text colour/background of a tag ("#rrggbb"; empty: none).
QString review_badge_color(const QString &tag);
QString review_text_color(const QString &tag);
QString review_background_color(const QString &tag);

// The result for one move of the main line.
struct ReviewRecord {
    QString label;                   // message key of the class label
    QString icon;
    QString tag;
    int loss = 0;                    // >= 0
    std::optional<QString> best_move;  // UCI, legal in the position before the move
    std::optional<QString> best_san;
    QString played_move;             // UCI
    std::optional<int> evaluation_cp;  // after the move, White's view
    std::optional<int> gain_cp;      // full review only
    QStringList annotations;         // live analysis only: the comment pieces for the PGN
    // Doubtful moves of a full review: the engine's line before the move and its answer
    // to the played move (up to REVIEW_LINE_MAX_MOVES moves each, SAN).
    QStringList best_line;
    QStringList refutation;
    bool operator==(const ReviewRecord &o) const;
};
using ReviewRecords = QMap<int, ReviewRecord>;  // ply (1-based) -> record

// Accuracy and class counts of one side. White owns odd plies, Black even plies.
struct SideSummary {
    double accuracy = 0.0;        // 100 - mean loss / 10, clamped to 0..100; 0 without records
    int moves = 0;
    QMap<QString, int> counts;    // tag -> count
};
SideSummary summarize_side(const ReviewRecords &records, zel::Color side);

// --- Comment commands ---------------------------------------------------------------

// The first "[%eval v]" of a comment in centipawns: v in pawns, or a mate "#N" / "#-N"
// (distance and White's sign) as a mate score; other "#" forms with digits read as 100000.
// Nothing for no eval, "[%eval #]" or an eval followed by ",depth".
std::optional<int> comment_eval_to_cp(const QString &comment);
// "[%zelclass tag]" (lower-cased) and "[%zelbest uci]" of a comment, if present.
std::optional<QString> comment_zelclass(const QString &comment);
std::optional<QString> comment_zelbest(const QString &comment);
// The eval value written by a review: "#N" / "#-N" for mate scores (White's view), else
// pawns with sign ("+0.35").
QString review_eval_value_text(int whiteCp);
// Appends " [%eval v] [%zelclass tag]" after removing earlier eval and class commands.
QString apply_eval_note(const QString &comment, int whiteCp, const QString &tag);
// Removes earlier "[%zelbest]", appends the translated note unless present, then "[%zelbest uci]".
QString apply_best_move_note(const QString &comment, const QString &bestUci, const QString &noteText);

// A record rebuilt from a loaded comment (nothing when it holds neither zelclass nor
// zelbest): tag or review_good, the best move only when legal in before, loss 0.
std::optional<ReviewRecord> record_from_comment(const QString &comment, const ChessBoard &before,
                                                const QString &playedUci);

// Records rebuilt from a loaded game's main line: for each move from start its UCI text
// and its comment. Walks until the first illegal move; plies without commands get none.
struct MainLineMove {
    QString uci;
    QString comment;
};
ReviewRecords restore_review_records(const ChessBoard &start, const QList<MainLineMove> &mainLine);

// --- Display texts ------------------------------------------------------------------

// Pawns with two decimals and a "+" for 0 and above ("+0.35", "-1.20").
QString format_pawns(int centipawns);
// The bar's mate text for a White-view mate score: "M+3" (White mates), "M-2".
QString mate_text(const EngineScore &score, zel::Color sideToMove);
// "PV: " and the moves, cut to limit characters with " [...]"; "PV: -" without moves.
QString pv_preview_text(const QString &pv, int limit = 24);
// SAN of the PV's moves from board, stopping at the first illegal one (at most maxMoves).
QStringList pv_to_san(const ChessBoard &board, const QString &pv, int maxMoves = REVIEW_LINE_MAX_MOVES);
// The PV's first move when legal on board: (UCI, SAN).
std::optional<QPair<QString, QString>> legal_first_move(const ChessBoard &board, const QString &pv);

// Evaluation chart geometry: y of a score on a canvas of height h with scale m.
double chart_point_y(int score, int height, int scale);
// The record index a click at x selects on a canvas of width w with n records.
int chart_click_index(double x, int width, int n);
// Largest |evaluation| of the records that is not a mate score, at least 100 (mates are
// drawn at the edge of this range).
int chart_scale(const ReviewRecords &records);
