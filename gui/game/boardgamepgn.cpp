/*
 * Turns the state of a GameController into PGN. movesPlayed replays the move history into a game
 * tree, endState settles result and termination from several sources, and exportText combines that
 * with names, clock data and comments before it writes the text. openingOf stands apart and looks
 * up the opening of a game's main line. The controller's state and the headers already in the game
 * both feed the outcome, so removing or adding headers before endState runs changes what it
 * returns.
 */
#include "boardgamepgn.h"

#include "game/gamecontroller.h"
#include "persistence/ecocodes.h"
#include "persistence/pgnwriter.h"
#include "play/gameend.h"

namespace boardpgn {

PgnGame movesPlayed(const GameController &g)
{
    PgnGame out;
    ChessBoard board;
    if (g.state().current_chess960_active) {
        // A FEN that cannot be read leaves the board at the standard start and sets no headers, so
        // headers and replay still agree.
        if (auto b = ChessBoard::fromFen(g.state().chess960_starting_fen, true)) {
            board = *b;
            out.setHeader(QStringLiteral("Variant"), QStringLiteral("Chess960"));
            out.setHeader(QStringLiteral("SetUp"), QStringLiteral("1"));
            out.setHeader(QStringLiteral("FEN"), b->fen());
        }
    }
    // A game played from a position starts there.
    if (!g.state().current_chess960_active && !g.state().start_fen.isEmpty()) {
        if (auto b = ChessBoard::fromFen(g.state().start_fen)) {
            board = *b;
            out.setHeader(QStringLiteral("SetUp"), QStringLiteral("1"));
            out.setHeader(QStringLiteral("FEN"), b->fen());
        }
    }
    // A set-up position without moves: the game starts there.
    if (g.state().setup_position_active && g.state().move_history.isEmpty() && g.board().fen() != ChessBoard::StartFen) {
        // Takes the position straight from the controller's board, since there is no history to
        // replay; the standard start needs no FEN header.
        board = g.board();
        out.setHeader(QStringLiteral("SetUp"), QStringLiteral("1"));
        out.setHeader(QStringLiteral("FEN"), board.fen());
    }
    PgnNode *node = out.root();
    for (const QString &uci : g.state().move_history) {
        // Each text is read against the position reached so far, so board and node must advance
        // together. The first move that cannot be read or is illegal ends the replay, and the tree
        // keeps the legal moves before it.
        const auto m = board.parseUci(uci);
        if (!m || !board.isLegal(*m))
            break;
        board.push(*m);
        node = node->addVariation(*m);
    }
    // A game still running gets no Result header at all, and endState treats a missing header
    // differently from one holding "*".
    if (g.state().game_finished && pgn::isResultToken(g.state().last_game_result))
        out.setHeader(QStringLiteral("Result"), g.state().last_game_result);
    if (g.state().game_finished)
        out.setHeader(QStringLiteral("Termination"), pgn::terminationHeader(g.state().last_game_termination));
    return out;
}

// Sources are tried in order of authority, and the official result ends the search at once, even
// when play went on afterwards to another outcome.
QPair<QString, QString> endState(const GameController &g, const PgnGame &game)
{
    const auto final = [](const QString &r) {
        return r == QLatin1String("1-0") || r == QLatin1String("0-1") || r == QLatin1String("1/2-1/2");
    };
    // 1. A game over officially while it goes on informally.
    if (g.state().official_game_over && final(g.state().official_result))
        return {g.state().official_result, g.state().official_termination_reason.isEmpty() ? QStringLiteral("time forfeit")
                                                                                         : g.state().official_termination_reason};
    // 2. The result.
    // The board's own end, draw claims included.
    const std::optional<GameEnd> end = boardEnd(game.board(game.end()), EndRules::Claims);
    const QString boardResult = end ? end->result : QStringLiteral("*");
    const QString boardTermination = end ? end->termination : QString();
    // A decisive or drawn Result header comes first, then the controller's last result, then the
    // board's own end. A header of "*" shuts out the controller's result but not the board's: with
    // mate on the board the result is still "1-0" or "0-1".
    QString result = QStringLiteral("*");
    const QString header = game.header(QStringLiteral("Result"));
    if (final(header))
        result = header;
    else if (!game.hasHeader(QStringLiteral("Result")) && g.state().game_finished && final(g.state().last_game_result))
        result = g.state().last_game_result;
    else if (final(boardResult))
        result = boardResult;
    // 3. The termination.
    QString termination = pgn::terminationHeader(game.header(QStringLiteral("Termination")));
    // These two values say nothing about how the game ended, so a more specific reason may replace
    // them; any other value stays.
    const auto open = [&] { return termination == QLatin1String("Normal") || termination == QLatin1String("Unterminated"); };
    if (open() && game.headers().isEmpty() && g.state().game_finished)
        termination = pgn::terminationHeader(g.state().last_game_termination);
    if (open() && final(boardResult))
        termination = pgn::terminationHeader(boardTermination);
    // A game with a final result cannot count as unterminated, so the two headers are kept from
    // contradicting each other.
    if (final(result) && termination == QLatin1String("Unterminated"))
        termination = QStringLiteral("Normal");
    return {result, termination};
}

QString exportText(GameController &g, PgnGame game, const ExportOptions &options)
{
    // For a game played here the two headers are dropped so that endState works the result out
    // afresh from the controller; a loaded game keeps what its file said.
    if (!options.loaded) {
        game.removeHeader(QStringLiteral("Result"));
        game.removeHeader(QStringLiteral("Termination"));
    }
    // Names, ratings and the end state; the headers and the time control.
    const auto [result, termination] = endState(g, game);
    const GameController::Plate w = g.plate(Side::White), b = g.plate(Side::Black);
    pgn::HeaderValues v;
    const QString strip = QStringLiteral("♔♚ ");
    // Removes leading king symbols and blanks, however many, so "♔ White" becomes "White". A name
    // of symbols alone ends up empty and gets the fallbacks below.
    auto clean = [&](QString name) {
        while (!name.isEmpty() && strip.contains(name.front()))
            name.remove(0, 1);
        return name.trimmed();
    };
    v.white = clean(w.name).isEmpty() ? QStringLiteral("?") : clean(w.name);
    v.black = clean(b.name).isEmpty() ? QStringLiteral("?") : clean(b.name);
    v.whiteElo = w.rating.isEmpty() ? QStringLiteral("?") : w.rating;
    v.blackElo = b.rating.isEmpty() ? QStringLiteral("?") : b.rating;
    v.event = pgn::casualEvent(clean(w.name).isEmpty() ? QStringLiteral("White") : clean(w.name),
                               clean(b.name).isEmpty() ? QStringLiteral("Black") : clean(b.name));
    v.round = QStringLiteral("1");
    if (options.eventAndRound) {
        v.event = options.eventAndRound->first;
        v.round = options.eventAndRound->second;
    }
    v.date = options.date;
    v.result = result;
    v.termination = termination;
    std::vector<pgn::TimePhase> phases;
    // Phases without minutes are skipped and the rest go over in seconds: 40 moves in 90 minutes
    // becomes {40, 5400}.
    if (g.clock().time_control_mode() == QLatin1String("phases"))
        for (const TimePhase &p : g.clock().time_control_phases())
            if (p.minutes > 0)
                phases.push_back({p.moves, p.minutes * 60});
    // In "simple" mode the phase list is empty and the base time and increment describe the
    // control; modes other than these two supply their own tag.
    const QString mode = g.clock().time_control_mode();
    v.timeControl = mode == QLatin1String("simple") || mode == QLatin1String("phases")
                        ? pgn::timeControlHeader(phases, g.clock().base_white_time_ms(), g.clock().base_increment_ms())
                        : g.clock().time_control().pgnTag();
    pgn::applyHeaders(game, v);
    // The clock and engine comments of the moves played.
    if (!options.loaded) {
        // The clock and engine histories belong to the controller's own moves, so they are not
        // attached to the moves of a loaded game.
        pgn::MoveMetadata meta;
        meta.clocks = g.state().move_clock_history;
        meta.engineInfo = g.state().move_uci_info;
        meta.liveAnalysis = options.liveAnalysis;
        pgn::annotateMoves(game, meta, true, true);
    }
    // Runs last before writing, so the callback sees the headers and move comments already in
    // place.
    if (options.annotate)
        options.annotate(game);
    return pgn::writeGame(game);
}

QString openingOf(const EcoTable *table, const PgnGame &game)
{
    if (!table || game.hasHeader(QStringLiteral("FEN")))
        return {};  // the table describes games from the standard start
    QStringList sans;
    ChessBoard b = game.startBoard();
    for (const PgnNode *n : game.mainLine()) {
        if (sans.size() >= EcoTable::kMaxPlies)
            break;
        // SAN depends on the position before the move, so the text must be made before the push.
        sans << b.san(n->move);
        b.push(n->move);
    }
    return table->opening(sans);
}

}  // namespace boardpgn
