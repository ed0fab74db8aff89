// The game controller's side of games on disk: leaving a game for browsing, showing a
// browsed position, and the state a saved game stores and restores.

#include "gamecontroller.h"

#include "persistence/savedgame.h"

#include <QJsonArray>

// Leaves the current game, finished or not, without giving it a result, and prepares the board for
// browsing. Everything that could still act by itself is stopped before the state is cleared.
void GameController::enter_pgn_review_mode()
{
    // A clock start may still be waiting. Left alone, it could set the clock running after the
    // game has been left.
    m_clock.cancel_clock_start();
    move_transition_pending = false;
    if (m_hooks.stop_analysis_for_new_context)
        m_hooks.stop_analysis_for_new_context();
    setup_position_active = false;
    study_edit_mode = false;
    study_board_active = false;
    if (game_mode == QLatin1String("personality_match"))
        automatic_match_running = false;
    _stop_runner();
    _cancel_engine_activity();
    // The second engine is also told directly to drop its pending work, so no answer meant for the
    // old game stays open there.
    if (EngineClient *second = m_session.second())
        second->cancel_pending();
    m_clock.stop();
    // Neither active nor finished: late answers fail the game_active test, and the browsed game
    // does not pass for one that has just ended here.
    game_active = false;
    game_finished = false;
    informal_time_continuation = false;
    m_clock.end_informal_continuation();
    undo_stack.clear();
    redo_stack.clear();
    clock_paused_by_saved_game_dialog = false;
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    m_model.setBadge(std::nullopt);
    m_model.setReviewArrows({});
    m_model.clearManualAnnotations();
    // This flag is what study_edit_allowed() and begin_pgn_study_board() ask for, so studying
    // becomes possible only from here on.
    pgn_game_shown = true;
    refresh();
}

// Shows the position after the given moves, replayed on a copy of the start. The move history of
// the controller is not changed.
void GameController::show_pgn_position(const ChessBoard &start, const QStringList &uciMoves, std::optional<int> from,
                                       std::optional<int> to)
{
    ChessBoard board = start;
    for (const QString &uci : uciMoves) {
        const auto m = board.parseUci(uci);
        // Replay stops at the first unreadable or illegal move, and the position reached so far is
        // shown. If the third of five moves is bad, the board stands after the second.
        if (!m || !board.isLegal(*m))
            break;
        board.push(*m);
    }
    m_board = board;
    // The marked squares come from the caller and are not derived from the moves, so either may be
    // empty, as at the start of a game.
    last_move_from = from;
    last_move_to = to;
    m_model.setSelection(std::nullopt);
    m_model.setBoard(m_board);
    m_model.setLastMove(from, to);
    m_model.updateCaptured(start, uciMoves);
    if (m_hooks.position_changed)
        m_hooks.position_changed();
}

bool GameController::study_edit_allowed() const
{
    // Once begin_pgn_study_board() has made a study board of the position, the switch is refused.
    return pgn_game_shown && !study_board_active && !game_active;
}

bool GameController::toggle_study_edit()
{
    if (!study_edit_allowed())
        return false;
    study_edit_mode = !study_edit_mode;
    // Drawings, premove and selection are dropped when switching either way, since they belong to
    // the kind of input that has just ended.
    m_model.clearManualAnnotations();
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    refresh();
    return true;
}

// Turns the browsed position into a study board. Unlike toggle_study_edit() it stops analysis and
// engines first and always ends with editing on, so calling it again does not switch editing off.
bool GameController::begin_pgn_study_board()
{
    if (!pgn_game_shown || game_active)
        return false;
    if (m_hooks.stop_analysis_for_new_context)
        m_hooks.stop_analysis_for_new_context();
    _cancel_engine_activity();
    setup_position_active = false;
    study_board_active = true;
    study_edit_mode = true;
    m_model.clearManualAnnotations();
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    refresh();
    return true;
}

// Tells whether the running game can be saved. messageKey must point to a string: it is written on
// each refusal and left untouched on success.
bool GameController::save_game_allowed(QString *messageKey) const
{
    // _is_over() also catches a game that the board has already decided but that is not yet marked
    // as finished.
    if (!game_active || game_finished || _is_over()) {
        *messageKey = QStringLiteral("save_game_finished_warning");
        return false;
    }
    if (game_mode != QLatin1String("human_vs_zel") && game_mode != QLatin1String("human_vs_human")) {
        *messageKey = QStringLiteral("save_game_human_only");
        return false;
    }
    // A saved game replays its moves from the standard or Chess960 start.
    if (!start_fen.isEmpty()) {
        *messageKey = QStringLiteral("save_game_from_position");
        return false;
    }
    return true;
}

// Collects what restore_saved_game() needs to continue the game. Keys and value forms must match
// those read there.
QJsonObject GameController::saved_game_state() const
{
    QJsonObject g;
    g.insert(QStringLiteral("fen"), m_board.fen());
    g.insert(QStringLiteral("move_history"), QJsonArray::fromStringList(move_history));
    QJsonObject clocks;
    // JSON object keys are text, so entry 12 is stored under "12". Times go in as double, the
    // number type of Qt's JSON, which holds whole milliseconds exactly up to 2^53.
    for (auto it = move_clock_history.cbegin(); it != move_clock_history.cend(); ++it)
        clocks.insert(QString::number(it.key()), double(it.value()));
    g.insert(QStringLiteral("move_clock_history"), clocks);
    QJsonObject infos;
    for (auto it = move_uci_info.cbegin(); it != move_uci_info.cend(); ++it) {
        QJsonObject info;
        for (auto f = it.value().cbegin(); f != it.value().cend(); ++f)
            info.insert(f.key(), f.value());
        infos.insert(QString::number(it.key()), info);
    }
    g.insert(QStringLiteral("move_uci_info"), infos);
    g.insert(QStringLiteral("white_time_ms"), double(m_clock.time_ms(Side::White)));
    g.insert(QStringLiteral("black_time_ms"), double(m_clock.time_ms(Side::Black)));
    g.insert(QStringLiteral("base_white_time_ms"), double(m_clock.base_white_time_ms()));
    g.insert(QStringLiteral("increment_ms"), double(m_clock.increment_ms()));
    g.insert(QStringLiteral("base_increment_ms"), double(m_clock.base_increment_ms()));
    g.insert(QStringLiteral("time_control_mode"), m_clock.time_control_mode());
    // Written only when there is a delay, so a saved game without this key has none.
    if (m_clock.delay_ms() > 0)
        g.insert(QStringLiteral("delay_ms"), double(m_clock.delay_ms()));
    QJsonArray phases;
    for (const TimePhase &p : m_clock.time_control_phases())
        phases.append(QJsonObject{{QStringLiteral("moves"), p.moves}, {QStringLiteral("minutes"), p.minutes}});
    g.insert(QStringLiteral("time_control_phases"), phases);
    QJsonArray state;
    for (const PhaseState &p : m_clock.phase_state())
        state.append(QJsonObject{{QStringLiteral("moves"), p.moves}, {QStringLiteral("phase"), p.phase}});
    g.insert(QStringLiteral("time_phase_state"), state);
    g.insert(QStringLiteral("clock_turn_tolerance_ms"), m_clock.clock_turn_tolerance_ms());
    g.insert(QStringLiteral("rated"), rated_game);
    g.insert(QStringLiteral("game_mode"), game_mode);
    g.insert(QStringLiteral("human_side"), human_side);
    g.insert(QStringLiteral("free_play_human_side"), free_play_human_side);
    g.insert(QStringLiteral("current_personality"), current_personality.name);
    g.insert(QStringLiteral("active_external_engine_id"), active_external_engine_id);
    g.insert(QStringLiteral("match_personalities"),
             QJsonArray{match_personalities[0], match_personalities[1]});
    g.insert(QStringLiteral("white_name"), plate(Side::White).name);
    g.insert(QStringLiteral("black_name"), plate(Side::Black).name);
    g.insert(QStringLiteral("chess960"), current_chess960_active);
    // Null stands for "no index", both outside Chess960 and when the Chess960 start has no known
    // number; zero would look like a real index.
    g.insert(QStringLiteral("chess960_index"),
             current_chess960_active && current_chess960_index ? QJsonValue(*current_chess960_index) : QJsonValue());
    g.insert(QStringLiteral("chess960_starting_fen"), current_chess960_active ? chess960_starting_fen : QString());
    return g;
}

// Restores a saved game in a fixed order: check board and opponent, stop what runs, set mode and
// clock, then position and history, and at last let the side to move continue. error must be
// valid, as it is written on failure.
bool GameController::restore_saved_game(const savedgame::Restorable &r, QString *error)
{
    // The position and the opponent first: when either fails, nothing has changed.
    const auto board = ChessBoard::fromFen(r.fen, r.chess960);
    if (!board) {
        *error = QStringLiteral("Invalid position");
        return false;
    }
    const QString opponentId = r.game.value(QStringLiteral("active_external_engine_id")).toString().trimmed();
    if (r.gameMode == QLatin1String("human_vs_zel")) {
        bool started = true;
        // The hook starts the opponent by its id. Without a hook only the own engine, with an
        // empty id, can be used.
        if (m_hooks.start_saved_game_opponent)
            started = m_hooks.start_saved_game_opponent(opponentId);
        else if (!opponentId.isEmpty())
            started = false;  // no registered engines here
        EngineClient *e = m_session.playing();
        // For the own engine a successful hook is not enough: the process must exist and be
        // running, or start now.
        if (started && opponentId.isEmpty())
            started = e && (e->isRunning() || e->start());
        if (!started) {
            *error = msg("saved_game_engine_unavailable");
            log(QStringLiteral(" [SavedGame] opponent engine unavailable: ")
                + (opponentId.isEmpty() ? QStringLiteral("own engine") : opponentId));
            return false;
        }
    }

    // 2. Leave what runs.
    m_clock.cancel_clock_start();
    // Pending transitions, analysis, runner and engine requests end before the first field is
    // overwritten. Otherwise a late answer could still act on the restored game.
    move_transition_pending = false;
    if (m_hooks.stop_analysis_for_new_context)
        m_hooks.stop_analysis_for_new_context();
    _stop_runner();
    _cancel_engine_activity();
    if (EngineClient *second = m_session.second())
        second->cancel_pending();
    automatic_match_running = false;
    m_clock.stop();

    // 4. Mode, sides, opponent, rated, time control.
    const QJsonObject &g = r.game;
    game_mode = r.gameMode;
    const QString side = g.value(QStringLiteral("human_side")).toString();
    // Two persons always get "auto". Against the engine everything but "black" is read as "white",
    // so a missing or damaged value still gives a valid side.
    human_side = game_mode == QLatin1String("human_vs_human") ? QStringLiteral("auto")
                 : side == QLatin1String("black")             ? QStringLiteral("black")
                                                              : QStringLiteral("white");
    free_play_human_side =
        g.value(QStringLiteral("free_play_human_side")).toString() == QLatin1String("black") ? QStringLiteral("black")
                                                                                            : QStringLiteral("white");
    const QString personality = g.value(QStringLiteral("current_personality")).toString().trimmed();
    // Without a stored name the personality already in use stays.
    if (!personality.isEmpty())
        current_personality = readPersonalityInfo(m_personalityDir, personality, &m_session.personalityRatings());
    active_external_engine_id = opponentId;
    const QJsonArray pair = g.value(QStringLiteral("match_personalities")).toArray();
    if (pair.size() == 2)
        match_personalities = {pair.at(0).toString(), pair.at(1).toString()};
    // Only games against the engine can be rated, whatever the stored flag says.
    rated_game = game_mode == QLatin1String("human_vs_zel") && g.value(QStringLiteral("rated")).toBool();
    const QJsonArray phases = g.value(QStringLiteral("time_control_phases")).toArray();
    std::optional<std::array<TimePhase, 3>> savedPhases;
    // The phases are taken only as a full set of three; with any other number the clock receives
    // no saved phases. Negative moves or minutes become 0.
    if (phases.size() == 3) {
        savedPhases.emplace();
        for (int i = 0; i < 3; ++i) {
            const QJsonObject p = phases.at(i).toObject();
            (*savedPhases)[size_t(i)] = TimePhase{std::max(0, p.value(QStringLiteral("moves")).toInt()),
                                                  std::max(0, p.value(QStringLiteral("minutes")).toInt())};
        }
    }
    m_clock.restore_control(r.timeControlMode, r.baseWhiteTimeMs, r.baseIncrementMs, r.incrementMs, r.delayMs, savedPhases);
    m_clock.set_turn_tolerance_ms(r.turnToleranceMs);
    const QJsonArray state = g.value(QStringLiteral("time_phase_state")).toArray();
    TimePhaseState phaseState{};
    // One entry per side, or both stay at zero. The phase number is held within 0 to 2 to fit the
    // three phases: a stored 5 becomes 2 and a stored -1 becomes 0.
    if (state.size() == 2)
        for (int i = 0; i < 2; ++i)
            phaseState[size_t(i)] = PhaseState{std::max(0, state.at(i).toObject().value(QStringLiteral("moves")).toInt()),
                                               std::clamp(state.at(i).toObject().value(QStringLiteral("phase")).toInt(), 0, 2)};
    m_clock.set_phase_state(phaseState);

    // 5-6. Variant, board, moves and their data, times; a fresh game state.
    current_chess960_active = r.chess960;
    chess960_enabled = r.chess960;
    current_chess960_index = r.chess960Index;
    chess960_starting_fen = r.chess960 ? r.chess960StartFen : QString();
    // save_game_allowed() refuses games with a set start position, so a restored game has none. A
    // value left over from an earlier game would also block saving this one again.
    start_fen.clear();
    m_nextStartFen.clear();
    m_board = *board;
    move_history = r.moveHistory;
    move_clock_history = r.clocks;
    move_uci_info.clear();
    for (auto it = r.moveInfo.cbegin(); it != r.moveInfo.cend(); ++it) {
        AnalysisInfo info;
        // The analysis map holds text only, so a value stored as a number is converted: 34 becomes
        // "34".
        for (auto f = it.value().constBegin(); f != it.value().constEnd(); ++f)
            info.insert(f.key(), f.value().isString() ? f.value().toString() : f.value().toVariant().toString());
        move_uci_info.insert(it.key(), info);
    }
    pending_move_uci_info.reset();
    // The remaining times are set after restore_control(), so the saved times are the last values
    // given to the clock.
    m_clock.set_time_ms(Side::White, r.whiteTimeMs);
    m_clock.set_time_ms(Side::Black, r.blackTimeMs);
    _reset_game_end_state();
    _reset_resignation_state();
    setup_position_active = false;
    study_edit_mode = false;
    pgn_game_shown = false;
    pgn_plates.reset();
    // Undo and redo steps are not part of a saved game, and those of the game just left would lead
    // back into the wrong position.
    undo_stack.clear();
    redo_stack.clear();
    clock_paused_by_saved_game_dialog = false;
    // Set only after the end and resignation state have been reset, so no leftover from the
    // previous game applies to an active one.
    game_active = true;
    last_move_from.reset();
    last_move_to.reset();
    if (!move_history.isEmpty()) {
        // A default board is enough here, because only the two squares are taken from the move.
        // "e2e4" shows the shortest length that names both.
        if (const auto m = ChessBoard().parseUci(move_history.last()); m && move_history.last().size() >= 4) {
            last_move_from = int(zel::from_sq(*m));
            last_move_to = int(zel::to_sq(*m));
        }
    }
    m_model.clearManualAnnotations();
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    m_model.setAnalysisArrows({});
    m_model.setReviewArrows({});
    m_model.setBadge(std::nullopt);
    m_model.setBoard(m_board);
    m_model.setLastMove(last_move_from, last_move_to);
    {
        // Captured pieces are worked out by comparison with the start, so Chess960 needs its own.
        // If its text cannot be read, the standard position is used.
        const ChessBoard start = r.chess960 ? ChessBoard::fromFen(r.chess960StartFen, true).value_or(ChessBoard())
                                            : ChessBoard();
        m_model.updateCaptured(start, move_history);
    }
    // The settings follow the restored game, so the file written by save_settings() below agrees
    // with what is on the board.
    Settings &s = m_session.settings();
    s.game_mode = game_mode;
    s.human_side = human_side;
    s.rated_game = rated_game;
    if (!current_personality.name.isEmpty())
        s.current_personality = current_personality.name;

    // 7. The opponent engine (started above) in character, the variant on both engines,
    // then the side to move continues.
    if (game_mode == QLatin1String("human_vs_zel") && active_external_engine_id.isEmpty())
        if (EngineClient *e = m_session.playing())
            m_session.send_personality(e, current_personality.name);
    _configure_engine_for_variant(m_session.playing());
    _configure_engine_for_variant(m_session.analysis());
    m_model.setFlipped(board_flipped());
    m_session.save_settings();
    refresh();
    // The side to move continues (its engine or the book asked, its clock armed).
    m_session.clock().single_shot(20, [this] {
        // This runs 20 ms after the method has returned. The game may have been ended or left in
        // the meantime, so its state is tested again before the runner starts.
        if (!game_active || game_finished)
            return;
        _start_runner(false);
    });
    return true;
}
