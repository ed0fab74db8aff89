/*
 * Connects the game on the main board with analysis and review. One part condenses the
 * controller's state into the flags the analysis rules read. The rest serves a review: a game is
 * chosen, its main line becomes a list of positions, and the records are either restored from its
 * comments or written into it as comments and variations. Moves are read and written relative to a
 * board, so the loops here keep a board in step with the node they visit.
 */
#include "analysisgame.h"

#include "persistence/gamearchive.h"

AnalysisContext analysis_context_of(const GameController &game, bool pgnGameShown)
{
    AnalysisContext c;
    c.game_running = game.state().game_active && !game.state().game_finished;
    c.computer_match = game.state().game_mode == QLatin1String("personality_match");
    c.player_in_game = game.person_plays();
    c.rated = game.state().rated_game;
    c.rated_tournament_entered = game.state().tournament_game && game.person_plays() && game.state().rated_game;
    c.against_external_engine = !game.state().active_external_engine_id.isEmpty();
    c.pgn_game_shown = pgnGameShown || game.state().pgn_game_shown;
    c.game_finished = game.state().game_finished;
    c.setup_position = game.state().setup_position_active;
    c.game_turn = game.board().turn();
    return c;
}

std::optional<PgnGame> review_source_game(const PgnGame *shownPgn, const std::optional<FinishedGame> &lastFinished,
                                          const QDate &date)
{
    // A shown game without moves ends the search here; the last finished game is not used in its
    // place.
    if (shownPgn) {
        if (shownPgn->mainLine().empty())
            return std::nullopt;
        return *shownPgn;
    }
    if (!lastFinished || lastFinished->moves.isEmpty())
        return std::nullopt;
    return pgn::gameFromFinished(*lastFinished, date);
}

std::vector<ReviewPosition> review_positions_of(const PgnGame &game, QString *error)
{
    return build_review_positions(game.startBoard(), game.mainLineUci(), error);
}

ReviewRecords review_records_of(const PgnGame &game)
{
    QList<MainLineMove> line;
    ChessBoard b = game.startBoard();
    for (const PgnNode *n : game.mainLine()) {
        // The move text is taken before the push, because it describes the move from the position
        // in which it is played.
        line.push_back({b.uci(n->move), n->comment});
        b.push(n->move);
    }
    return restore_review_records(game.startBoard(), line);
}

namespace {

// Adds the SAN moves as a line below node (reusing a continuation that already starts
// with the same move). Stops at the first move that does not parse.
void add_line(PgnNode *node, ChessBoard board, const QStringList &sanMoves)
{
    // The board is a copy, so the caller's position stays as it was. Moves added before one that
    // fails to parse remain in the tree.
    for (const QString &san : sanMoves) {
        const auto m = board.parseSan(san);
        if (!m)
            return;
        PgnNode *next = node->variation(*m);
        if (!next)
            next = node->addVariation(*m);
        board.push(*m);
        node = next;
    }
}

}  // namespace

void annotate_review_game(PgnGame &game, const ReviewRecords &records, const Translator &tr)
{
    ChessBoard board = game.startBoard();
    int ply = 0;
    for (PgnNode *node : game.mainLine()) {
        // Records are keyed by half-move counted from 1: White's first move is 1, Black's reply 2.
        // The count and the board must advance even for moves without a record, or later records
        // would land on the wrong move.
        ++ply;
        const ChessBoard before = board;
        board.push(node->move);
        const auto it = records.constFind(ply);
        if (it == records.constEnd())
            continue;
        const ReviewRecord &r = it.value();
        node->comment = review_comment(node->comment, r, tr).trimmed();
        if (!is_doubtful_tag(r.tag))
            continue;
        // The engine's line: an alternative to the move played (never the same move).
        if (!r.best_line.isEmpty()) {
            const auto first = before.parseSan(r.best_line.first());
            // The better line replaces the move played, so it hangs from the parent and is parsed
            // on the board before that move. The refutation below answers the move, so it hangs
            // from the node itself and uses the board after it.
            if (first && *first != node->move)
                add_line(node->parent(), before, r.best_line);
        }
        // The refutation: an alternative to the reply that was played.
        if (!r.refutation.isEmpty() && node->mainContinuation()) {
            const auto first = board.parseSan(r.refutation.first());
            if (first && *first != node->mainContinuation()->move)
                add_line(node, board, r.refutation);
        }
    }
}
