#include "gamecontroller.h"

#include "persistence/languagecatalog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

const QString kHuman = QStringLiteral("__human__");

QString resultFor(Side loser)
{
    return loser == Side::White ? QStringLiteral("0-1") : QStringLiteral("1-0");
}

std::optional<int> centipawns(const AnalysisInfo &info)
{
    if (info.value(QStringLiteral("score_type")) != QLatin1String("cp"))
        return std::nullopt;
    bool ok = false;
    const int v = info.value(QStringLiteral("score_val")).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<int> mateDistance(const AnalysisInfo &info)
{
    if (info.value(QStringLiteral("score_type")) != QLatin1String("mate"))
        return std::nullopt;
    bool ok = false;
    const int v = info.value(QStringLiteral("score_val")).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString terminationOf(const ChessBoard &b)
{
    switch (b.outcome().termination) {
    case Termination::Checkmate: return QStringLiteral("checkmate");
    case Termination::Stalemate: return QStringLiteral("stalemate");
    case Termination::InsufficientMaterial: return QStringLiteral("insufficient material");
    case Termination::SeventyFiveMoves: return QStringLiteral("seventyfive moves");
    case Termination::FivefoldRepetition: return QStringLiteral("fivefold repetition");
    case Termination::None: break;
    }
    if (b.repetitionCount() >= 3)
        return QStringLiteral("threefold repetition");
    return QStringLiteral("normal");
}

int materialOf(const zel::Position &pos, zel::Color c, int *pieces)
{
    static const int value[] = {0, 1, 3, 3, 5, 9, 0};
    int sum = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const zel::Piece p = pos.piece_on(zel::Square(sq));
        if (p == zel::NO_PIECE || zel::color_of(p) != c)
            continue;
        const int t = int(zel::type_of(p));
        if (t >= 1 && t <= 5) {
            sum += value[t];
            ++*pieces;
        }
    }
    return sum;
}

}  // namespace

PersonalityInfo readPersonalityInfo(const QString &personalityDir, const QString &name)
{
    PersonalityInfo info;
    info.name = name;
    info.display = name;
    QFile f(personalityDir + QLatin1Char('/') + name + QStringLiteral(".epr"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return info;
    QTextStream in(&f);
    static const QRegularExpression keyValue(QStringLiteral("^\\s*([A-Za-z_]+)\\s*=\\s*(.*?)\\s*$"));
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const auto m = keyValue.match(line);
        if (!m.hasMatch())
            continue;
        QString value = m.captured(2);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        const QString key = m.captured(1);
        if (key == QLatin1String("Name") && !value.trimmed().isEmpty())
            info.display = value.trimmed();
        else if (key == QLatin1String("Elo"))
            info.elo = value.trimmed();
        else if (key == QLatin1String("Country"))
            info.country = value.trimmed();
        else if (key == QLatin1String("Resign")) {
            bool ok = false;
            const int r = value.trimmed().toInt(&ok);
            info.resign = ok ? r : 0;
        }
    }
    return info;
}

GameController::GameController(GameSession &session, BoardModel &board, GameView &view, const QString &personalityDir,
                               QObject *parent)
    : QObject(parent),
      m_session(session),
      m_model(board),
      m_view(view),
      m_personalityDir(personalityDir),
      m_clock(session.clock()),
      m_rng(std::random_device{}())
{
    random01 = [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng); };
    const Settings &s = m_session.settings();
    game_mode = s.game_mode;
    human_side = s.human_side;
    free_play_human_side = s.free_play_human_side;
    rated_game = s.rated_game && game_mode == QLatin1String("human_vs_zel");
    chess960_enabled = s.chess960_enabled;
    personality_resign_enabled = s.personality_resign_enabled;
    engine_resign_enabled = s.engine_resign_enabled;
    engine_resign_threshold = s.engine_resign_threshold;
    engine_resign_after_moves = s.engine_resign_after_moves;
    continue_after_time = s.continue_after_time;
    current_personality = readPersonalityInfo(m_personalityDir, s.current_personality);
    if (current_personality.elo.isEmpty())
        current_personality.elo = s.current_personality_elo;

    m_clock.clock_turn_tolerance_ms = std::clamp(s.clock_turn_tolerance_ms, 0, 10000);
    if (s.time_control_mode == QLatin1String("phases")) {
        if (auto phases = phasesFromJson(s.time_control_phases))
            m_clock.set_phased_time_control(*phases);
    } else {
        m_clock.time_control_mode = QStringLiteral("simple");
        m_clock.base_white_time_ms = s.base_white_time_ms;
        m_clock.base_increment_ms = s.base_increment_ms;
        m_clock.increment_ms = s.base_increment_ms;
        m_clock.reset_for_new_game();
    }
    m_clock.side_to_move = [this] { return side_to_move(); };
    m_clock.may_run = [this] {
        return (game_active || informal_time_continuation) && !_is_over();
    };
    connect(&m_clock, &GameClock::timeExpired, this, &GameController::_on_time_expired);
    connect(&m_clock, &GameClock::lowTimeWarning, this, [this](Side, int) { sound(QStringLiteral("tenseconds")); });
    connect(&m_clock, &GameClock::phaseAdvanced, this, [this](Side side, int minutes) {
        log(QStringLiteral(" Time phase advanced for %1: +%2 min").arg(sideName(side)).arg(minutes));
    });
    connect(&m_session, &GameSession::engineEnded, this, &GameController::on_engine_ended);
    connect(&m_session, &GameSession::engineClaim, this, &GameController::on_engine_claim);

    if (EngineClient *e = m_session.playing())
        e->setGuiCallback([this](int job, std::optional<QString> move, AnalysisInfo snap) {
            on_engine_move_ready(job, std::move(move), snap);
        });
    if (EngineClient *e = m_session.second())
        e->setGuiCallback([this](int job, std::optional<QString> move, AnalysisInfo snap) {
            on_match_engine_move_ready(Side::Black, job, std::move(move), snap);
        });
    _reset_resignation_state();
    m_model.setBoard(m_board);
    m_model.setFlipped(board_flipped());
    m_clock.start_ticking();
}

GameController::~GameController() = default;

// ---------------------------------------------------------------- small helpers

QString GameController::msg(const char *key, const TrValues &values) const
{
    return LanguageCatalog::instance().tr(m_session.settings().language, QString::fromLatin1(key), values);
}

void GameController::log(const QString &line) const
{
    m_session.log(line);
}

void GameController::sound(const QString &name) const
{
    if (m_hooks.play_sound)
        m_hooks.play_sound(name);
}

void GameController::refresh()
{
    m_view.refresh();
    emit stateChanged();
}

int GameController::randint(int lo, int hi)
{
    const double r = std::clamp(random01(), 0.0, 0.999999999);
    return lo + int(std::floor(r * (hi - lo + 1)));
}

bool GameController::_person_is(Side s) const
{
    if (game_mode == QLatin1String("human_vs_human"))
        return true;
    if (game_mode == QLatin1String("personality_match"))
        return false;
    return person_side() == s;
}

bool GameController::_engine_side_is(Side s) const
{
    return game_mode == QLatin1String("personality_match")
           || (game_mode == QLatin1String("human_vs_zel") && person_side() != s);
}

Side GameController::person_side() const
{
    return human_side == QLatin1String("black") ? Side::Black : Side::White;
}

bool GameController::is_person_turn() const
{
    return _person_is(side_to_move());
}

bool GameController::person_plays() const
{
    return game_mode != QLatin1String("personality_match");
}

EngineClient *GameController::_engine_for(Side s) const
{
    if (game_mode == QLatin1String("personality_match"))
        return s == Side::White ? m_session.playing() : m_session.second();
    return m_session.playing();
}

QString GameController::_participant(Side s) const
{
    if (game_mode == QLatin1String("personality_match"))
        return match_personalities[int(s)];
    if (_person_is(s))
        return kHuman;
    if (!active_external_engine_id.isEmpty())
        return QStringLiteral("ext:") + active_external_engine_id;
    return current_personality.name;
}

bool GameController::_own_personality_side(Side s) const
{
    if (game_mode == QLatin1String("personality_match"))
        return !match_personalities[int(s)].startsWith(QLatin1String("ext:"));
    if (game_mode == QLatin1String("human_vs_zel"))
        return person_side() != s && active_external_engine_id.isEmpty();
    return false;
}

QString GameController::_player_name() const
{
    const QString name = m_session.settings().player_name.trimmed();
    return name.isEmpty() ? QStringLiteral("Giocatore") : name;
}

bool GameController::board_flipped() const
{
    return game_mode == QLatin1String("human_vs_zel") && person_side() == Side::Black;
}

bool GameController::_is_over() const
{
    return m_board.outcome().termination != Termination::None || m_board.repetitionCount() >= 3;
}

// ---------------------------------------------------------------- engine activity

void GameController::_cancel_engine_activity()
{
    engine_request_id = 0;
    is_engine_thinking = false;
    match_request_ids = {0, 0};
    if (EngineClient *e = m_session.playing())
        e->cancel_pending();
    if (game_mode == QLatin1String("personality_match"))
        if (EngineClient *e = m_session.second())
            e->cancel_pending();
    if (m_hooks.cancel_book_move)
        m_hooks.cancel_book_move();
}

void GameController::_reset_game_end_state()
{
    game_recorded = false;
    game_finished = false;
    m_resigned = false;
    m_engineFailureHandled = false;
    last_game_result = QStringLiteral("*");
    last_game_termination = QStringLiteral("normal");
    informal_time_continuation = false;
    official_game_over = false;
    official_result = QStringLiteral("*");
    official_termination_reason = QStringLiteral("normal");
    official_time_forfeit_color.reset();
    official_time_forfeit_free_pgn = false;
    informal_time_comment_ply.reset();
    pgn_locked = false;
    m_clock.informal_continuation = false;
    m_clock.informal_forfeit_side.reset();
}

void GameController::_reset_resignation_state()
{
    resign_streaks = {0, 0};
    personality_resign_required_moves = {randint(7, 10), randint(7, 10)};
    engine_resign_streaks = {0, 0};
    engine_resign_last_counted_ply = {-1, -1};
    engine_resign_pending_move.reset();
}

void GameController::_freeze_chess960_start(bool enabled, std::optional<int> index, const QString &fen)
{
    current_chess960_active = false;
    current_chess960_index.reset();
    chess960_starting_fen.clear();
    if (!enabled)
        return;
    if (!fen.trimmed().isEmpty()) {
        auto b = ChessBoard::fromFen(fen.trimmed(), true);
        if (!b) {
            log(QStringLiteral(" [Chess960] invalid start position, standard game: ") + fen);
            return;
        }
        current_chess960_active = true;
        chess960_starting_fen = b->fen();
        current_chess960_index = index;
        return;
    }
    const int n = index ? std::clamp(*index, 0, 959) : randint(0, 959);
    const QString start = ChessBoard::chess960Fen(n);
    if (start.isEmpty())
        return;
    current_chess960_active = true;
    current_chess960_index = n;
    chess960_starting_fen = start;
}

void GameController::_configure_engine_for_variant(EngineClient *client)
{
    if (!client || !client->isRunning())
        return;
    client->set_chess960_position(current_chess960_active, chess960_starting_fen);
    if (!current_chess960_active || client->protocol() != QLatin1String("uci"))
        return;
    if (client->is_own_engine())
        client->set_option(QStringLiteral("Book"), false);
    for (const UciOption &o : client->uci_options()) {
        if (o.type != QLatin1String("check"))
            continue;
        QString folded;
        for (const QChar c : o.name.toLower())
            if (c.isLetterOrNumber())
                folded += c;
        if (folded.contains(QLatin1String("book")))
            client->set_option(o.name, false);
    }
}

void GameController::_reset_board_for_new_game()
{
    if (current_chess960_active) {
        if (auto b = ChessBoard::fromFen(chess960_starting_fen, true))
            m_board = *b;
        else
            m_board = ChessBoard();
    } else {
        m_board = ChessBoard();
    }
    move_history.clear();
    move_clock_history.clear();
    move_uci_info.clear();
    pending_move_uci_info.reset();
    undo_stack.clear();
    redo_stack.clear();
    last_move_from.reset();
    last_move_to.reset();
    m_model.setSelection(std::nullopt);
    m_model.clearPremove();
    m_model.setLastMove(std::nullopt, std::nullopt);
    m_model.setBoard(m_board);
    m_model.updateCaptured(m_board, move_history);
}

void GameController::_request_engine_move(bool startClockNow)
{
    EngineClient *e = m_session.playing();
    if (!e || !e->isRunning()) {
        m_view.engine_failed(msg("engine_unavailable"));
        return;
    }
    const Side s = side_to_move();
    is_engine_thinking = true;
    engine_request_id = e->make_move(move_history, std::max<qint64>(100, m_clock.time_ms(Side::White)),
                                     std::max<qint64>(100, m_clock.time_ms(Side::Black)), m_clock.increment_ms,
                                     m_clock.increment_ms, m_clock.moves_to_go_for_color(s));
    if (startClockNow)
        m_clock.start_now();
    else
        m_clock.arm_after_turn_tolerance();
}

void GameController::_request_match_move(Side side)
{
    EngineClient *e = _engine_for(side);
    if (!e || !e->isRunning()) {
        _end_match_engine_failure(side, QStringLiteral("engine not running"));
        return;
    }
    match_request_ids[int(side)] = e->make_move(move_history, m_clock.time_ms(Side::White), m_clock.time_ms(Side::Black),
                                                m_clock.increment_ms, m_clock.increment_ms,
                                                m_clock.moves_to_go_for_color(side));
    m_clock.arm_after_turn_tolerance();
}

// ---------------------------------------------------------------- new game

void GameController::start_new_game()
{
    // 1-2. Leave whatever was going on.
    m_clock.cancel_clock_start();
    move_transition_pending = false;
    if (study_board_active)
        return;
    if (m_hooks.stop_analysis_for_new_context)
        m_hooks.stop_analysis_for_new_context();
    setup_position_active = false;
    study_edit_mode = false;
    pgn_game_shown = false;
    m_model.clearManualAnnotations();
    m_model.clearPremove();
    m_model.setAnalysisArrows({});
    m_model.setReviewArrows({});
    m_model.setBadge(std::nullopt);

    // 3. Resignation state.
    _reset_resignation_state();

    // 4. A running automatic match ends; the person plays again.
    if (game_mode == QLatin1String("personality_match") && !tournament_game) {
        automatic_match_running = false;
        game_mode = QStringLiteral("human_vs_zel");
        human_side = (free_play_human_side == QLatin1String("black")) ? QStringLiteral("black") : QStringLiteral("white");
    }

    // 5. Fresh game state.
    _cancel_engine_activity();
    _reset_game_end_state();
    game_active = true;

    // 6. Variant: a frozen Chess960 start is reused while the choice stays on.
    if (!(chess960_enabled && current_chess960_active))
        _freeze_chess960_start(chess960_enabled, std::nullopt, QString());
    _configure_engine_for_variant(m_session.playing());
    _configure_engine_for_variant(m_session.analysis());
    if (game_mode == QLatin1String("personality_match"))
        _configure_engine_for_variant(m_session.second());

    // 7. Board, histories, analysis.
    _reset_board_for_new_game();
    last_analysis_data.reset();
    m_model.setEvaluation(std::nullopt);

    // 8. Clocks.
    m_clock.stop();
    m_clock.reset_for_new_game();

    // 9. Announce.
    if (game_mode == QLatin1String("human_vs_zel") && active_external_engine_id.isEmpty())
        m_session.send_personality(m_session.playing(), current_personality.name);
    m_view.set_talk_text(msg("new_game_started"));
    m_model.setFlipped(board_flipped());
    sound(QStringLiteral("scatter"));
    sound(QStringLiteral("game-start"));
    refresh();

    // 10. The engine opens when the person has Black.
    if (m_hooks.book_plays_next && m_hooks.book_plays_next())
        return;
    if (game_mode == QLatin1String("human_vs_zel") && person_side() == Side::Black)
        _request_engine_move(true);
}

void GameController::start_match_game(const QString &whiteId, const QString &blackId)
{
    if (study_board_active)
        return;
    game_mode = QStringLiteral("personality_match");
    match_personalities = {whiteId, blackId};
    automatic_match_running = true;
    rated_game = false;
    // The same steps as a new game, keeping the match mode.
    const bool keep = tournament_game;
    tournament_game = true;
    start_new_game();
    tournament_game = keep;
    game_mode = QStringLiteral("personality_match");
    automatic_match_running = true;
    if (EngineClient *second = m_session.second()) {
        if (!second->isRunning() && second->start())
            m_session.apply_engine_settings(second);
        second->setGuiCallback([this](int job, std::optional<QString> move, AnalysisInfo snap) {
            on_match_engine_move_ready(Side::Black, job, std::move(move), snap);
        });
        _configure_engine_for_variant(second);
    }
    for (Side s : {Side::White, Side::Black})
        if (!match_personalities[int(s)].startsWith(QLatin1String("ext:")))
            m_session.send_personality(_engine_for(s), match_personalities[int(s)]);
    m_model.setFlipped(false);
    refresh();
    if (!m_hooks.book_plays_next || !m_hooks.book_plays_next())
        _request_match_move(Side::White);
    m_clock.start_now();
}

void GameController::stop_match(bool /*keepDisplay*/)
{
    if (game_mode != QLatin1String("personality_match"))
        return;
    automatic_match_running = false;
    _cancel_engine_activity();
    if (game_active && !game_finished) {
        game_active = false;
        m_clock.stop();
    }
    refresh();
}

bool GameController::adjudicate_game(const QString &result)
{
    if (!game_active || game_finished)
        return false;
    if (result != QLatin1String("1-0") && result != QLatin1String("0-1") && result != QLatin1String("1/2-1/2"))
        return false;
    log(QStringLiteral(" [Match] adjudicated: ") + result);
    const QString termination = QStringLiteral("adjudication");
    _finish_game(result, termination, termination, termination, false);
    return true;
}

// ---------------------------------------------------------------- moves

bool GameController::execute_uci(const QString &uci, bool animate)
{
    const auto m = m_board.parseUci(uci);
    if (!m || !m_board.isLegal(*m))
        return false;
    return execute_move(*m, animate);
}

GameController::MoveState GameController::_capture_state() const
{
    MoveState st;
    st.fen = m_board.fen();
    st.moves = move_history;
    st.wtime = m_clock.time_ms(Side::White);
    st.btime = m_clock.time_ms(Side::Black);
    st.phases = m_clock.phase_state();
    st.lastFrom = last_move_from;
    st.lastTo = last_move_to;
    return st;
}

bool GameController::execute_move(ChessMove move, bool animate)
{
    // 1. Refusals.
    if ((game_finished && !informal_time_continuation) || move_transition_pending)
        return false;
    if (!m_board.isLegal(move))
        return false;
    // 2. Leave pending starts and half-made gestures.
    m_clock.cancel_clock_start();
    m_model.clearManualAnnotations();
    m_model.setSelection(std::nullopt);
    if (m_model.premoveSource() && !m_model.premove())
        m_model.clearPremove();
    // 3. The first move starts the game.
    if (!game_active) {
        game_active = true;
        setup_position_active = false;
        sound(QStringLiteral("scatter"));
        sound(QStringLiteral("game-start"));
    }
    // 4. Undo state before the move.
    const bool undoable = undo_allowed();
    std::optional<MoveState> before;
    if (undoable)
        before = _capture_state();
    // 5. What kind of move, then push it.
    const bool capture = m_board.isCapture(move);
    const bool castling = m_board.isCastling(move);
    const bool promotion = zel::kind_of(move) == zel::PROMOTION;
    const bool check = m_board.givesCheck(move);
    const Side mover = side_to_move();
    const QString uci = m_board.uci(move);
    const ChessBoard boardBefore = m_board;
    m_board.push(move);
    // 6. Sounds and speech.
    clock_paused_by_saved_game_dialog = false;
    if (m_hooks.speak_move)
        m_hooks.speak_move(boardBefore, move);
    if (castling)
        sound(QStringLiteral("castle"));
    else if (capture)
        sound(QStringLiteral("capture"));
    else if (check)
        sound(QStringLiteral("move-check"));
    else
        sound(QStringLiteral("move-self"));
    if (promotion)
        sound(QStringLiteral("promote"));
    // 7. Record.
    move_history.append(uci);
    const int ply = int(move_history.size());
    int from = int(zel::from_sq(move)), to = int(zel::to_sq(move));
    if (castling) {
        // Shown as the king's own two-square step on a standard board.
        const int rank = squareRank(from);
        if (!current_chess960_active)
            to = makeSquare(to > from ? 6 : 2, rank);
    }
    last_move_from = from;
    last_move_to = to;
    if (pending_move_uci_info) {
        move_uci_info.insert(ply, *pending_move_uci_info);
        pending_move_uci_info.reset();
    }
    if (m_hooks.move_played)
        m_hooks.move_played(boardBefore.turn(), ply, uci, boardBefore.fen());
    // 8. External engine resignation watches the position after an external engine's move.
    if (engine_resign_enabled && _engine_side_is(mover) && !_own_personality_side(mover))
        engine_resign_pending_move = std::make_pair(ply, mover);
    // 11. Undo stack.
    if (before) {
        undo_stack.emplace_back(*before, _capture_state());
        redo_stack.clear();
    }
    // 12. Show, stop the clock, animate.
    m_model.setBoard(m_board);
    m_model.setLastMove(last_move_from, last_move_to);
    m_model.updateCaptured(current_chess960_active ? *ChessBoard::fromFen(chess960_starting_fen, true) : ChessBoard(),
                           move_history);
    m_clock.stop();
    move_transition_pending = true;
    emit moveExecuted(uci);
    refresh();
    if (animate) {
        m_model.setAnimating(true);
        m_view.animate_move(from, to, [this, mover] {
            m_model.setAnimating(false);
            _finish_move_animation_transition(mover);
        });
    } else {
        _finish_move_animation_transition(mover);
    }
    return true;
}

void GameController::_finish_move_animation_transition(Side mover)
{
    // 1.
    if (!move_transition_pending)
        return;
    move_transition_pending = false;
    if (!game_active && !game_finished && !informal_time_continuation)
        return;
    // 2. Clock.
    m_clock.complete_clock_move(mover);
    move_clock_history.insert(int(move_history.size()), std::max<qint64>(0, m_clock.time_ms(mover)));
    // 3. Analysis follows the game.
    if (m_hooks.position_changed)
        m_hooks.position_changed();
    // 4. Premove and book.
    if (m_hooks.book_plays_next && !_is_over() && !is_person_turn() && m_hooks.book_plays_next())
        return;
    if (m_input) {
        if (game_mode == QLatin1String("human_vs_zel") && !_is_over() && m_input->play_queued_premove())
            return;
    } else if (game_mode == QLatin1String("human_vs_zel") && is_person_turn() && m_model.premove() && !_is_over()) {
        const ChessMove pm = *m_model.premove();
        m_model.clearPremove();
        if (m_board.isLegal(pm)) {
            refresh();
            execute_move(pm, false);
            return;
        }
    } else if (m_model.premoveSource() && !m_model.premove()) {
        m_model.clearPremove();
    }
    // 5-6. Next move.
    const bool over = _is_over();
    if (!over) {
        if (game_mode == QLatin1String("personality_match")) {
            _request_match_move(side_to_move());
        } else if (game_mode == QLatin1String("human_vs_human")) {
            m_clock.arm_after_turn_tolerance();
        } else if (!is_person_turn() && !informal_time_continuation) {
            _request_engine_move();
        } else if (!is_person_turn()) {
            _request_engine_move();
        } else {
            m_clock.arm_after_turn_tolerance();
        }
    }
    // 7.
    refresh();
    // 8-9.
    if (over && informal_time_continuation) {
        _end_informal_time_continuation();
        return;
    }
    if (over)
        _finish_game_by_board();
}

void GameController::_finish_game_by_board()
{
    const QString termination = terminationOf(m_board);
    const QString result =
        termination == QLatin1String("threefold repetition") ? QStringLiteral("1/2-1/2") : m_board.outcome().result();
    m_view.set_talk_text(msg("game_finished", {{QStringLiteral("result"), result}}));
    _finish_game(result, termination, termination, termination);
}

FinishedGame GameController::_finished_game(const QString &result, const QString &termination) const
{
    FinishedGame g;
    g.result = result;
    g.termination = termination;
    g.chess960 = current_chess960_active;
    g.chess960Index = current_chess960_index;
    g.startFen = current_chess960_active ? chess960_starting_fen : QString();
    g.moves = move_history;
    g.clocks = move_clock_history;
    g.moveInfo = move_uci_info;
    g.gameMode = game_mode;
    g.whiteId = _participant(Side::White);
    g.blackId = _participant(Side::Black);
    const Plate w = plate(Side::White), b = plate(Side::Black);
    g.whiteName = w.name;
    g.blackName = b.name;
    g.whiteRating = w.rating;
    g.blackRating = b.rating;
    g.rated = rated_game;
    g.timeControl = describe_time_control();
    return g;
}

void GameController::_finish_game(const QString &result, const QString &archiveTermination,
                                  const QString &recordTermination, const QString &shownTermination, bool showDialog)
{
    m_clock.stop();
    m_clock.cancel_clock_start();
    game_finished = true;
    game_active = false;
    _cancel_engine_activity();
    const FinishedGame g = _finished_game(result, archiveTermination);
    if (m_hooks.archive_game)
        m_hooks.archive_game(g);
    std::optional<QJsonObject> record;
    if (!game_recorded && m_hooks.record_finished_game && rated_game && game_mode == QLatin1String("human_vs_zel")) {
        FinishedGame r = g;
        r.termination = recordTermination;
        record = m_hooks.record_finished_game(r);
        game_recorded = true;
    }
    show_game_result(result, shownTermination, record, showDialog);
    if (game_mode == QLatin1String("personality_match") && !tournament_game)
        automatic_match_running = false;
    emit gameFinished(result, shownTermination);
    refresh();
}

void GameController::show_game_result(const QString &resultIn, const QString &termination,
                                      std::optional<QJsonObject> record, bool showDialog,
                                      const QString &continuationNote)
{
    // 1. Official values.
    QString result = resultIn;
    if (result != QLatin1String("1-0") && result != QLatin1String("0-1") && result != QLatin1String("1/2-1/2"))
        result = QStringLiteral("*");
    if (!official_game_over) {
        official_result = result;
        official_termination_reason = termination;
    }
    last_game_result = official_game_over ? official_result : result;
    last_game_termination = official_game_over ? official_termination_reason : termination;

    // 3. Summary.
    auto line = [&](Side s) {
        const Plate p = plate(s);
        QString rating = p.rating.isEmpty() ? QStringLiteral("?") : p.rating;
        return msg(s == Side::White ? "white" : "black") + QStringLiteral(": ") + p.name + QStringLiteral(" — CSR ") + rating;
    };
    const QString summary = line(Side::White) + QLatin1Char('\n') + line(Side::Black);

    // 4. Who played and won.
    const bool personPlayed = person_plays() || (tournament_game && (match_personalities[0] == kHuman || match_personalities[1] == kHuman));
    const bool vsEngine = game_mode == QLatin1String("human_vs_zel");
    const Side winner = result == QLatin1String("1-0") ? Side::White : Side::Black;
    const bool decisive = result == QLatin1String("1-0") || result == QLatin1String("0-1");
    const bool personWon = vsEngine && decisive && winner == person_side();
    const bool personLost = vsEngine && decisive && winner != person_side();

    // 5. Sound.
    if (game_mode == QLatin1String("human_vs_human"))
        sound(decisive ? QStringLiteral("win") : QStringLiteral("end"));
    else if (game_mode == QLatin1String("personality_match"))
        sound(QStringLiteral("end"));
    else
        sound(personWon ? QStringLiteral("win") : QStringLiteral("end"));

    // 6. Title and message.
    GameResultView v;
    v.result = result;
    v.termination = termination;
    v.summary = summary;
    const QString colour = msg(winner == Side::White ? "white" : "black");
    const QString lower = termination.toLower();
    if (lower == QLatin1String("resignation") || lower == QLatin1String("white resigns") || lower == QLatin1String("black resigns")) {
        v.title = msg("resignation_result");
        v.message = personLost ? msg("you_resigned") : msg("color_wins_resignation", {{QStringLiteral("color"), colour}});
    } else if (lower == QLatin1String("time forfeit")) {
        v.title = personWon ? msg("win_on_time") : personLost ? msg("loss_on_time") : msg("time_up");
        v.message = personWon ? msg("you_win_time") : personLost ? msg("you_lose_time")
                                                                : msg("color_wins_time", {{QStringLiteral("color"), colour}});
    } else if (lower == QLatin1String("checkmate")) {
        v.title = msg("checkmate");
        v.message = personWon ? msg("you_win_mate") : personLost ? msg("you_lose_mate")
                                                                : msg("color_wins_mate", {{QStringLiteral("color"), colour}});
    } else {
        static const QMap<QString, const char *> reasons{
            {QStringLiteral("stalemate"), "stalemate"},
            {QStringLiteral("insufficient material"), "insufficient_material"},
            {QStringLiteral("fivefold repetition"), "fivefold_repetition"},
            {QStringLiteral("threefold repetition"), "threefold_repetition"},
            {QStringLiteral("seventyfive moves"), "seventyfive_moves"},
            {QStringLiteral("fifty moves"), "fifty_moves"}};
        v.title = msg("draw");
        v.message = msg("draw_reason", {{QStringLiteral("reason"), msg(reasons.value(lower, "draw_position"))}});
    }
    if (!continuationNote.isEmpty())
        v.message += QStringLiteral("\n\n") + continuationNote;
    v.mood = personWon ? GameResultView::Win : personLost ? GameResultView::Loss : GameResultView::Neutral;

    // 7. Rating line.
    if (record && personPlayed) {
        v.ratingLine = msg("csr_summary", {{QStringLiteral("before"), record->value(QStringLiteral("before")).toVariant().toString()},
                                          {QStringLiteral("after"), record->value(QStringLiteral("after")).toVariant().toString()},
                                          {QStringLiteral("delta"), record->value(QStringLiteral("delta")).toVariant().toString()}});
    } else if (personPlayed && !rated_game) {
        v.ratingLine = QStringLiteral("★ ") + msg("unrated");
    } else if (personPlayed) {
        v.ratingLine = msg("csr_unchanged", {{QStringLiteral("points"), QString::number(m_session.settings().player_elo)}});
    }
    m_lastResult = v;

    // 8. Spoken result.
    if (m_hooks.speak && m_session.settings().move_announcements)
        m_hooks.speak(v.title + QStringLiteral(". ") + v.message);

    // 9-10. Dialog and tournaments.
    const FinishedGame g = _finished_game(result, termination);
    auto notify = [this, g] {
        if (m_hooks.tournament_result)
            m_hooks.tournament_result(g);
    };
    const bool singleMatch = game_mode == QLatin1String("personality_match") && !tournament_game;
    if (showDialog && (personPlayed || singleMatch)) {
        ++m_resultDialogs;
        m_view.show_result_dialog(v, notify);
    } else {
        notify();
    }
    // 11. Review.
    if (!informal_time_continuation && m_hooks.schedule_auto_review)
        m_hooks.schedule_auto_review(g);
}

// ---------------------------------------------------------------- engine answers

void GameController::on_engine_move_ready(int job, std::optional<QString> bestMove, const AnalysisInfo &snapshot)
{
    if (game_mode == QLatin1String("personality_match")) {
        on_match_engine_move_ready(Side::White, job, std::move(bestMove), snapshot);
        return;
    }
    if (job != engine_request_id || !is_engine_thinking)
        return;
    engine_request_id = 0;
    is_engine_thinking = false;
    const Side engineSide = side_to_move();
    if (!snapshot.isEmpty()) {
        last_analysis_data = snapshot;
        last_playing_info_color = engineSide;
    }
    if (_maybe_personality_resigns(engineSide, snapshot))
        return;
    if (!bestMove || bestMove->isEmpty() || *bestMove == QLatin1String("(none)")) {
        m_view.set_talk_text(msg("engine_no_move"));
        refresh();
        return;
    }
    const auto m = m_board.parseUci(*bestMove);
    if (!m || !m_board.isLegal(*m)) {
        log(QStringLiteral(" Errore mossa motore: illegal or unreadable move '%1'").arg(*bestMove));
        refresh();
        return;
    }
    pending_move_uci_info = snapshot;
    execute_move(*m, true);
    _maybe_auto_draw_offer(snapshot);
    if (EngineClient *e = m_session.playing()) {
        const QStringList talk = e->get_info_strings();
        if (!talk.isEmpty() && !talk.last().isEmpty())
            m_view.set_talk_text(talk.last());
    }
}

void GameController::on_match_engine_move_ready(Side side, int job, std::optional<QString> bestMove,
                                                const AnalysisInfo &snapshot)
{
    if (game_mode != QLatin1String("personality_match") || job == 0 || job != match_request_ids[int(side)])
        return;
    match_request_ids[int(side)] = 0;
    if (game_finished || !game_active)
        return;
    if (_maybe_personality_resigns(side, snapshot))
        return;
    if (!bestMove || bestMove->isEmpty() || *bestMove == QLatin1String("(none)")) {
        log(QStringLiteral(" Errore match: no move from %1").arg(sideName(side)));
        _end_match_engine_failure(side, QStringLiteral("no move"));
        return;
    }
    const auto m = m_board.parseUci(*bestMove);
    if (side != side_to_move() || !m || !m_board.isLegal(*m)) {
        log(QStringLiteral(" Errore match: illegal move '%1' from %2").arg(*bestMove, sideName(side)));
        _end_match_engine_failure(side, QStringLiteral("illegal move"));
        return;
    }
    pending_move_uci_info = snapshot;
    execute_move(*m, true);
}

void GameController::_end_match_engine_failure(Side failing, const QString &reason)
{
    if (m_engineFailureHandled || game_finished)
        return;
    m_engineFailureHandled = true;
    log(QStringLiteral(" [Match] engine failure of %1: %2").arg(sideName(failing), reason));
    const QString result = resultFor(failing);
    m_clock.stop();
    game_finished = true;
    game_active = false;
    _cancel_engine_activity();
    const FinishedGame g = _finished_game(result, QStringLiteral("engine failure"));
    if (m_hooks.archive_game)
        m_hooks.archive_game(g);
    show_game_result(result, QStringLiteral("resignation"), std::nullopt);
    if (!tournament_game)
        automatic_match_running = false;
    emit gameFinished(result, QStringLiteral("engine failure"));
    refresh();
}

void GameController::on_engine_ended(EngineClient *client, const QString &exitCode)
{
    const QString message = msg("engine_stopped_unexpectedly",
                               {{QStringLiteral("name"), client ? client->engine_id_name() : QString()},
                                {QStringLiteral("code"), exitCode}});
    log(QStringLiteral(" [Engine] ") + message);
    if (game_mode == QLatin1String("personality_match") && game_active && !game_finished) {
        if (client == m_session.playing())
            _end_match_engine_failure(Side::White, QStringLiteral("engine ended"));
        else if (client == m_session.second())
            _end_match_engine_failure(Side::Black, QStringLiteral("engine ended"));
        return;
    }
    if (client == m_session.playing() && is_engine_thinking) {
        // The answer will never come: forget it; the game stays as it is.
        is_engine_thinking = false;
        engine_request_id = 0;
        m_clock.stop();
        m_view.engine_failed(message + QLatin1Char('\n') + msg("engine_restart_offer"));
        refresh();
        return;
    }
    if (client == m_session.playing())
        m_view.engine_failed(message);
}

// ---------------------------------------------------------------- engine claims

std::optional<Side> GameController::_claimant_side(EngineClient *client) const
{
    if (!client)
        return std::nullopt;
    if (game_mode == QLatin1String("personality_match")) {
        if (client == m_session.playing())
            return Side::White;
        if (client == m_session.second())
            return Side::Black;
        return std::nullopt;
    }
    if (game_mode == QLatin1String("human_vs_zel") && client == m_session.playing())
        return other(person_side());
    return std::nullopt;  // the analysis engine, or no engine plays
}

void GameController::_engine_resigns(Side side)
{
    log(QStringLiteral(" [Engine] %1 resigns - result %2").arg(sideName(side), resultFor(side)));
    _finish_game(resultFor(side), QStringLiteral("resignation"), QStringLiteral("resignation"),
                 QStringLiteral("resignation"));
}

void GameController::on_engine_claim(EngineClient *client, const QString &kind, const QString &detail)
{
    const std::optional<Side> side = _claimant_side(client);
    if (!side)
        return;
    log(QStringLiteral(" [Engine] claim from %1 (%2): %3 %4")
            .arg(client->engine_id_name(), sideName(*side), kind, detail)
            .trimmed());
    // After the end (or once the board has ended it, while the last move still lands)
    // a claim changes nothing: the rules already decided.
    if (!game_active || game_finished || _is_over())
        return;
    const bool match = game_mode == QLatin1String("personality_match");
    if (kind == QLatin1String("resign")) {
        _engine_resigns(*side);
        return;
    }
    if (kind == QLatin1String("offer_draw")) {
        if (match)
            return;  // no person to answer; play goes on
        const int ply = int(move_history.size());
        if (m_engineOfferPly >= 0 && ply >= m_engineOfferPly && ply < m_engineOfferPly + 10)
            return;
        m_engineOfferPly = ply;
        const QString opponent = plate(*side).name;
        if (m_view.ask_yes_no(msg("offer_draw"), msg("draw_offer_question", {{QStringLiteral("opponent"), opponent}})))
            _accept_draw();
        else
            m_view.blink_talk(msg("draw_offer_rejected"));
        return;
    }
    if (kind == QLatin1String("result")) {
        const QString claimed = detail.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).trimmed();
        if (claimed == resultFor(*side)) {  // it concedes
            _engine_resigns(*side);
            return;
        }
        if (claimed == QLatin1String("1/2-1/2") && m_board.canClaimDraw()) {
            const QString termination = m_board.canClaimThreefoldRepetition() ? QStringLiteral("threefold repetition")
                                                                             : QStringLiteral("fifty moves");
            _finish_game(claimed, termination, termination, termination);
            return;
        }
        log(QStringLiteral(" Errore mossa motore: result claim not borne out by the position: ") + detail);
        if (match) {
            _end_match_engine_failure(*side, QStringLiteral("false result claim ") + detail);
            return;
        }
        m_view.set_talk_text(msg("engine_claim_rejected", {{QStringLiteral("claim"), detail}}));
        refresh();
        return;
    }
    if (kind == QLatin1String("refused") || kind == QLatin1String("bad_move")) {
        const QString reason = kind == QLatin1String("refused") ? QStringLiteral("refused the legal move ") + detail
                                                                : QStringLiteral("unreadable move ") + detail;
        log(QStringLiteral(" Errore mossa motore: ") + reason);
        if (match) {
            _end_match_engine_failure(*side, reason);
            return;
        }
        // The engine will not answer this position: the game waits (its clock runs) and
        // the person can resign or start a new game.
        m_view.set_talk_text(msg("engine_move_problem", {{QStringLiteral("move"), detail}}));
        refresh();
    }
}

bool GameController::restart_engine(EngineClient *client)
{
    if (!client)
        return false;
    client->stop();
    if (!client->start()) {
        m_view.engine_failed(msg("engine_unavailable"));
        return false;
    }
    m_session.apply_engine_settings(client);
    if (client == m_session.playing() && active_external_engine_id.isEmpty())
        m_session.send_personality(client, current_personality.name);
    _configure_engine_for_variant(client);
    if (client == m_session.playing() && game_mode == QLatin1String("human_vs_zel") && game_active && !game_finished
        && !is_person_turn() && !move_transition_pending)
        _request_engine_move();
    refresh();
    return true;
}

// ---------------------------------------------------------------- resignation

bool GameController::_maybe_personality_resigns(Side side, const AnalysisInfo &snapshot)
{
    if (!personality_resign_enabled || !game_active || game_finished || !_own_personality_side(side))
        return false;
    const QString name = game_mode == QLatin1String("personality_match") ? match_personalities[int(side)]
                                                                         : current_personality.name;
    const int threshold = readPersonalityInfo(m_personalityDir, name).resign;
    const int i = int(side);
    if (threshold >= 0) {
        resign_streaks[i] = 0;
        return false;
    }
    bool resign = false;
    // A lone king resigns at once.
    int pieces = 0;
    materialOf(m_board.position(), side == Side::White ? zel::WHITE : zel::BLACK, &pieces);
    if (pieces == 0) {
        log(QStringLiteral(" Personality resign %1: only king remains").arg(sideName(side)));
        resign = true;
    } else {
        const auto cp = centipawns(snapshot);
        const double score = cp ? *cp / 100.0 : 0.0;
        if (!cp || score > threshold) {
            resign_streaks[i] = 0;
            return false;
        }
        ++resign_streaks[i];
        int required = personality_resign_required_moves[i];
        if (required < 7 || required > 10)
            required = std::clamp(required < 7 ? randint(7, 10) : required, 7, 10);
        personality_resign_required_moves[i] = required;
        log(QStringLiteral(" Resign check %1 score %2%3 threshold %4 streak %5/%6")
                .arg(sideName(side))
                .arg(score >= 0 ? QStringLiteral("+") : QString())
                .arg(score, 0, 'f', 2)
                .arg(threshold)
                .arg(resign_streaks[i])
                .arg(required));
        if (resign_streaks[i] < required)
            return false;
        if (random01() <= 0.35) {
            const int next = std::min(10, resign_streaks[i] + randint(1, 2));
            personality_resign_required_moves[i] = next;
            log(QStringLiteral(" Personality resign %1: chooses to continue; next check %2").arg(sideName(side)).arg(next));
            if (next <= resign_streaks[i])
                return false;
            return false;
        }
        resign = true;
    }
    if (!resign || m_resigned)
        return false;
    m_resigned = true;
    const QString result = resultFor(side);
    _finish_game(result, QStringLiteral("resignation"), QStringLiteral("resignation"), QStringLiteral("resignation"));
    return true;
}

void GameController::maybe_engine_resign_from_analysis(int whiteCp, int depth)
{
    if (!engine_resign_enabled || !game_active || game_finished || !engine_resign_pending_move || depth < 2)
        return;
    const auto [ply, side] = *engine_resign_pending_move;
    if (ply != int(move_history.size()) || engine_resign_last_counted_ply[int(side)] == ply)
        return;
    engine_resign_last_counted_ply[int(side)] = ply;
    engine_resign_pending_move.reset();
    if (!_engine_side_is(side) || _own_personality_side(side))
        return;
    const int threshold = int(std::lround(std::abs(engine_resign_threshold) * 100));
    const int required = std::max(1, engine_resign_after_moves);
    if (threshold == 0) {
        engine_resign_streaks = {0, 0};
        return;
    }
    const int own = side == Side::White ? whiteCp : -whiteCp;
    bool condition = own <= -threshold;
    const Side opp = other(side);
    const bool oppExternal = _engine_side_is(opp) && !_own_personality_side(opp);
    if (oppExternal)
        condition = condition && -own >= threshold;
    engine_resign_streaks[int(side)] = condition ? engine_resign_streaks[int(side)] + 1 : 0;
    auto typeOf = [&](Side s) {
        if (_person_is(s))
            return QStringLiteral("Human");
        return _own_personality_side(s) ? QStringLiteral("Personality") : QStringLiteral("ExternalEngine");
    };
    auto pawns = [](int cp) { return (cp >= 0 ? QStringLiteral("+") : QString()) + QString::number(cp / 100.0, 'f', 2); };
    log(QStringLiteral(" [RESIGN] whiteType=%1 blackType=%2 threshold=%3 requiredMoves=%4 whiteOwnScore=%5 "
                       "blackOwnScore=%6 whiteCounter=%7 blackCounter=%8 candidate=%9_EXTERNAL_ENGINE")
            .arg(typeOf(Side::White), typeOf(Side::Black), QString::number(threshold / 100.0, 'f', 2))
            .arg(required)
            .arg(pawns(whiteCp), pawns(-whiteCp))
            .arg(engine_resign_streaks[0])
            .arg(engine_resign_streaks[1])
            .arg(side == Side::White ? QStringLiteral("WHITE") : QStringLiteral("BLACK")));
    if (engine_resign_streaks[int(side)] < required)
        return;
    const QString result = resultFor(side);
    const QString words = side == Side::White ? QStringLiteral("White resigns") : QStringLiteral("Black resigns");
    log(QStringLiteral(" [RESIGN] External engine playing %1 resigns - result %2")
            .arg(side == Side::White ? QStringLiteral("White") : QStringLiteral("Black"), result));
    _finish_game(result, words, words, words);
}

void GameController::resign_game()
{
    if (informal_time_continuation && official_game_over) {
        _cancel_engine_activity();
        _end_informal_time_continuation();
        return;
    }
    if (game_mode == QLatin1String("personality_match") || game_finished || !game_active)
        return;
    const Side loser = game_mode == QLatin1String("human_vs_human") ? side_to_move() : person_side();
    _finish_game(resultFor(loser), QStringLiteral("resignation"), QStringLiteral("resignation"),
                 QStringLiteral("resignation"));
}

// ---------------------------------------------------------------- draws

std::optional<int> GameController::engine_score_for_offer() const
{
    if (!last_analysis_data || !last_playing_info_color)
        return std::nullopt;
    if (_person_is(*last_playing_info_color))
        return std::nullopt;
    if (auto cp = centipawns(*last_analysis_data))
        return *cp;
    if (auto mate = mateDistance(*last_analysis_data))
        return *mate > 0 ? 100000 : -100000;
    return std::nullopt;
}

bool GameController::quiet_position() const
{
    if (move_history.size() >= 60)
        return true;
    int wp = 0, bp = 0;
    const int w = materialOf(m_board.position(), zel::WHITE, &wp);
    const int b = materialOf(m_board.position(), zel::BLACK, &bp);
    return w == b && wp + bp <= 10;
}

bool GameController::draw_offer_enabled() const
{
    if (!game_active || game_finished || !person_plays() || informal_time_continuation)
        return false;
    if (game_mode == QLatin1String("human_vs_human"))
        return true;
    return game_mode == QLatin1String("human_vs_zel") && engine_score_for_offer().has_value();
}

void GameController::_accept_draw()
{
    m_view.blink_talk(msg("draw_offer_accepted"));
    _finish_game(QStringLiteral("1/2-1/2"), QStringLiteral("draw agreement"), QStringLiteral("draw agreement"),
                 QStringLiteral("draw agreement"));
}

void GameController::offer_draw()
{
    if (!draw_offer_enabled())
        return;
    const QString opponent = plate(other(person_side())).name;
    if (!m_view.ask_yes_no(msg("offer_draw"), msg("draw_offer_question", {{QStringLiteral("opponent"),
                                                                          opponent.isEmpty() ? QStringLiteral("Opponent") : opponent}}))) {
        m_view.blink_talk(msg("draw_offer_rejected"));
        return;
    }
    if (game_mode == QLatin1String("human_vs_human")) {
        _accept_draw();
        return;
    }
    const auto score = engine_score_for_offer();
    if (score && (*score <= -350 || (quiet_position() && *score == 0))) {
        _accept_draw();
        return;
    }
    m_view.blink_talk(msg("draw_offer_rejected"));
    refresh();
}

void GameController::_maybe_auto_draw_offer(const AnalysisInfo &snapshot)
{
    if (game_mode != QLatin1String("human_vs_zel") || !game_active || game_finished || move_history.size() < 25)
        return;
    const auto cp = centipawns(snapshot);
    draw_offer_zero_streak = (cp && *cp == 0) ? draw_offer_zero_streak + 1 : 0;
    const int ply = int(move_history.size());
    if (ply < draw_offer_next_ply || draw_offer_zero_streak < 3)
        return;
    draw_offer_next_ply = ply + randint(10, 25);
    const QString opponent = plate(other(person_side())).name;
    if (m_view.ask_yes_no(msg("offer_draw"), msg("draw_offer_question", {{QStringLiteral("opponent"), opponent}})))
        _accept_draw();
    else
        m_view.blink_talk(msg("draw_offer_rejected"));
}

// ---------------------------------------------------------------- undo and redo

bool GameController::undo_allowed() const
{
    return game_active && !game_finished && !rated_game
           && (game_mode == QLatin1String("human_vs_zel") || game_mode == QLatin1String("human_vs_human"));
}

void GameController::_restore_state(const MoveState &st)
{
    _cancel_engine_activity();
    m_clock.stop();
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
    for (auto it = move_clock_history.begin(); it != move_clock_history.end();)
        it = it.key() > ply ? move_clock_history.erase(it) : std::next(it);
    for (auto it = move_uci_info.begin(); it != move_uci_info.end();)
        it = it.key() > ply ? move_uci_info.erase(it) : std::next(it);
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    m_model.setBoard(m_board);
    m_model.setLastMove(last_move_from, last_move_to);
    m_model.updateCaptured(current_chess960_active ? *ChessBoard::fromFen(chess960_starting_fen, true) : ChessBoard(),
                           move_history);
}

void GameController::takeback_move()
{
    if (!undo_allowed() || undo_stack.empty() || move_transition_pending)
        return;
    _cancel_engine_activity();
    const int steps = (game_mode == QLatin1String("human_vs_zel") && is_person_turn() && undo_stack.size() > 1) ? 2 : 1;
    for (int i = 0; i < steps && !undo_stack.empty(); ++i) {
        auto entry = undo_stack.back();
        undo_stack.pop_back();
        redo_stack.push_back(entry);
        _restore_state(entry.first);
    }
    refresh();
}

void GameController::redo_move()
{
    if (!undo_allowed() || redo_stack.empty() || move_transition_pending)
        return;
    const int steps = (game_mode == QLatin1String("human_vs_zel") && redo_stack.size() > 1) ? 2 : 1;
    for (int i = 0; i < steps && !redo_stack.empty(); ++i) {
        auto entry = redo_stack.back();
        redo_stack.pop_back();
        undo_stack.push_back(entry);
        _restore_state(entry.second);
    }
    refresh();
}

// ---------------------------------------------------------------- time

void GameController::_on_time_expired(Side loser)
{
    if (!game_active || game_finished)
        return;
    const QString result = resultFor(loser);
    const bool personLoses = game_mode == QLatin1String("human_vs_human")
                             || (game_mode == QLatin1String("human_vs_zel") && person_side() == loser);
    if (continue_after_time && !tournament_game && personLoses) {
        _begin_informal_time_continuation(loser, result);
        return;
    }
    m_view.set_talk_text(msg("time_expired", {{QStringLiteral("winner"),
                                              loser == Side::White ? QStringLiteral("Nero") : QStringLiteral("Bianco")}}));
    _finish_game(result, QStringLiteral("time forfeit"), QStringLiteral("time forfeit"), QStringLiteral("time forfeit"));
}

void GameController::_begin_informal_time_continuation(Side loser, const QString &result)
{
    official_time_forfeit_free_pgn = !rated_game && !tournament_game;
    official_game_over = true;
    official_result = result;
    official_termination_reason = QStringLiteral("time forfeit");
    pgn_locked = !official_time_forfeit_free_pgn;
    informal_time_continuation = true;
    official_time_forfeit_color = loser;
    if (official_time_forfeit_free_pgn)
        informal_time_comment_ply = int(move_history.size());
    m_clock.stop();
    game_finished = true;
    game_active = false;
    const FinishedGame g = _finished_game(result, QStringLiteral("time forfeit"));
    if (!official_time_forfeit_free_pgn && m_hooks.archive_game)
        m_hooks.archive_game(g);
    std::optional<QJsonObject> record;
    if (!game_recorded && m_hooks.record_finished_game && rated_game && game_mode == QLatin1String("human_vs_zel")) {
        record = m_hooks.record_finished_game(g);
        game_recorded = true;
    }
    show_game_result(result, QStringLiteral("time forfeit"), record, false);
    if (official_time_forfeit_free_pgn)
        m_view.set_talk_text(msg(loser == Side::White ? "white" : "black")
                             + QStringLiteral(" forfeits on time - continuation by option"));
    m_clock.informal_continuation = true;
    m_clock.informal_forfeit_side = loser;
    game_active = true;
    game_finished = false;
    m_clock.arm_after_turn_tolerance();
    refresh();
}

void GameController::_end_informal_time_continuation()
{
    m_clock.stop();
    m_clock.cancel_clock_start();
    game_finished = true;
    game_active = false;
    informal_time_continuation = false;
    m_clock.informal_continuation = false;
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
    const int tolerance = fields.tolerance.trimmed().toInt(&ok);
    m_clock.clock_turn_tolerance_ms = ok ? std::clamp(tolerance, 0, 10000) : 1000;
    continue_after_time = fields.continueAfterTime;
    s.clock_turn_tolerance_ms = m_clock.clock_turn_tolerance_ms;
    s.continue_after_time = continue_after_time;
    QString error;
    const auto choice = TimeControlForm::read(fields, &error);
    if (!choice) {
        m_view.set_talk_text(msg(error.toLatin1().constData()));
        m_session.save_settings();
        return false;
    }
    if (choice->phases)
        m_clock.set_phased_time_control(choice->phaseList);
    else
        m_clock.set_simple_time_control(choice->minutes, choice->increment);
    s.time_control_mode = m_clock.time_control_mode;
    s.base_white_time_ms = m_clock.base_white_time_ms;
    s.base_increment_ms = m_clock.base_increment_ms;
    s.time_control_phases = phasesToJson(m_clock.time_control_phases);
    m_view.set_talk_text(describe_time_control());
    m_session.save_settings();
    refresh();
    return true;
}

// ---------------------------------------------------------------- promotion

void GameController::request_promotion(ChessMove moveWithoutPiece, bool animate)
{
    const bool wasRunning = m_clock.pause();
    const int side = m_board.turn() == zel::WHITE ? 0 : 1;
    int piece = m_view.choose_promotion(side);
    if (piece < 2 || piece > 5)
        piece = 5;
    bool played = false;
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
    if (study_edit_mode || informal_time_continuation)
        return false;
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
    return is_engine_thinking || move_transition_pending || (game_active && !is_person_turn());
}

bool GameController::premove_allowed() const
{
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
    if (game_mode == QLatin1String("personality_match") && automatic_match_running)
        return PrimaryAction::StopMatch;
    if (game_active && !game_finished)
        return PrimaryAction::Resign;
    return PrimaryAction::NewGame;
}

void GameController::handle_primary_action()
{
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

void GameController::on_mode_changed(const QString &mode)
{
    if (study_board_active || !selectors_enabled())
        return;
    if (mode != QLatin1String("human_vs_zel") && mode != QLatin1String("human_vs_human")
        && mode != QLatin1String("personality_match"))
        return;
    game_mode = mode;
    if (mode == QLatin1String("human_vs_human")) {
        human_side = QStringLiteral("auto");
        rated_game = false;
    } else if (mode == QLatin1String("human_vs_zel")) {
        human_side = free_play_human_side == QLatin1String("black") ? QStringLiteral("black") : QStringLiteral("white");
    }
    Settings &s = m_session.settings();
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
    current_personality = readPersonalityInfo(m_personalityDir, personality.trimmed());
    Settings &s = m_session.settings();
    s.current_personality = current_personality.name;
    if (!current_personality.elo.isEmpty())
        s.current_personality_elo = current_personality.elo;
    m_session.send_personality(m_session.playing(), current_personality.name);
    m_session.save_settings();
    refresh();
}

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
    stop_match(true);
    m_board = ChessBoard::fromFen(b->fen()).value_or(*b);
    move_history.clear();
    move_clock_history.clear();
    move_uci_info.clear();
    undo_stack.clear();
    redo_stack.clear();
    pgn_game_shown = false;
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
    if (!ChessBoard::isValidFen(text.trimmed())) {
        m_view.set_talk_text(QStringLiteral("Invalid FEN position."));
        return false;
    }
    return activate_setup_position(text);
}

// ---------------------------------------------------------------- plates and title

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
        if (id.startsWith(QLatin1String("ext:"))) {
            if (m_hooks.registered_participant && m_hooks.registered_participant(id, p.name, p.rating, p.country))
                return p;
            p.name = id.mid(4);
            p.rating = QStringLiteral("?");
            p.country = QStringLiteral("pawn");
            return p;
        }
        const PersonalityInfo info = readPersonalityInfo(m_personalityDir, id);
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
    if (context.isEmpty())
        return title;
    auto plateText = [this](Side s) {
        const Plate p = plate(s);
        QString t = p.name.isEmpty() ? QStringLiteral("?") : p.name;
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
    if (game_mode == QLatin1String("human_vs_zel") && !is_person_turn() && !is_engine_thinking)
        _request_engine_move();
}

void GameController::complete_move_transition()
{
    if (!move_transition_pending)
        return;
    m_model.setAnimating(false);
    _finish_move_animation_transition(other(side_to_move()));
}

void GameController::leave_study_board()
{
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
    move_history.clear();
    move_clock_history.clear();
    move_uci_info.clear();
    pending_move_uci_info.reset();
    undo_stack.clear();
    redo_stack.clear();
    last_move_from.reset();
    last_move_to.reset();
    m_model.clearManualAnnotations();
    m_model.clearPremove();
    m_model.setSelection(std::nullopt);
    m_model.setStudyArrows({});
    m_model.setBoard(m_board);
    m_model.setLastMove(std::nullopt, std::nullopt);
    m_model.setEvaluation(std::nullopt);
    m_model.updateCaptured(m_board, {});
    refresh();
}
