// The game on the main board: undo and redo, time, promotion, the selectors, set-up
// positions, the plates and the title, the GUI book and the study board.
#include "gamecontroller.h"
#include "gamecontrollerhelpers.h"

#include "persistence/languagecatalog.h"

#include <algorithm>
#include <cmath>

using namespace controller_detail;

// ---------------------------------------------------------------- undo and redo

bool GameController::undo_allowed() const
{
    // Moves can be taken back only in a running, unrated game with a person at the board; a match
    // between engines has neither undo nor redo.
    return game_active && !game_finished && !rated_game
           && (game_mode == QLatin1String("human_vs_zel") || game_mode == QLatin1String("human_vs_human"));
}

// Shared by takeback and redo: puts one stored snapshot back as a whole instead of unmaking moves.
// The caller moves the entries between the stacks and gets the clock and the engine going again,
// since this leaves both stopped.
void GameController::_restore_state(const MoveState &st)
{
    // A search still running belongs to the position that is about to go, so it is cancelled
    // before the board changes.
    _cancel_engine_activity();
    m_clock.stop();
    // A clock start that is still waiting must go too, or it could set the restored times running
    // before the caller has resumed the game.
    m_clock.cancel_clock_start();
    if (auto b = ChessBoard::fromFen(st.fen, current_chess960_active))
        m_board = *b;
    move_history = st.moves;
    m_clock.set_time_ms(Side::White, st.wtime);
    m_clock.set_time_ms(Side::Black, st.btime);
    m_clock.set_phase_state(st.phases);
    last_move_from = st.lastFrom;
    last_move_to = st.lastTo;
    // Histories beyond the restored ply no longer belong to the game.
    const int ply = int(move_history.size());
    // Keys are ply numbers. With 10 moves left the entries up to key 10 stay and 11 onwards go.
    // erase() returns the next iterator, so the loop header has no increment of its own.
    for (auto it = move_clock_history.begin(); it != move_clock_history.end();)
        it = it.key() > ply ? move_clock_history.erase(it) : std::next(it);
    for (auto it = move_uci_info.begin(); it != move_uci_info.end();)
        it = it.key() > ply ? move_uci_info.erase(it) : std::next(it);
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    m_model.setBoard(m_board);
    m_model.setLastMove(last_move_from, last_move_to);
    // Captured pieces are worked out from the start position and the remaining moves, so
    // move_history has to be restored before this call.
    m_model.updateCaptured(_start_board(), move_history);
}

// Each stack entry is a pair of snapshots, before and after a move: takeback restores the first,
// redo the second. The entry itself moves to the other stack, so no state is computed anew. If the
// runner is not running or cannot rewind the same number of plies, a new one starts from the
// restored board.
void GameController::takeback_move()
{
    if (!undo_allowed() || undo_stack.empty() || move_transition_pending)
        return;
    _cancel_engine_activity();
    // Against the engine on the person's turn, the last two plies are the person's move and the
    // reply; both go, so the person is to move again. While the engine is to move, only the
    // person's own move goes. With a single entry, such as the engine's first move as White, one
    // step is all there is.
    const int steps = (game_mode == QLatin1String("human_vs_zel") && is_person_turn() && undo_stack.size() > 1) ? 2 : 1;
    for (int i = 0; i < steps && !undo_stack.empty(); ++i) {
        auto entry = undo_stack.back();
        undo_stack.pop_back();
        redo_stack.push_back(entry);
        _restore_state(entry.first);
    }
    // The runner takes the plies back with their clocks and asks the side to move.
    if (!m_runner->running() || m_runner->rewind(steps, m_board) != steps)
        _resume_after_undo_or_redo();
    refresh();
}

void GameController::_resume_after_undo_or_redo()
{
    // The side to move's clock runs again (its plate shows the turn), and an engine whose
    // turn it now is thinks: a runner from the restored position asks it.
    if (!game_active || game_finished || _is_over())
        return;
    _start_runner(false);
}

// The mirror of takeback_move(): entries return to the undo stack and their second snapshot is
// restored.
void GameController::redo_move()
{
    if (!undo_allowed() || redo_stack.empty() || move_transition_pending)
        return;
    // Against the engine a move and its reply come back together when both are there; a lone entry
    // is redone by itself.
    const int steps = (game_mode == QLatin1String("human_vs_zel") && redo_stack.size() > 1) ? 2 : 1;
    // Counts the plies really redone, which the runner must match; any other answer from it leads
    // to a fresh runner.
    int redone = 0;
    for (int i = 0; i < steps && !redo_stack.empty(); ++i, ++redone) {
        auto entry = redo_stack.back();
        redo_stack.pop_back();
        undo_stack.push_back(entry);
        _restore_state(entry.second);
        // The redone move keeps the clock it was played with.
        const Side mover = other(side_to_move());
        // Takeback erased this ply's clock entry, so it is written again. After the restore the
        // opponent is to move, hence the other side made the move, and the length of the history
        // is its ply number. A negative time is stored as 0.
        move_clock_history.insert(int(move_history.size()), std::max<qint64>(0, m_clock.time_ms(mover)));
    }
    if (!m_runner->running() || m_runner->redo(redone, m_board) != redone)
        _resume_after_undo_or_redo();
    refresh();
}

// ---------------------------------------------------------------- time

bool GameController::_forfeit_continues(Side loser)
{
    // True means the game goes on informally and the caller must not finish it; false leaves the
    // time forfeit to the caller.
    if (!game_active || game_finished)
        return false;
    // With two persons either flag counts as a person's loss. Against the engine only the person's
    // own does, so an engine that runs out of time simply loses.
    const bool personLoses = game_mode == QLatin1String("human_vs_human")
                             || (game_mode == QLatin1String("human_vs_zel") && person_side() == loser);
    if (!(continue_after_time && !tournament_game && personLoses))
        return false;
    _begin_informal_time_continuation(loser, resultFor(loser));
    return true;
}

// Ends the game on time unless the person may play on. With decided set, that choice is skipped
// and the forfeit stands at once.
void GameController::_on_time_expired(Side loser, bool decided)
{
    if (!game_active || game_finished)
        return;
    const QString result = resultFor(loser);
    if (!decided && _forfeit_continues(loser))
        return;
    // The message names the winner, so the colour is the opposite of the loser's: White out of
    // time gives "black".
    m_view.set_talk_text(msg("time_expired", {{QStringLiteral("winner"),
                                              msg(loser == Side::White ? "black" : "white")}}));
    _finish_game(result, QStringLiteral("time forfeit"), QStringLiteral("time forfeit"), QStringLiteral("time forfeit"));
}

// Settles the official result first, then reopens the same game for play without a result. The
// game is marked finished while the record is built and shown, and made active again only
// afterwards, so the order of these steps matters.
void GameController::_begin_informal_time_continuation(Side loser, const QString &result)
{
    official_time_forfeit_free_pgn = !rated_game && !tournament_game;
    official_game_over = true;
    official_result = result;
    official_termination_reason = QStringLiteral("time forfeit");
    // Rated and tournament games lock their PGN at the flag fall; in a free game it stays open for
    // the moves still to come.
    pgn_locked = !official_time_forfeit_free_pgn;
    informal_time_continuation = true;
    official_time_forfeit_color = loser;
    // Remembers after which ply time ran out: with 40 moves played the value is 40.
    if (official_time_forfeit_free_pgn)
        informal_time_comment_ply = int(move_history.size());
    m_clock.stop();
    game_finished = true;
    game_active = false;
    const FinishedGame g = _finished_game(result, QStringLiteral("time forfeit"));
    // A locked game is archived now. A free one waits for _end_informal_time_continuation(), so
    // each is archived at one of the two places, not both.
    if (!official_time_forfeit_free_pgn && m_hooks.archive_game)
        m_hooks.archive_game(g);
    std::optional<QJsonObject> record;
    // Only a rated game against the engine is recorded, and game_recorded keeps it from being
    // counted twice. In other cases the record stays empty and is shown that way.
    if (!game_recorded && m_hooks.record_finished_game && rated_game && game_mode == QLatin1String("human_vs_zel")) {
        record = m_hooks.record_finished_game(g);
        game_recorded = true;
        m_hooks.game_recorded(g, record);
    }
    show_game_result(result, QStringLiteral("time forfeit"), record, false);
    if (official_time_forfeit_free_pgn)
        m_view.set_talk_text(msg("forfeit_continuation", {{QStringLiteral("side"), msg(loser == Side::White ? "white" : "black")}}));
    m_clock.begin_informal_continuation(loser);
    // From here the game counts as running again, while official_game_over and official_result
    // keep the outcome already settled.
    game_active = true;
    game_finished = false;
    m_clock.arm_after_turn_tolerance();
    refresh();
}

// Closes the game played on after a flag fall. Whatever happened on the board since then, the
// result shown and emitted is the official one from the time forfeit.
void GameController::_end_informal_time_continuation()
{
    _stop_runner();
    m_clock.stop();
    m_clock.cancel_clock_start();
    game_finished = true;
    game_active = false;
    informal_time_continuation = false;
    m_clock.end_informal_continuation();
    if (official_time_forfeit_free_pgn && m_hooks.archive_game)
        m_hooks.archive_game(_finished_game(official_result, QStringLiteral("time forfeit")));
    show_game_result(official_result, official_termination_reason, std::nullopt, true);
    emit gameFinished(official_result, official_termination_reason);
    refresh();
}

QString GameController::describe_time_control() const
{
    return msg("time_control") + QStringLiteral(": ") + m_clock.describe_time_control_value();
}

bool GameController::apply_time_control(const TimeControlFields &fields)
{
    Settings &s = m_session.settings();
    // The grace and the continuation are taken even when the control itself is refused.
    bool ok = false;
    // Text that is not a whole number, an empty field included, clears ok and gives a tolerance of
    // 1000 ms.
    const int tolerance = fields.tolerance.trimmed().toInt(&ok);
    m_clock.set_turn_tolerance_ms(ok ? tolerance : 1000);
    continue_after_time = fields.continueAfterTime;
    // Read back from the clock rather than from the field, so the settings hold the value really
    // in use.
    s.clock_turn_tolerance_ms = m_clock.clock_turn_tolerance_ms();
    s.continue_after_time = continue_after_time;
    QString error;
    const auto choice = TimeControlForm::read(fields, &error);
    if (!choice) {
        // The form reports its error as a message key, which msg() turns into the text for the
        // user.
        m_view.set_talk_text(msg(error.toLatin1().constData()));
        // Saved even on refusal, because the tolerance and the continuation choice above have
        // already changed.
        m_session.save_settings();
        return false;
    }
    if (choice->phases)
        m_clock.set_phased_time_control(choice->phaseList);
    else if (choice->mode == QLatin1String("simple"))
        m_clock.set_simple_time_control(choice->minutes, choice->increment);
    else
        m_clock.set_delay_time_control(choice->mode, choice->minutes, choice->increment);
    // All control values are read back from the clock, so one block serves the phased, simple and
    // delay forms alike.
    s.time_control_mode = m_clock.time_control_mode();
    s.base_white_time_ms = m_clock.base_white_time_ms();
    s.base_increment_ms = m_clock.base_increment_ms();
    s.base_delay_ms = m_clock.delay_ms();
    s.time_control_phases = phasesToJson(m_clock.time_control_phases());
    m_view.set_talk_text(describe_time_control());
    m_session.save_settings();
    refresh();
    return true;
}

// ---------------------------------------------------------------- promotion

void GameController::request_promotion(ChessMove moveWithoutPiece, bool animate)
{
    // The clock is held while the person chooses. It is resumed below only if it was running and
    // no move came about; after a played move this function leaves it alone.
    const bool wasRunning = m_clock.pause();
    const int side = m_board.turn() == zel::WHITE ? 0 : 1;
    int piece = m_view.choose_promotion(side);
    // Codes outside 2 to 5, for example 0 or 6, become 5, so there is a promotion piece whatever
    // the view returns.
    if (piece < 2 || piece > 5)
        piece = 5;
    bool played = false;
    // A promotion begun through the board input is completed there. Otherwise the move is built
    // here from its squares and the piece, and played only if it is legal.
    if (m_input && m_input->promotion_pending()) {
        played = m_input->choose_promotion(zel::PieceType(piece));
    } else {
        const ChessMove m = zel::make_move(zel::PROMOTION, zel::from_sq(moveWithoutPiece), zel::to_sq(moveWithoutPiece),
                                           zel::PieceType(piece));
        played = m_board.isLegal(m) && execute_move(m, animate);
    }
    if (!played)
        m_clock.resume_if(wasRunning);
}

bool GameController::board_locked() const
{
    // Tested first because both states override the locks below: a study may be edited and an
    // informal game played on, even with a loaded game showing.
    if (study_edit_mode || informal_time_continuation)
        return false;
    // A set-up position outside the study board is only looked at until a game is started from it.
    if (setup_position_active && !study_board_active)
        return true;
    if (pgn_game_shown)
        return true;
    return game_finished;
}

bool GameController::engine_blocks_input() const
{
    if (study_edit_mode && !game_active)
        return false;  // study moves, whatever the mode selector shows
    if (game_mode == QLatin1String("human_vs_human"))
        return false;
    if (game_mode == QLatin1String("personality_match"))
        return true;
    // Against the engine, input waits for a search, for a move still being animated, and for the
    // person's turn. Without an active game the turn does not matter.
    return is_engine_thinking || move_transition_pending || (game_active && !is_person_turn());
}

bool GameController::premove_allowed() const
{
    // Premoves exist only against the engine and only while the person is not to move. An informal
    // continuation counts as a running game even if a loaded game is marked as shown.
    return game_mode == QLatin1String("human_vs_zel") && (game_active || informal_time_continuation) && !game_finished
           && (!pgn_game_shown || informal_time_continuation) && !is_person_turn();
}

zel::Color GameController::person_color() const
{
    return person_side() == Side::White ? zel::WHITE : zel::BLACK;
}

// ---------------------------------------------------------------- primary action and selectors

GameController::PrimaryAction GameController::primary_action() const
{
    // Asked before the game itself, because a match also has an active game and would otherwise
    // offer to resign instead of to stop.
    if (game_mode == QLatin1String("personality_match") && automatic_match_running)
        return PrimaryAction::StopMatch;
    if (game_active && !game_finished)
        return PrimaryAction::Resign;
    return PrimaryAction::NewGame;
}

void GameController::handle_primary_action()
{
    // The action is worked out anew at the press, so it follows the state of the game at that
    // moment.
    switch (primary_action()) {
    case PrimaryAction::StopMatch:
        // A tournament may first ask for the stopped game's result.
        if (!(m_hooks.stop_match_requested && m_hooks.stop_match_requested()))
            stop_match(true);
        break;
    case PrimaryAction::Resign: resign_game(); break;
    case PrimaryAction::NewGame: start_new_game(); break;
    }
}

bool GameController::selectors_enabled() const
{
    return !(game_active && !game_finished) && !tournament_controls_locked && !study_board_active;
}

ContextControls GameController::context_controls(bool reviewRunning) const
{
    ContextControls c;
    if (game_running() || tournament_controls_locked || tournament_game_pending) {
        // Live analysis runs beside a game only between engines, where the setting allows it.
        c.analysis = game_mode == QLatin1String("personality_match")
                     && m_session.settings().enable_nonhuman_match_live_analysis;
        // Against the engine a game can be saved only on the person's turn; with two persons at
        // any time during play.
        c.save_game = game_running() && (game_mode == QLatin1String("human_vs_human") || is_person_turn());
        return c;
    }
    c.pgn_save = true;
    c.analysis = true;
    c.comment = true;
    c.unlock = true;
    c.review = true;
    // While a review runs, nothing that would replace the game under it is offered: no loading,
    // study or tournament.
    if (!reviewRunning) {
        c.pgn_load = true;
        c.load_game = true;
        // Stays available on the study board itself, whatever setup_position_allowed() says.
        c.study = study_board_active || setup_position_allowed();
        c.tournament = !study_board_active;
    }
    return c;
}

void GameController::on_mode_changed(const QString &mode)
{
    if (study_board_active || !selectors_enabled())
        return;
    if (mode != QLatin1String("human_vs_zel") && mode != QLatin1String("human_vs_human")
        && mode != QLatin1String("personality_match"))
        return;
    game_mode = mode;
    if (mode == QLatin1String("human_vs_human")) {
        // With two persons no side belongs to "the" person, so the colour is set to auto and the
        // rating is switched off.
        human_side = QStringLiteral("auto");
        rated_game = false;
    } else if (mode == QLatin1String("human_vs_zel")) {
        // Takes the colour last chosen in free play, which the auto value above does not touch.
        // Playing Black, switching to two persons and back gives Black again; anything else counts
        // as White.
        human_side = free_play_human_side == QLatin1String("black") ? QStringLiteral("black") : QStringLiteral("white");
    }
    Settings &s = m_session.settings();
    // The match mode is not saved: going from human_vs_zel to personality_match leaves
    // human_vs_zel in the settings.
    s.game_mode = mode == QLatin1String("personality_match") ? s.game_mode : mode;
    s.human_side = human_side;
    s.rated_game = rated_game;
    m_model.setFlipped(board_flipped());
    _cancel_engine_activity();
    m_session.save_settings();
    refresh();
}

void GameController::on_color_changed(const QString &color)
{
    if (game_mode == QLatin1String("human_vs_human") || !selectors_enabled())
        return;
    if (color != QLatin1String("white") && color != QLatin1String("black"))
        return;
    human_side = color;
    // Kept beside human_side so that on_mode_changed() can bring the choice back.
    free_play_human_side = color;
    m_session.settings().human_side = color;
    m_session.settings().free_play_human_side = color;
    m_model.setFlipped(board_flipped());
    _cancel_engine_activity();
    m_session.save_settings();
    refresh();
}

void GameController::on_personality_changed(const QString &personality)
{
    if (personality.trimmed().isEmpty() || (game_active && !game_finished))
        return;
    current_personality = readPersonalityInfo(m_personalityDir, personality.trimmed(), &m_session.personalityRatings());
    Settings &s = m_session.settings();
    s.current_personality = current_personality.name;
    if (!current_personality.elo.isEmpty())
        s.current_personality_elo = current_personality.elo;
    m_session.send_personality(m_session.playing(), current_personality.name);
    m_session.save_settings();
    refresh();
}

// False means refused because a game is running. With two persons the call succeeds, but the value
// is forced to unrated.
bool GameController::on_rated_changed(bool rated)
{
    if (game_active && !game_finished)
        return false;
    if (game_mode == QLatin1String("human_vs_human"))
        rated = false;
    rated_game = rated;
    m_session.settings().rated_game = rated;
    m_session.save_settings();
    refresh();
    return true;
}

bool GameController::on_chess960_changed(bool enabled)
{
    if (game_active && !game_finished)
        return false;
    chess960_enabled = enabled;
    m_session.settings().chess960_enabled = enabled;
    _freeze_chess960_start(enabled, std::nullopt, QString());
    _reset_board_for_new_game();
    _configure_engine_for_variant(m_session.playing());
    _configure_engine_for_variant(m_session.analysis());
    m_session.save_settings();
    refresh();
    return true;
}

// ---------------------------------------------------------------- set-up positions

bool GameController::setup_position_allowed() const
{
    return !game_active && game_mode != QLatin1String("personality_match") && !tournament_controls_locked
           && !tournament_game_pending;
}

// Replaces whatever is on the board with a position that has no history. The FEN is parsed first,
// so an unreadable one returns false with everything left as it was.
bool GameController::activate_setup_position(const QString &fen, bool study)
{
    auto b = ChessBoard::fromFen(fen.trimmed());
    if (!b)
        return false;
    if (m_hooks.stop_analysis_for_new_context)
        m_hooks.stop_analysis_for_new_context();
    _cancel_engine_activity();
    if (EngineClient *a = m_session.analysis())
        a->stop_analysis();
    // The match, the runner and both engines are stopped before the board is replaced, so none of
    // them goes on working for the old game.
    stop_match(true);
    _stop_runner();
    m_board = ChessBoard::fromFen(b->fen()).value_or(*b);
    move_history.clear();
    move_clock_history.clear();
    move_uci_info.clear();
    undo_stack.clear();
    redo_stack.clear();
    pgn_game_shown = false;
    // Loading a position while the study board is open keeps it open, even when the caller did not
    // ask for a study.
    const bool studyOn = study || study_board_active;
    study_edit_mode = studyOn;
    study_board_active = studyOn;
    game_active = false;
    game_finished = false;
    m_clock.stop();
    m_clock.cancel_clock_start();
    setup_position_active = true;
    last_move_from.reset();
    last_move_to.reset();
    m_model.clearManualAnnotations();
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    m_model.setBoard(m_board);
    m_model.setLastMove(std::nullopt, std::nullopt);
    m_model.updateCaptured(m_board, {});
    refresh();
    return true;
}

bool GameController::load_fen_from_entry(const QString &text)
{
    if (!setup_position_allowed())
        return false;
    // Checked ahead of activate_setup_position() so that a bad entry gets a message and does not
    // end a running analysis.
    if (!ChessBoard::isValidFen(text.trimmed())) {
        m_view.set_talk_text(msg("invalid_fen_position"));
        return false;
    }
    if (!activate_setup_position(text))
        return false;
    m_view.set_talk_text(msg("fen_position_loaded"));  // an earlier error is gone
    return true;
}

// ---------------------------------------------------------------- play from here

bool GameController::play_from_here_allowed() const
{
    // Looks at the board being shown, which may be a browsed move rather than the latest one. A
    // position where the game is already over is refused.
    return !game_running() && !study_board_active && !tournament_controls_locked && !tournament_game_pending
           && !tournament_game && !boardEnd(m_model.board(), EndRules::MainBoard);
}

bool GameController::play_from_here()
{
    if (!play_from_here_allowed()) {
        m_view.set_talk_text(msg("play_from_here_refused"));
        return false;
    }
    // The shown position without its history: a browsed move, a set-up or FEN position.
    const auto start = ChessBoard::fromFen(m_model.board().fen());
    if (!start)
        return false;
    const bool white = start->turn() == zel::WHITE;
    if (game_mode == QLatin1String("personality_match")) {
        automatic_match_running = false;
        game_mode = QStringLiteral("human_vs_zel");
    }
    // Against the engine the person plays the side to move; a position is never rated
    // (a won position set up by hand would be a free rating).
    if (game_mode == QLatin1String("human_vs_zel"))
        human_side = white ? QStringLiteral("white") : QStringLiteral("black");
    rated_game = false;
    // The initial position itself needs no start of its own (no SetUp in the PGN), unless
    // a Chess960 choice would otherwise draw a start of its own.
    m_nextStartFen = start->fen() == ChessBoard::StartFen && !chess960_enabled ? QString() : start->fen();
    start_new_game();
    // Whether the start worked is read from the game state; without a running game no success
    // message appears.
    if (!game_running())
        return false;
    m_view.set_talk_text(msg("play_from_here_started",
                             {{QStringLiteral("turn"), msg(white ? "board_white_to_move" : "board_black_to_move")}}));
    return true;
}

// ---------------------------------------------------------------- plates and title

QString GameController::talk_speaker(TalkClient client, const QString &engineName) const
{
    // A loaded game's plates name its own players, so they cannot tell which engine is talking;
    // the engine's name is used.
    if (client == TalkClient::Other || (pgn_game_shown && pgn_plates))
        return engineName;
    if (game_mode == QLatin1String("personality_match")) {
        // With the person in the pairing, the one engine plays the other side.
        std::optional<Side> side;
        // Index 0 is White and 1 is Black. If the person has White, the engine speaks as Black,
        // whichever client it uses; with two engines the primary client speaks for White.
        if (match_personalities[0] == kHuman)
            side = Side::Black;
        else if (match_personalities[1] == kHuman)
            side = Side::White;
        else
            side = client == TalkClient::Primary ? Side::White : Side::Black;
        return plate(*side).name;
    }
    if (game_mode == QLatin1String("human_vs_zel") && client == TalkClient::Primary)
        return plate(person_side() == Side::White ? Side::Black : Side::White).name;
    return engineName;
}

// Name, rating and country for one side. The first case that fits wins: plates of a loaded game,
// two persons, a match pairing, then the person, an external engine or the current personality.
GameController::Plate GameController::plate(Side side) const
{
    Plate p;
    if (pgn_game_shown && pgn_plates)
        return (*pgn_plates)[int(side)];
    if (game_mode == QLatin1String("human_vs_human")) {
        p.name = side == Side::White ? QStringLiteral("ChessPlayer 1") : QStringLiteral("ChessPlayer 2");
        p.country = QStringLiteral("pawn");
        return p;
    }
    if (game_mode == QLatin1String("personality_match")) {
        const QString id = match_personalities[int(side)];
        if (id == kHuman) {
            p.name = _player_name();
            p.rating = QString::number(m_session.settings().player_elo);
            p.country = m_session.settings().player_country;
            return p;
        }
        // The prefix marks an external engine. The hook fills in the details if it knows the id;
        // otherwise the name is the id without its four-character prefix, so "ext:abc" gives
        // "abc", with an unknown rating.
        if (id.startsWith(QLatin1String("ext:"))) {
            if (m_hooks.registered_participant && m_hooks.registered_participant(id, p.name, p.rating, p.country))
                return p;
            p.name = id.mid(4);
            p.rating = QStringLiteral("?");
            p.country = QStringLiteral("pawn");
            return p;
        }
        const PersonalityInfo info = readPersonalityInfo(m_personalityDir, id, &m_session.personalityRatings());
        p.name = info.display;
        p.rating = info.elo;
        p.country = info.country;
        return p;
    }
    if (person_side() == side) {
        p.name = _player_name();
        p.rating = QString::number(m_session.settings().player_elo);
        p.country = m_session.settings().player_country;
        return p;
    }
    if (!active_external_engine_id.isEmpty()) {
        p.name = active_external_engine_name.isEmpty() ? active_external_engine_id : active_external_engine_name;
        // A registered engine without a rating shows the default rating.
        p.rating = active_external_engine_elo.trimmed().isEmpty() ? QStringLiteral("1200") : active_external_engine_elo;
        p.country = active_external_engine_country.isEmpty() ? QStringLiteral("pawn") : active_external_engine_country;
        return p;
    }
    p.name = current_personality.display;
    p.rating = current_personality.elo;
    p.country = current_personality.country;
    return p;
}

QString GameController::window_title(const QString &version) const
{
    QString title = QStringLiteral("ZEL Tavrel Chess ") + version;
    QString context;
    // The order decides when several states hold: a set-up position comes before a loaded game,
    // and both come before a match, a tournament or a game in play.
    if (setup_position_active)
        context = msg("title_setup_analysis");
    else if (pgn_game_shown)
        context = msg("title_pgn_analysis");
    else if (game_mode == QLatin1String("personality_match") && automatic_match_running)
        context = msg("title_engine_vs_engine");
    else if (tournament_game_pending)
        context = msg("title_tournament");
    else if (game_mode == QLatin1String("human_vs_human") && game_active)
        context = msg("title_local_game");
    else if (game_mode == QLatin1String("human_vs_zel") && game_active)
        context = rated_game ? msg("title_rated") : msg("title_casual");
    // Outside these situations the title is just the program name and version, without players.
    if (context.isEmpty())
        return title;
    auto plateText = [this](Side s) {
        const Plate p = plate(s);
        QString t = p.name.isEmpty() ? QStringLiteral("?") : p.name;
        // An empty or unknown rating is left out, so a plate reads "Name 1200 CSR" or just "Name".
        if (!p.rating.isEmpty() && p.rating != QLatin1String("?"))
            t += QLatin1Char(' ') + p.rating + QStringLiteral(" CSR");
        return t;
    };
    return title + QStringLiteral(" - ") + plateText(Side::White) + QStringLiteral(" vs ") + plateText(Side::Black)
           + QStringLiteral(" - ") + context;
}

// ---------------------------------------------------------------- GUI book and study board

void GameController::dispatch_engine_turn()
{
    if (!game_active || game_finished || _is_over())
        return;
    if (game_mode == QLatin1String("personality_match")) {
        _request_match_move(side_to_move());
        return;
    }
    // The thinking flag keeps a second request from going out while the engine is still busy with
    // this turn.
    if (game_mode == QLatin1String("human_vs_zel") && !is_person_turn() && !is_engine_thinking)
        _request_engine_move();
}

void GameController::complete_move_transition()
{
    if (!move_transition_pending)
        return;
    m_model.setAnimating(false);
    // The side now to move is the opponent of the one that just moved, so the mover is passed on.
    _finish_move_animation_transition(other(side_to_move()));
}

// Returns to an empty record and the normal starting position. The runner and the engine are
// stopped before the board changes, and every flag that could lock the board is cleared, so a new
// game can begin.
void GameController::leave_study_board()
{
    _stop_runner();
    _cancel_engine_activity();
    study_board_active = false;
    study_edit_mode = false;
    setup_position_active = false;
    pgn_game_shown = false;
    game_active = false;
    game_finished = false;
    m_clock.stop();
    m_clock.cancel_clock_start();
    m_board = ChessBoard();
    _clear_move_record();
    m_model.clearManualAnnotations();
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    // Arrows and evaluation belong to the study position and would otherwise stay drawn over the
    // starting position.
    m_model.setStudyArrows({});
    m_model.setBoard(m_board);
    m_model.setLastMove(std::nullopt, std::nullopt);
    m_model.setEvaluation(std::nullopt);
    m_model.updateCaptured(m_board, {});
    refresh();
}
