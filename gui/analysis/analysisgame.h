#pragma once
// Live analysis and review around the game on the main board: the situation the analysis
// rules look at (read from the game controller), the work list of the game to review,
// and the review's marks in a PGN game (comments, and the better line and the refutation
// of a doubtful move as variations). Qt Core only; GUI thread.

#include "analysis/gamereview.h"
#include "analysis/liveanalysis.h"
#include "analysis/reviewtexts.h"
#include "game/gamecontroller.h"
#include "persistence/pgngame.h"

#include <optional>

// What the analysis rules need to know about the controller's game right now.
AnalysisContext analysis_context_of(const GameController &game, bool pgnGameShown);

// The game to review: a loaded PGN game when one is shown, else the last finished game.
// Nothing when neither exists or the game has no moves.
std::optional<PgnGame> review_source_game(const PgnGame *shownPgn, const std::optional<FinishedGame> &lastFinished,
                                          const QDate &date);

// The work list of a PGN game's main line (empty for a game without moves).
std::vector<ReviewPosition> review_positions_of(const PgnGame &game, QString *error = nullptr);

// The records a loaded game's comments hold ([%zelclass], [%zelbest], [%eval]).
ReviewRecords review_records_of(const PgnGame &game);

// Writes each record into its main-line move's comment (eval and class, best-move note)
// and, for doubtful moves, adds the engine's line as a variation on the move played and
// its refutation as a variation on the reply that followed. Nothing is added twice; a
// refutation after the last move is left out (it would become the main line).
void annotate_review_game(PgnGame &game, const ReviewRecords &records, const Translator &tr);
