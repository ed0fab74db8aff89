/*
 * Runs the game on the main board: it takes moves from a person, an engine or the book, passes
 * them through the game runner and shows the result. A move goes from execute_move() to the side's
 * player and the runner, comes back to _on_runner_ply() to be recorded and drawn, and once the
 * animation is over _finish_move_animation_transition() lets the runner go on to _on_turn() or
 * _on_runner_end(). The controller keeps its own m_board and move_history beside the runner's
 * board, so a runner has to be started again when the two differ. Flags such as
 * move_transition_pending, m_quietTurn and m_startNow carry state between these callbacks, and the
 * order in which they are set and cleared matters.
 */
#include "gamecontroller.h"
#include "gamecontrollerhelpers.h"

#include "persistence/languagecatalog.h"
#include "persistence/personalityratings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace controller_detail;

// Reads "key = value" lines over defaults, so a file that can't be opened still gives a usable
// entry with the name as its display. Keys are matched with their exact case, and a key that
// appears twice keeps its last accepted value.
PersonalityInfo readPersonalityInfo(const QString &personalityDir, const QString &name, const PersonalityRatings *ratings)
{
    PersonalityInfo info;
    info.name = name;
    info.display = name;
    QFile f(personalityDir + QLatin1Char('/') + name + QStringLiteral(".epr"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return info;
    QTextStream in(&f);
    // The value is matched lazily and the blanks after it separately, so "Elo =  1500  " gives
    // "Elo" and "1500". A key holds letters and underscores alone; a line with a digit in its key
    // is skipped.
    static const QRegularExpression keyValue(QStringLiteral("^\\s*([A-Za-z_]+)\\s*=\\s*(.*?)\\s*$"));
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const auto m = keyValue.match(line);
        if (!m.hasMatch())
            continue;
        QString value = m.captured(2);
        // Takes off one pair of enclosing quotes: "abc" with its quotes has size 5, and mid(1, 3)
        // leaves abc. The size test keeps a single quote character from counting as both the
        // opening and the closing one.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        const QString key = m.captured(1);
        // A blank Name is ignored, which leaves the file's own name on display.
        if (key == QLatin1String("Name") && !value.trimmed().isEmpty())
            info.display = value.trimmed();
        else if (key == QLatin1String("Elo"))
            info.elo = value.trimmed();
        else if (key == QLatin1String("Country"))
            info.country = value.trimmed();
        else if (key == QLatin1String("Resign")) {
            // A Resign value that isn't a whole number counts as 0.
            bool ok = false;
            const int r = value.trimmed().toInt(&ok);
            info.resign = ok ? r : 0;
        }
    }
    // Live ratings replace the file's Elo but don't supply a missing one: an entry without Elo
    // stays empty here, and the constructor then falls back to the rating kept in the settings.
    if (ratings && ratings->active() && !info.elo.isEmpty()) {
        // The built-in reference rating is fixed.
        const QString key = name.trimmed().toCaseFolded();
        // The comparison is made on the trimmed, case-folded name, so capitals make no difference.
        // One test is for a prefix, the other for the whole name.
        if (!key.startsWith(QLatin1String("zel")) && key != QLatin1String("tavrel"))
            info.elo = ratings->elo(name, info.elo);
    }
    return info;
}

// Copies the settings first, then sets up the clock, the runner and the two side players, and lets
// the clock tick last. The callbacks capture this, so they read the mode and the sides at the
// moment they are called.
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
    // Has to be set before _reset_resignation_state() below, which draws its numbers through
    // randint() and so through this function.
    random01 = [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng); };
    const Settings &s = m_session.settings();
    game_mode = s.game_mode;
    human_side = s.human_side;
    free_play_human_side = s.free_play_human_side;
    // A saved rated choice counts only against the engine; in the other modes the game starts
    // unrated.
    rated_game = s.rated_game && game_mode == QLatin1String("human_vs_zel");
    chess960_enabled = s.chess960_enabled;
    personality_resign_enabled = s.personality_resign_enabled;
    engine_resign_enabled = s.engine_resign_enabled;
    engine_resign_threshold = s.engine_resign_threshold;
    engine_resign_after_moves = s.engine_resign_after_moves;
    continue_after_time = s.continue_after_time;
    current_personality = readPersonalityInfo(m_personalityDir, s.current_personality, &m_session.personalityRatings());
    // Without an Elo from the file the last rating saved in the settings is used.
    if (current_personality.elo.isEmpty())
        current_personality.elo = s.current_personality_elo;

    m_clock.set_turn_tolerance_ms(s.clock_turn_tolerance_ms);
    if (s.time_control_mode == QLatin1String("phases")) {
        // Saved phases that can't be read leave the clock with the control it was built with.
        if (auto phases = phasesFromJson(s.time_control_phases))
            m_clock.set_phased_time_control(*phases);
    } else {
        // A mode that is none of the three delay kinds is handled as the simple control, so an
        // unknown word in the settings still gives a working clock.
        const bool delayKind = s.time_control_mode == QLatin1String("delay") || s.time_control_mode == QLatin1String("bronstein")
                               || s.time_control_mode == QLatin1String("hourglass");
        // The base increment is passed twice because at the start the increment in force equals
        // the base one. The delay is kept within 0 to 3600000 ms (one hour) and is 0 for the
        // simple control and the hourglass; nullopt leaves the phases as they are.
        m_clock.restore_control(delayKind ? s.time_control_mode : QStringLiteral("simple"), s.base_white_time_ms,
                                s.base_increment_ms, s.base_increment_ms,
                                delayKind && s.time_control_mode != QLatin1String("hourglass")
                                    ? std::clamp<qint64>(s.base_delay_ms, 0, 3600000)
                                    : 0,
                                std::nullopt);
        // Brings both sides' times to the base just restored.
        m_clock.reset_for_new_game();
    }
    // The clock asks these two at its starts and ticks, so it follows the board without being told
    // of a change. It may run in an active game or an informal continuation, and not on a position
    // that is already over.
    m_clock.set_turn_source([this] { return side_to_move(); },
                            [this] { return (game_active || informal_time_continuation) && !_is_over(); });
    // The running game's flag is the runner's (the clock is its clock); outside a game run
    // by it the controller decides itself.
    connect(&m_clock, &GameClock::timeExpired, this, [this](Side loser) {
        if (!m_runner || !m_runner->running())
            _on_time_expired(loser);
    });
    // The runner uses the session's time source and this controller's GameClock. Its own grace is
    // 0 because GameClock already waits its turn tolerance, and a second grace would add to it.
    // The ply limit is the largest int, so length doesn't end a game.
    GameRunner::Options ro;
    ro.rules = EndRules::MainBoard;
    ro.clock = &m_session.clock();
    ro.clocks = &m_clock;
    ro.graceMs = 0;
    ro.maxPlies = std::numeric_limits<int>::max();
    // The runner waits after each ply until proceed() is called, which leaves time for the
    // animation before the next side is asked.
    ro.holdAfterPly = true;
    ro.forfeitContinues = [this](Side loser) { return _forfeit_continues(loser); };
    m_runner = std::make_unique<GameRunner>(std::move(ro));
    m_runner->onPly = [this](const RunnerPly &ply) { _on_runner_ply(ply); };
    m_runner->onEnd = [this](const GameRunner::End &end) { _on_runner_end(end); };
    for (Side side : {Side::White, Side::Black}) {
        BoardSidePlayer &p = m_sidePlayer[int(side)];
        // Who sits on a side is worked out at each call from the game mode, so a change of mode
        // needs no new wiring.
        p.seat = [this](Side who) { return BoardSidePlayer::Seat{!_person_is(who), _engine_for(who)}; };
        p.onRequest = [this, side](const MoveRequest &) { _on_turn(side); };
        p.onEngineAnswer = [this](Side who, const MoveAnswer &a) { _on_engine_answer(who, a); };
        p.engine().shapeRequest = [this](MoveRequest &r) { _shape_engine_request(r); };
    }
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
    // The second engine plays Black in a match. If there is none yet, start_match_game() sets this
    // callback later.
    if (EngineClient *e = m_session.second())
        e->setGuiCallback([this](int job, std::optional<QString> move, AnalysisInfo snap) {
            on_match_engine_move_ready(Side::Black, job, std::move(move), snap);
        });
    _reset_resignation_state();
    m_model.setBoard(m_board);
    m_model.setFlipped(board_flipped());
    // Started last, when the turn source and the handlers for expiry and warnings are in place.
    m_clock.start_ticking();
}

GameController::~GameController()
{
    // onEnd is cleared before stop(), so that stopping can't call back into a controller that is
    // being destroyed.
    if (m_runner) {
        m_runner->onEnd = nullptr;
        m_runner->stop();
    }
}

// ---------------------------------------------------------------- small helpers

QString GameController::msg(const char *key, const TrValues &values) const
{
    // The language is read at each call, so a change in the settings shows in the next text.
    return LanguageCatalog::instance().tr(m_session.settings().language, QString::fromLatin1(key), values);
}

void GameController::log(const QString &line) const
{
    m_session.log(line);
}

void GameController::sound(const QString &name) const
{
    // Hooks are optional: without one the sound is skipped.
    if (m_hooks.play_sound)
        m_hooks.play_sound(name);
}

void GameController::refresh()
{
    m_view.refresh();
    emit stateChanged();
}

// A whole number from lo to hi, both included. With lo 7 and hi 10, a draw of 0.5 gives 7 +
// floor(2.0) = 9.
int GameController::randint(int lo, int hi)
{
    // Kept below 1 because a draw of exactly 1.0 would give hi + 1: with 7 and 10, 7 + floor(4.0)
    // = 11.
    const double r = std::clamp(random01(), 0.0, 0.999999999);
    return lo + int(std::floor(r * (hi - lo + 1)));
}

// In a game between two people both sides are a person's, in a match neither is; otherwise
// person_side() decides.
bool GameController::_person_is(Side s) const
{
    if (game_mode == QLatin1String("human_vs_human"))
        return true;
    if (game_mode == QLatin1String("personality_match"))
        return false;
    return person_side() == s;
}

// True for both sides in a match and for the person's opponent in a game against the engine. In
// human_vs_human it is false for both.
bool GameController::_engine_side_is(Side s) const
{
    return game_mode == QLatin1String("personality_match")
           || (game_mode == QLatin1String("human_vs_zel") && person_side() != s);
}

// A value other than "black" counts as White.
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

// In a match White has the playing engine and Black the second one; otherwise the playing engine
// serves whichever side asks. The result can be null, so callers test it before use.
EngineClient *GameController::_engine_for(Side s) const
{
    if (game_mode == QLatin1String("personality_match"))
        return s == Side::White ? m_session.playing() : m_session.second();
    return m_session.playing();
}

// The identifier used in game records. The prefix "ext:" marks an external engine; in a match the
// identifiers already carry it, while here it is put before the active engine's id.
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

// Tells a side played by one of the program's own personalities from one played by an external
// engine, whose moves are the ones watched for engine resignation in _on_runner_ply(). A person's
// side gives false.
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
    // Uses the same end rules as the runner's options, so the controller and the runner agree on
    // when a position is over.
    return boardEnd(m_board, EndRules::MainBoard).has_value();
}

// ---------------------------------------------------------------- engine activity

void GameController::_cancel_engine_activity()
{
    // The controller's marks of a waiting request go first, then the side players' requests, the
    // engine clients' pending work and a book move waiting to be played. The second client is told
    // only while the mode is a match.
    engine_request_id = 0;
    is_engine_thinking = false;
    match_request_ids = {0, 0};
    for (BoardSidePlayer &p : m_sidePlayer)
        p.engine().cancelRequest();
    if (EngineClient *e = m_session.playing())
        e->cancel_pending();
    if (game_mode == QLatin1String("personality_match"))
        if (EngineClient *e = m_session.second())
            e->cancel_pending();
    if (m_hooks.cancel_book_move)
        m_hooks.cancel_book_move();
}

// The last_* values describe the game as shown; the official_* ones hold a result that stands
// while play goes on informally after a loss on time. Both start at "*", the PGN mark for a game
// without a result.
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
    m_clock.end_informal_continuation();
}

// Each side draws its own number of moves, from 7 to 10, so the two needn't resign after the same
// streak. Plies are counted from 1, so -1 can't match one already counted.
void GameController::_reset_resignation_state()
{
    resign_streaks = {0, 0};
    personality_resign_required_moves = {randint(7, 10), randint(7, 10)};
    engine_resign_streaks = {0, 0};
    engine_resign_last_counted_ply = {-1, -1};
    engine_resign_pending_move.reset();
}

// Fixes the Chess960 start for the coming game, from a FEN if one is given, else from an index,
// else at random. The old start is cleared first, so a call that is switched off or fails leaves a
// standard game.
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
        // The FEN is stored as the board writes it, not as it came in. The index is kept as given
        // and may be empty, since it isn't worked out from the position.
        current_chess960_active = true;
        chess960_starting_fen = b->fen();
        current_chess960_index = index;
        return;
    }
    // The 960 starts are numbered 0 to 959; an index outside is brought to the nearest end, so
    // 1200 becomes 959.
    const int n = index ? std::clamp(*index, 0, 959) : randint(0, 959);
    const QString start = ChessBoard::chess960Fen(n);
    if (start.isEmpty())
        return;
    current_chess960_active = true;
    current_chess960_index = n;
    chess960_starting_fen = start;
}

// Tells an engine where the game begins. Call it after start_fen and the Chess960 start are
// settled, because it passes on their current values; a missing or stopped client is skipped.
void GameController::_configure_engine_for_variant(EngineClient *client)
{
    if (!client || !client->isRunning())
        return;
    client->set_chess960_position(current_chess960_active, chess960_starting_fen);
    client->set_start_fen(start_fen);
    // The rest switches opening books off, which is done in Chess960 games and through UCI options
    // alone.
    if (!current_chess960_active || client->protocol() != QLatin1String("uci"))
        return;
    if (client->is_own_engine())
        client->set_option(QStringLiteral("Book"), false);
    for (const UciOption &o : client->uci_options()) {
        if (o.type != QLatin1String("check"))
            continue;
        // Names are compared by their lower-case letters and digits, so "Own Book", "OwnBook" and
        // "own-book" all read "ownbook". The type test above leaves out an option such as a book's
        // file name, which isn't an on/off one.
        QString folded;
        for (const QChar c : o.name.toLower())
            if (c.isLetterOrNumber())
                folded += c;
        if (folded.contains(QLatin1String("book")))
            client->set_option(o.name, false);
    }
}

ChessBoard GameController::_start_board() const
{
    // A frozen Chess960 start comes before a set position, and a FEN that can't be read falls back
    // to the standard start.
    if (current_chess960_active)
        return ChessBoard::fromFen(chess960_starting_fen, true).value_or(ChessBoard());
    if (!start_fen.isEmpty())
        return ChessBoard::fromFen(start_fen).value_or(ChessBoard());
    return ChessBoard();
}

void GameController::_reset_board_for_new_game()
{
    // Reads the variant and start_fen, so both must be settled before this call. The move record
    // is cleared with the board because its moves are valid only from the start they were played
    // on.
    m_board = _start_board();
    _clear_move_record();
    m_model.setSelection(std::nullopt);
    m_model.clearPremove();
    m_model.setLastMove(std::nullopt, std::nullopt);
    m_model.setBoard(m_board);
    // The first argument is the position the record starts from. Here that is m_board itself, the
    // record being empty; after a move _on_runner_ply() passes _start_board() instead.
    m_model.updateCaptured(m_board, move_history);
}

MoveRequest GameController::_engine_request(Side side) const
{
    MoveRequest r;
    r.side = side;
    // A pointer to the controller's board, not a copy, whereas the moves are copied. The times are
    // filled in by _shape_engine_request().
    r.board = &m_board;
    r.moves = move_history;
    return r;
}

void GameController::_shape_engine_request(MoveRequest &r) const
{
    // The engines are told the clock's times and the increment in force; against the
    // person never less than 100 ms.
    const qint64 floor = game_mode == QLatin1String("personality_match") ? std::numeric_limits<qint64>::min() : 100;
    // Against a person a clock at 40 ms, or below zero in an informal continuation, is told as
    // 100. In a match the floor is the smallest qint64, so the clock's value goes through
    // unchanged.
    r.wtime = std::max(floor, m_clock.time_ms(Side::White));
    r.btime = std::max(floor, m_clock.time_ms(Side::Black));
    r.winc = r.binc = m_clock.increment_ms();
    r.movestogo = m_clock.moves_to_go_for_color(r.side);
}

// Asks the playing engine for the side to move. When the engine isn't running the view is told and
// no clock is started, so the side loses no time to it.
void GameController::_request_engine_move(bool startClockNow)
{
    EngineClient *e = m_session.playing();
    if (!e || !e->isRunning()) {
        m_view.engine_failed(msg("engine_unavailable"));
        return;
    }
    const Side s = side_to_move();
    is_engine_thinking = true;
    engine_request_id = m_sidePlayer[int(s)].askEngine(_engine_request(s));
    // At once for an engine that opens the game, otherwise after the grace.
    if (startClockNow)
        m_clock.start_now();
    else
        m_clock.arm_after_turn_tolerance();
}

void GameController::_request_match_move(Side side)
{
    EngineClient *e = _engine_for(side);
    if (!e || !e->isRunning()) {
        // In a match nobody is there to restart an engine, so a missing one ends the game instead
        // of showing a message.
        _end_match_engine_failure(side, QStringLiteral("engine not running"));
        return;
    }
    match_request_ids[int(side)] = m_sidePlayer[int(side)].askEngine(_engine_request(side));
    // The grace applies here too; for the first move of a match _on_turn() then starts the clock
    // at once.
    m_clock.arm_after_turn_tolerance();
}

// ---------------------------------------------------------------- new game

void GameController::start_new_game()
{
    // 1-2. Leave whatever was going on.
    m_clock.cancel_clock_start();
    // An animation still under way from the old game finds this flag down when it finishes and
    // does nothing, unless a new move has raised it again.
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
        // Passed over while tournament_game is set, which is how start_match_game() goes through
        // these steps without losing its mode.
        automatic_match_running = false;
        game_mode = QStringLiteral("human_vs_zel");
        human_side = (free_play_human_side == QLatin1String("black")) ? QStringLiteral("black") : QStringLiteral("white");
    }

    // 5. Fresh game state.
    _stop_runner();
    _cancel_engine_activity();
    _reset_game_end_state();
    game_active = true;

    // 6. Variant: a frozen Chess960 start is reused while the choice stays on; a game
    // played from a position is a standard game from there.
    start_fen = std::exchange(m_nextStartFen, QString());
    // m_nextStartFen was emptied as it was taken, so a chosen position serves one game. When
    // Chess960 stays on and a start is already frozen neither branch runs and the same start is
    // played again; when it is off, the second branch clears an old start.
    if (!start_fen.isEmpty())
        _freeze_chess960_start(false, std::nullopt, QString());
    else if (!(chess960_enabled && current_chess960_active))
        _freeze_chess960_start(chess960_enabled, std::nullopt, QString());
    // The engines are told after the start is settled, since they are given its current value.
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

    // 10. The engine (or the book for it) opens when it has the first move (the person has
    // Black, or a position with the engine to move), its clock at once; a person who opens
    // starts the game's runner with the first move.
    if (game_mode == QLatin1String("human_vs_zel") && !is_person_turn()) {
        // Set before the runner starts, because the runner asks the side to move from within its
        // start and _on_turn() takes the flag there.
        m_startNow = true;
        _start_runner(false);
        return;
    }
    if (m_hooks.book_plays_next)
        m_hooks.book_plays_next();
}

// Starts a game between two engines by running start_new_game() with the match mode protected,
// then prepares the second engine and starts the runner. With a study board open nothing changes.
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
    // Held true during start_new_game() so that its match step doesn't turn this into a person's
    // game; the previous value comes back right after.
    tournament_game = true;
    start_new_game();
    tournament_game = keep;
    game_mode = QStringLiteral("personality_match");
    automatic_match_running = true;
    if (EngineClient *second = m_session.second()) {
        // Settings are applied only to an engine started here; one already running keeps what it
        // has.
        if (!second->isRunning() && second->start())
            m_session.apply_engine_settings(second);
        // Set again at each match game, because the second client may not have existed when the
        // controller was built.
        second->setGuiCallback([this](int job, std::optional<QString> move, AnalysisInfo snap) {
            on_match_engine_move_ready(Side::Black, job, std::move(move), snap);
        });
        _configure_engine_for_variant(second);
    }
    // Personalities go to the program's own sides alone. _engine_for() picks the client by mode,
    // so the match mode must be set by now.
    for (Side s : {Side::White, Side::Black})
        if (!match_personalities[int(s)].startsWith(QLatin1String("ext:")))
            m_session.send_personality(_engine_for(s), match_personalities[int(s)]);
    m_model.setFlipped(false);
    refresh();
    // The engine with the first move starts on its clock without the grace.
    m_startNow = true;
    _start_runner(false);
}

// Breaks off a match without a result: _finish_game() isn't called, so nothing is archived or
// shown. A game that was already finished keeps its state.
void GameController::stop_match(bool /*keepDisplay*/)
{
    if (game_mode != QLatin1String("personality_match"))
        return;
    automatic_match_running = false;
    _stop_runner();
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
    // Only a win or a draw can be adjudicated; "*" is refused, as is a game that isn't running.
    if (result != QLatin1String("1-0") && result != QLatin1String("0-1") && result != QLatin1String("1/2-1/2"))
        return false;
    log(QStringLiteral(" [Match] adjudicated: ") + result);
    const QString termination = QStringLiteral("adjudication");
    // Without the dialog the tournament hook is called straight away instead of waiting for the
    // view.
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

// Undo and redo need the clock as well as the position, so times and phases are taken with the FEN
// and the moves.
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

// The entry for a move made on the board. True means that the move was recorded, not merely
// accepted: a refusal, a fallen flag or an unchanged history gives false.
bool GameController::execute_move(ChessMove move, bool animate)
{
    // 1. Refusals.
    if ((game_finished && !informal_time_continuation) || move_transition_pending)
        return false;
    if (!m_board.isLegal(move))
        return false;
    // 2. The mover's clock is charged up to the move (not only to its last tick); a flag
    // that fell meanwhile ends the game before the move.
    if (m_clock.running()) {
        m_clock.tick();
        // The tick can raise timeExpired and finish the game inside the call above, so the state
        // is read again here.
        if (game_finished && !informal_time_continuation)
            return false;
    }
    // Leave pending starts and half-made gestures.
    m_clock.cancel_clock_start();
    m_model.clearManualAnnotations();
    m_model.setSelection(std::nullopt);
    // A source square without a move is dropped; a complete premove stays for _on_turn().
    if (m_model.premoveSource() && !m_model.premove())
        m_model.clearPremove();
    // 3. The first move starts the game (and its runner).
    if (!game_active) {
        game_active = true;
        setup_position_active = false;
        _stop_runner();
        sound(QStringLiteral("scatter"));
        sound(QStringLiteral("game-start"));
    }
    // Undo or a set-up position can move m_board away from the runner's board, and the FENs then
    // differ. The start is quiet because the side to move is already moving and mustn't be asked
    // again.
    if (!m_runner->running() || m_runner->board().fen() != m_board.fen())
        _start_runner(true);
    // 4. Undo state before the move.
    m_moveBefore.reset();
    // Taken after the tick above, so the saved times include the thinking on this move, and before
    // play(), during which _on_runner_ply() uses it up.
    if (undo_allowed())
        m_moveBefore = _capture_state();
    m_moveAnimate = animate;
    // 5. The side to move's answer: the runner charges, applies and reports it.
    const qsizetype plies = move_history.size();
    // play() reaches _on_runner_ply() before it returns, so the longer history below is the proof
    // that the move went in.
    if (!m_sidePlayer[int(side_to_move())].play(move))
        return false;
    return move_history.size() > plies;
}

// The runner has accepted the ply; here the controller's board, record and view catch up with it.
// The runner is then held until the animation is over.
void GameController::_on_runner_ply(const RunnerPly &ply)
{
    const auto parsed = m_board.parseUci(ply.uci);
    if (!parsed)
        return;
    const ChessMove move = *parsed;
    const bool animate = m_moveAnimate;
    // Taken out as it is read, so a later ply can't find an old state and put it on the undo
    // stack.
    const std::optional<MoveState> before = std::exchange(m_moveBefore, std::nullopt);
    // 5. What kind of move, then push it.
    const bool capture = m_board.isCapture(move);
    // Castling, promotion, check, the mover and the old board are all read before push():
    // afterwards the other side is to move and the move no longer fits the position.
    const bool castling = m_board.isCastling(move);
    const bool promotion = zel::kind_of(move) == zel::PROMOTION;
    const bool check = m_board.givesCheck(move);
    const Side mover = side_to_move();
    const QString uci = ply.uci;
    const ChessBoard boardBefore = m_board;
    m_board.push(move);
    // 6. Sounds and speech.
    clock_paused_by_saved_game_dialog = false;
    if (m_hooks.speak_move)
        m_hooks.speak_move(boardBefore, move);
    // One sound per move, in this order: a capture that gives check sounds as a capture. Promotion
    // adds its own sound on top.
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
    // The move is already in the list, so plies count from 1; the clock history and the engine's
    // move info use the same number as their key.
    const int plyNumber = int(move_history.size());
    int from = int(zel::from_sq(move)), to = int(zel::to_sq(move));
    if (castling) {
        // Shown as the king's own two-square step on a standard board.
        const int rank = squareRank(from);
        // A king on e1 with a target to its right, be it g1 or h1, is shown going to file 6, g1;
        // to its left it is file 2, c1. In Chess960 the move's own squares stay, since the king
        // may start on another file.
        if (!current_chess960_active)
            to = makeSquare(to > from ? 6 : 2, rank);
    }
    last_move_from = from;
    last_move_to = to;
    // Info left for the coming move is filed under this ply and cleared, so the next move doesn't
    // inherit it.
    if (pending_move_uci_info) {
        move_uci_info.insert(plyNumber, *pending_move_uci_info);
        pending_move_uci_info.reset();
    }
    if (m_hooks.move_played)
        m_hooks.move_played(boardBefore.turn(), plyNumber, uci, boardBefore.fen());
    // 8. External engine resignation watches the position after an external engine's move.
    if (engine_resign_enabled && _engine_side_is(mover) && !_own_personality_side(mover))
        engine_resign_pending_move = std::make_pair(plyNumber, mover);
    // 11. Undo stack.
    if (before) {
        // The second state is provisional: its times and phases are written again in
        // _finish_move_animation_transition(). A new move makes the undone ones unreachable, so
        // redo is emptied.
        undo_stack.emplace_back(*before, _capture_state());
        redo_stack.clear();
    }
    // 12. Show (the clock stopped with the move), animate; the runner goes on afterwards.
    m_model.setBoard(m_board);
    m_model.setLastMove(last_move_from, last_move_to);
    m_model.updateCaptured(_start_board(), move_history);
    // Raised before the signal and the refresh, so a listener that tries to move at that point is
    // refused by execute_move().
    move_transition_pending = true;
    emit moveExecuted(uci);
    refresh();
    if (animate) {
        m_model.setAnimating(true);
        // The mover is captured because by the time the animation ends the board already has the
        // other side to move.
        m_view.animate_move(from, to, [this, mover] {
            m_model.setAnimating(false);
            _finish_move_animation_transition(mover);
        });
    } else {
        _finish_move_animation_transition(mover);
    }
}

void GameController::_finish_move_animation_transition(Side mover)
{
    // 1.
    if (!move_transition_pending)
        return;
    // Lowered before proceed(), since the next turn may play a premove at once through
    // execute_move(), which refuses while it is up. It also makes a second call for the same move
    // do nothing.
    move_transition_pending = false;
    // The game may have been stopped during the animation, as stop_match() does; then the runner
    // isn't sent on.
    if (!game_active && !game_finished && !informal_time_continuation)
        return;
    // 2. Clock: the runner gave what the control gives for the move.
    move_clock_history.insert(int(move_history.size()), std::max<qint64>(0, m_clock.time_ms(mover)));
    // Redo brings the times back as the move left them, what the control gave included.
    if (!undo_stack.empty() && undo_stack.back().second.moves.size() == move_history.size()) {
        // The top entry belongs to this move only when its later state has as many moves as the
        // history. Where undo isn't allowed no entry was pushed, and an older one must not be
        // overwritten.
        MoveState &after = undo_stack.back().second;
        after.wtime = m_clock.time_ms(Side::White);
        after.btime = m_clock.time_ms(Side::Black);
        after.phases = m_clock.phase_state();
    }
    // 3. Analysis follows the game.
    if (m_hooks.position_changed)
        m_hooks.position_changed();
    // 4-9. The runner ends the game by the board or asks the next side (_on_turn).
    m_runner->proceed();
    // Shows whatever proceed() led to, be it the next turn or the end of the game.
    refresh();
}

// Starts a fresh runner game from the current board and record. The quiet flag lasts for the
// start() call alone, where the side to move is asked for the first time; later turns are handled
// in full.
void GameController::_start_runner(bool quiet)
{
    _stop_runner();
    m_quietTurn = quiet;
    m_runner->start(m_board, move_history, &m_sidePlayer[0], &m_sidePlayer[1]);
    m_quietTurn = false;
}

void GameController::_stop_runner()
{
    if (m_runner)
        m_runner->stop();
}

// The runner's request for a move. The book is tried first for an engine's side, then a waiting
// premove, then the engine; for a person with no premove nothing is done and the runner waits.
void GameController::_on_turn(Side side)
{
    if (m_quietTurn)
        return;  // the move is being made now
    // Read after the quiet test, so a quiet start doesn't use it up, and cleared as it is read, so
    // it counts for one turn.
    const bool startNow = std::exchange(m_startNow, false);
    const bool match = game_mode == QLatin1String("personality_match");
    const bool person = !m_sidePlayer[int(side)].engineTurn();
    // The GUI book may play an engine's move.
    if (!person && m_hooks.book_plays_next && m_hooks.book_plays_next()) {
        // A book move in a match needs no engine request, so the opening side's clock is started
        // here.
        if (match && startNow)
            m_clock.start_now();
        return;
    }
    // A premove queued during the engine's turn.
    if (m_input) {
        // With an input handler the queued premove is its business; the branch below does the same
        // work without one.
        if (game_mode == QLatin1String("human_vs_zel") && m_input->play_queued_premove())
            return;
    } else if (game_mode == QLatin1String("human_vs_zel") && person && m_model.premove()) {
        // Copied before clearPremove(), which empties the model's value. A premove that is no
        // longer legal is dropped and the person moves as usual.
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
    // The engine of the side thinks; a person's clock was started by the runner.
    if (match) {
        _request_match_move(side);
        // _request_match_move() has just armed the clock with its grace; the first move of a match
        // doesn't wait for it.
        if (startNow)
            m_clock.start_now();
    } else if (!person) {
        _request_engine_move(startNow);
    }
}

void GameController::_on_runner_end(const GameRunner::End &end)
{
    // A loss on time has its own path because play may go on after it; a negative loserSide means
    // that no side lost.
    if (end.termination == terminationWord(EndReason::TimeForfeit) && end.loserSide >= 0) {
        _on_time_expired(Side(end.loserSide), true);
        return;
    }
    // The official result was settled when the time ran out, so an end on the board closes the
    // continuation and doesn't finish the game a second time.
    if (informal_time_continuation) {
        _end_informal_time_continuation();
        return;
    }
    _finish_game_by_board();
}

void GameController::_finish_game_by_board()
{
    const auto end = boardEnd(m_board, EndRules::MainBoard);
    // Without an end by the rules the termination is "normal" and the board's own outcome gives
    // the result.
    const QString termination = end ? end->termination : QStringLiteral("normal");
    const QString result = end ? end->result : m_board.outcome().result();
    m_view.set_talk_text(msg("game_finished", {{QStringLiteral("result"), result}}));
    _finish_game(result, termination, termination, termination);
}

// A copy of the game as it stands, so hooks and the dialog can keep it after a new game has begun.
// Names and ratings are those on the plates at the time of the call.
FinishedGame GameController::_finished_game(const QString &result, const QString &termination) const
{
    FinishedGame g;
    g.result = result;
    g.termination = termination;
    g.chess960 = current_chess960_active;
    g.chess960Index = current_chess960_index;
    // Empty for a game from the standard start.
    g.startFen = current_chess960_active ? chess960_starting_fen : start_fen;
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

// The common end of a game. The same ending can be worded in three ways: for the archive, for the
// rating record and for the screen.
void GameController::_finish_game(const QString &result, const QString &archiveTermination,
                                  const QString &recordTermination, const QString &shownTermination, bool showDialog)
{
    // Runner, clock and engines are stopped before a hook is called, so nothing can add a move or
    // lose on time while the game is being stored.
    _stop_runner();
    m_clock.stop();
    m_clock.cancel_clock_start();
    game_finished = true;
    game_active = false;
    _cancel_engine_activity();
    const FinishedGame g = _finished_game(result, archiveTermination);
    if (m_hooks.archive_game)
        m_hooks.archive_game(g);
    std::optional<QJsonObject> record;
    // Only a rated game against the engine is recorded, and game_recorded keeps it to once per
    // game even if this end is reached again.
    if (!game_recorded && m_hooks.record_finished_game && rated_game && game_mode == QLatin1String("human_vs_zel")) {
        FinishedGame r = g;
        r.termination = recordTermination;
        record = m_hooks.record_finished_game(r);
        game_recorded = true;
        m_hooks.game_recorded(r, record);
    }
    show_game_result(result, shownTermination, record, showDialog);
    // In a tournament the match goes on with its next game, so the flag stays up.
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
    // A word that is no PGN result is shown as "*", which also makes the game count as undecided
    // below.
    if (result != QLatin1String("1-0") && result != QLatin1String("0-1") && result != QLatin1String("1/2-1/2"))
        result = QStringLiteral("*");
    // Once an official result stands it is left alone, and last_game_result repeats it: after
    // White's loss on time it stays 0-1 whatever is passed in here.
    if (!official_game_over) {
        official_result = result;
        official_termination_reason = termination;
    }
    last_game_result = official_game_over ? official_result : result;
    last_game_termination = official_game_over ? official_termination_reason : termination;

    // 3. Summary: a side whose rating the match changed shows before, after and the change.
    QJsonObject changes;
    if (game_mode == QLatin1String("personality_match") && !tournament_game && result != QLatin1String("*")
        && m_hooks.match_rating_changes)
        changes = m_hooks.match_rating_changes(_finished_game(result, termination));
    auto line = [&](Side s) {
        const Plate p = plate(s);
        // The changes are keyed by participant identifier. Outside a single match the object is
        // empty, so the line shows the plate's rating, or "?" when there is none.
        const QJsonObject change = changes.value(match_personalities[s == Side::White ? 0 : 1]).toObject();
        QString rating = p.rating.isEmpty() ? QStringLiteral("?") : p.rating;
        if (!change.isEmpty()) {
            const int delta = change.value(QLatin1String("delta")).toInt();
            // With before 1500, after 1512 and delta 12 this reads "1500 → 1512 (+12)"; a negative
            // delta brings its own minus sign.
            rating = QStringLiteral("%1 → %2 (%3)")
                         .arg(change.value(QLatin1String("before")).toInt())
                         .arg(change.value(QLatin1String("after")).toInt())
                         .arg(delta > 0 ? QStringLiteral("+%1").arg(delta) : QString::number(delta));
        }
        return msg(s == Side::White ? "white" : "black") + QStringLiteral(": ") + p.name + QStringLiteral(" — CSR ") + rating;
    };
    const QString summary = line(Side::White) + QLatin1Char('\n') + line(Side::Black);

    // 4. Who played and won.
    const bool personPlayed = person_plays() || (tournament_game && (match_personalities[0] == kHuman || match_personalities[1] == kHuman));
    const bool vsEngine = game_mode == QLatin1String("human_vs_zel");
    // Black here also stands for a draw or no result, so winner has a meaning only together with
    // decisive.
    const Side winner = result == QLatin1String("1-0") ? Side::White : Side::Black;
    const bool decisive = result == QLatin1String("1-0") || result == QLatin1String("0-1");
    // Both personWon and personLost are false after a draw, in a match and between two people; the
    // texts below then name the winning colour or use neutral words.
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
        // Maps a lower-case termination to its text key; a word not in the table gets the general
        // "draw_position".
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
        // Going through toVariant() lets the record hold its values as numbers or as text.
        v.ratingLine = msg("csr_summary", {{QStringLiteral("before"), record->value(QStringLiteral("before")).toVariant().toString()},
                                          {QStringLiteral("after"), record->value(QStringLiteral("after")).toVariant().toString()},
                                          {QStringLiteral("delta"), record->value(QStringLiteral("delta")).toVariant().toString()}});
    } else if (personPlayed && !rated_game) {
        v.ratingLine = QStringLiteral("★ ") + msg("unrated");
    } else if (personPlayed) {
        // A rated game without a record changed nothing, so the points in the settings are shown.
        v.ratingLine = msg("csr_unchanged", {{QStringLiteral("points"), QString::number(m_session.settings().player_elo)}});
    }
    m_lastResult = v;

    // 8. Spoken result, in the speech language (not the interface's).
    if (m_hooks.speak_result && m_session.settings().move_announcements)
        m_hooks.speak_result(result, termination, personWon, personLost);

    // 9-10. Dialog and tournaments.
    const FinishedGame g = _finished_game(result, termination);
    // The game is captured by value, because the view may call this after show_game_result() has
    // returned.
    auto notify = [this, g] {
        if (m_hooks.tournament_result)
            m_hooks.tournament_result(g);
    };
    const bool singleMatch = game_mode == QLatin1String("personality_match") && !tournament_game;
    // A game with a person or a single match gets the dialog, and notify goes to the view with it.
    // A tournament game between engines has nobody to close a dialog, so its result is passed on
    // at once.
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

// Clock times and move info are keyed by ply number, so they are cleared with the moves; left
// behind, they would attach to the next game's plies. The board itself isn't touched.
void GameController::_clear_move_record()
{
    move_history.clear();
    move_clock_history.clear();
    move_uci_info.clear();
    pending_move_uci_info.reset();
    undo_stack.clear();
    redo_stack.clear();
    last_move_from.reset();
    last_move_to.reset();
}
