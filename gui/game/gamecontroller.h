#pragma once
// The game on the main board: who moves next (the person, the playing engine, the
// second engine of an automatic match or the GUI book), sending positions to the
// engines and applying their answers, undo and redo, draw offers, resignations, the
// end of the game and the result. Runs on the GUI thread; time comes from the session's
// ClockSource, so every flow runs on a fake clock in tests.

#include "boardinput.h"
#include "boardmodel.h"
#include "boardsideplayer.h"
#include "gameclock.h"
#include "gamehooks.h"
#include "gamesession.h"
#include "timecontrolform.h"
#include "gameview.h"
#include "persistence/languagecatalog.h"
#include "play/gamerunner.h"
#include "rules/chessboard.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace savedgame {
struct Restorable;
}

// What the controller knows about a personality (read from its .epr file).
class PersonalityRatings;

struct PersonalityInfo {
    QString name;     // file stem
    QString display;  // "Name" or the stem
    QString elo;      // text, empty when unknown
    QString country;
    int resign = 0;   // pawns; 0 or more: never
};
// With ratings, a profile's own rating of the personality replaces the file's.
PersonalityInfo readPersonalityInfo(const QString &personalityDir, const QString &name,
                                    const PersonalityRatings *ratings = nullptr);

// Everything the rest of the program reads about the game on the board (names as it
// knows them). The controller alone writes it.
struct GameControllerState {
    struct MoveState {
        QString fen;
        QStringList moves;
        qint64 wtime = 0, btime = 0;
        TimePhaseState phases{};
        std::optional<int> lastFrom, lastTo;
    };
    struct Plate {
        QString name, rating, country;
    };
    QStringList move_history;
    QMap<int, qint64> move_clock_history;
    QMap<int, AnalysisInfo> move_uci_info;
    std::optional<AnalysisInfo> pending_move_uci_info;
    std::vector<std::pair<MoveState, MoveState>> undo_stack, redo_stack;
    std::optional<int> last_move_from, last_move_to;
    QString game_mode = QStringLiteral("human_vs_zel");
    QString human_side = QStringLiteral("white");
    QString free_play_human_side = QStringLiteral("white");
    bool rated_game = false;
    bool game_active = false, game_finished = false, game_recorded = false;
    bool is_engine_thinking = false;
    int engine_request_id = 0;
    std::array<int, 2> match_request_ids{0, 0};
    bool move_transition_pending = false;
    QString last_game_result = QStringLiteral("*");
    QString last_game_termination = QStringLiteral("normal");
    QString active_external_engine_id;
    QString active_external_engine_name, active_external_engine_elo, active_external_engine_country;
    PersonalityInfo current_personality;
    std::array<QString, 2> match_personalities;
    bool chess960_enabled = false, current_chess960_active = false;
    std::optional<int> current_chess960_index;
    QString chess960_starting_fen;
    // A game played from a position ("play from here"): its start (empty: the standard or
    // Chess960 start).
    QString start_fen;
    // Resignation.
    std::array<int, 2> resign_streaks{0, 0};
    std::array<int, 2> personality_resign_required_moves{7, 7};
    bool personality_resign_enabled = true;
    bool engine_resign_enabled = false;
    double engine_resign_threshold = -5.0;
    int engine_resign_after_moves = 3;
    std::array<int, 2> engine_resign_streaks{0, 0};
    std::array<int, 2> engine_resign_last_counted_ply{-1, -1};
    std::optional<std::pair<int, Side>> engine_resign_pending_move;  // ply, colour
    // Draw offers.
    int draw_offer_zero_streak = 0;
    int draw_offer_next_ply = 25;
    std::optional<AnalysisInfo> last_analysis_data;
    std::optional<Side> last_playing_info_color;
    // Informal continuation after a person's loss on time.
    bool continue_after_time = false;
    bool informal_time_continuation = false, official_game_over = false;
    QString official_result = QStringLiteral("*");
    QString official_termination_reason = QStringLiteral("normal");
    std::optional<Side> official_time_forfeit_color;
    bool official_time_forfeit_free_pgn = false;
    std::optional<int> informal_time_comment_ply;
    bool pgn_locked = false;
    // Position set-up and what other parts set.
    bool setup_position_active = false;
    bool study_board_active = false, study_edit_mode = false;
    bool tournament_game = false;           // a tournament owns the current game
    bool tournament_controls_locked = false;
    bool tournament_game_pending = false;
    bool pgn_game_shown = false;            // a loaded PGN game is on the board
    bool automatic_match_running = false;
    bool clock_paused_by_saved_game_dialog = false;

    // The plates' names and ratings (White, Black) while a loaded game is shown.
    std::optional<std::array<Plate, 2>> pgn_plates;
};

// The context-changing controls of the side panels, each usable (true) or not.
struct ContextControls {
    bool pgn_load = false, pgn_save = false, comment = false, unlock = false, review = false;
    bool study = false, tournament = false, load_game = false, save_game = false;
    bool analysis = false;  // the live-analysis button
    bool operator==(const ContextControls &) const = default;
};

class GameController : public QObject, public BoardInputHost, private GameControllerState {
    Q_OBJECT
public:
    using MoveState = GameControllerState::MoveState;
    GameController(GameSession &session, BoardModel &board, GameView &view, const QString &personalityDir,
                   QObject *parent = nullptr);
    ~GameController() override;

    // The game as it stands (read only: every change goes through a command below).
    const GameControllerState &state() const { return *this; }
    // Where the game hands work to the other parts of the program.
    GameHooks &hooks() { return m_hooks; }
    GameClock &clock() { return m_clock; }
    GameSession &session() { return m_session; }
    const ChessBoard &board() const { return m_board; }
    // The referee of the running game (read only): its plies, clocks and whether it runs.
    const GameRunner &runner() const { return *m_runner; }

    // ---- operations
    void start_new_game();
    // Play from here: a new game (against the engine, or between two people in that mode)
    // from the position the board shows (a set-up position, the FEN field's, a shown move of
    // a loaded or finished game), with its side to move; against the engine the person
    // takes that side. Refused (false) while a game runs, a tournament holds the board or
    // the study board is active, and for a position that is already over.
    bool play_from_here_allowed() const;
    bool play_from_here();
    // Starts an engine-against-engine game between two participants (personality or "ext:id").
    void start_match_game(const QString &whiteId, const QString &blackId);
    void stop_match(bool keepDisplay = true);
    // Ends the running game with result and termination "adjudication" (clocks stopped,
    // no result window); the hooks record it as any finished game. False when no game runs.
    bool adjudicate_game(const QString &result);
    // Fixes the Chess960 start of the following games (an event's one position); the next
    // new game keeps it while Chess960 is on. Disabled: the next game draws its own.
    void use_chess960_start(bool enabled, std::optional<int> index, const QString &fen)
    {
        _freeze_chess960_start(enabled, index, fen);
    }
    // Plays one legal move on the board; false when refused or illegal.
    bool execute_move(ChessMove move, bool animate);
    bool execute_uci(const QString &uci, bool animate);
    void on_engine_move_ready(int job, std::optional<QString> bestMove, const AnalysisInfo &snapshot);
    void on_match_engine_move_ready(Side side, int job, std::optional<QString> bestMove, const AnalysisInfo &snapshot);
    void takeback_move();
    void redo_move();
    // The person's draw offer; against an engine askFirst puts the question of the offer
    // first (callers that confirmed it already pass false).
    void offer_draw(bool askFirst = true);
    void resign_game();
    void handle_primary_action();
    // Fed by live analysis with each update on the current position (White-view centipawns).
    void maybe_engine_resign_from_analysis(int whiteCp, int depth);
    // The board's gestures (BoardInputHost). The board input is optional: without it the
    // controller plays a queued premove of the model itself.
    void setBoardInput(BoardInput *input) { m_input = input; }
    BoardInput *boardInput() const { return m_input; }
    bool board_locked() const override;
    bool engine_blocks_input() const override;
    bool premove_allowed() const override;
    zel::Color person_color() const override;
    void commit_move(ChessMove move, bool animate) override
    {
        if (study_edit_mode && m_hooks.study_move && m_hooks.study_move(move))
            return;
        execute_move(move, animate);
    }
    // A pawn reaches the last rank: the clock pauses while the view asks for the piece.
    void request_promotion(ChessMove moveWithoutPiece, bool animate) override;

    // Selectors (no effect while a game runs, where the Part says so).
    void on_mode_changed(const QString &mode);
    void on_color_changed(const QString &color);
    void on_personality_changed(const QString &personality);
    bool on_rated_changed(bool rated);
    bool on_chess960_changed(bool enabled);

    // Position set-up.
    bool setup_position_allowed() const;
    // Activates a valid position (no game, no clocks); false for an invalid one.
    bool activate_setup_position(const QString &fen, bool study = false);
    // The FEN field under the board: invalid text writes "Invalid FEN position." to the talk
    // panel, a valid position replaces that with the note that it was loaded.
    bool load_fen_from_entry(const QString &text);

    // An engine of the game said something besides its move (EngineClient::engineClaim):
    // a resignation ends the game, a draw offer is put to the person, a result claim
    // counts only where the rules agree or it concedes, and a refused or unreadable move
    // is an engine failure in automatic matches (against a person the game waits).
    void on_engine_claim(EngineClient *client, const QString &kind, const QString &detail);

    // An engine ended on its own; the game is kept, a waiting request is failed.
    void on_engine_ended(EngineClient *client, const QString &exitCode);
    // Starts a dead playing engine again and, if it is its turn, asks for the move again.
    bool restart_engine(EngineClient *client);

    // The time tab's apply: checks the fields, applies them to the clocks and saves them;
    // on an error the talk panel shows its message and nothing changes.
    bool apply_time_control(const TimeControlFields &fields);

    // The GUI book's hand-over: asks the engine of the side to move for its move (in
    // games against an engine only on the engine's turn), with both clocks.
    void dispatch_engine_turn();
    // Completes a move whose animation never reported its end.
    void complete_move_transition();
    // Leaves the study board: study, set-up and per-move state cleared, the start position shown.
    void leave_study_board();

    // ---- settings of the next or current game that other parts decide (no checks: the
    // caller knows the game allows them; the selectors above check for the person)
    void set_game_mode(const QString &mode) { game_mode = mode; }
    void set_human_side(const QString &side) { human_side = side; }
    void set_rated_game(bool rated) { rated_game = rated; }
    void set_chess960(bool enabled) { chess960_enabled = enabled; }
    // After a person's loss on time the game may go on informally (tournaments decide it).
    void set_continue_after_time(bool enabled) { continue_after_time = enabled; }
    // Whether a tournament owns the current game, and whether a tournament game is being
    // prepared on the board (the selectors stay locked meanwhile). Set together, here only.
    void set_tournament_game(bool owned, bool pending)
    {
        tournament_game = owned;
        tournament_game_pending = pending;
    }
    void set_tournament_controls_locked(bool locked) { tournament_controls_locked = locked; }
    // The registered engine playing as the opponent ("" for the own engine) and the face
    // its plate shows.
    void set_external_opponent(const QString &engineId) { active_external_engine_id = engineId; }
    void set_external_opponent_face(const QString &name, const QString &elo, const QString &country)
    {
        active_external_engine_name = name;
        active_external_engine_elo = elo;
        active_external_engine_country = country;
    }
    // The GUI book holds the engine's turn: the view shows the engine thinking meanwhile.
    void set_engine_thinking(bool thinking) { is_engine_thinking = thinking; }
    // A browsed game: its moves are not the board's game (cleared), its plates and result.
    void clear_game_moves()
    {
        move_history.clear();
        move_clock_history.clear();
        move_uci_info.clear();
        last_move_from.reset();
        last_move_to.reset();
    }
    void show_browsed_game_plates(const std::array<Plate, 2> &plates) { pgn_plates = plates; }
    void show_browsed_game_result(const QString &result, const QString &termination)
    {
        last_game_result = result;
        last_game_termination = termination;
    }
    // The rating of the personality on the plate after a rated result changed it.
    void set_personality_elo(const QString &elo) { current_personality.elo = elo; }
    // How many bad moves in a row each side's personality waits before it may resign.
    void set_personality_resign_required_moves(std::array<int, 2> moves) { personality_resign_required_moves = moves; }
    // An engine's move with this job number is awaited (an answer with another is stale).
    void await_engine_move(int job)
    {
        is_engine_thinking = true;
        engine_request_id = job;
        m_sidePlayer[int(side_to_move())].engine().expectJob(job);
    }
    // The saved-game window paused the clocks; the next move resumes them.
    void mark_clock_paused_by_saved_game_dialog() { clock_paused_by_saved_game_dialog = true; }

    // ---- queries for the view
    enum class PrimaryAction { NewGame, Resign, StopMatch };
    PrimaryAction primary_action() const;
    bool undo_allowed() const;
    bool can_undo() const { return undo_allowed() && !undo_stack.empty(); }
    bool can_redo() const { return undo_allowed() && !redo_stack.empty(); }
    bool draw_offer_enabled() const;
    bool selectors_enabled() const;
    // Which context controls may be used now: none that would leave or change the game
    // while it runs or while a tournament holds the board (the save-game button only on
    // the person's turn). reviewRunning: a game review is running (the analysis knows).
    ContextControls context_controls(bool reviewRunning = false) const;
    // A game runs and is not over: leaving it now would abandon it.
    bool game_running() const { return game_active && !game_finished; }
    bool is_person_turn() const;
    bool person_plays() const;
    Side person_side() const;
    QString window_title(const QString &version) const;
    QString describe_time_control() const;
    // Names and ratings of the two plates.
    using Plate = GameControllerState::Plate;
    Plate plate(Side side) const;
    // The name the talk panel gives an engine's words: the side it plays (in a match White
    // on the primary client, Black on the second; against the person the engine's side,
    // the personality's display name or the registered engine's), else the engine's own.
    enum class TalkClient { Primary, Second, Other };
    QString talk_speaker(TalkClient client, const QString &engineName) const;
    // Engine score for the person's draw offer (engine's own view), none when unknown.
    std::optional<int> engine_score_for_offer() const;
    bool quiet_position() const;
    // Board is shown flipped exactly when the person plays Black against an engine.
    bool board_flipped() const;
    Side side_to_move() const { return m_board.turn() == zel::WHITE ? Side::White : Side::Black; }
    // Everything the result dialog showed last (tests read it).
    const GameResultView &last_result_view() const { return m_lastResult; }
    int result_dialogs_shown() const { return m_resultDialogs; }

    // ---- games on disk (gamecontrollerfiles.cpp): browsing a loaded or finished game, saved games
    // Leaves whatever runs for browsing a game: engine work cancelled, clocks stopped, no game
    // running or finished, undo and redo cleared, set-up and study left; pgn_game_shown is set.
    void enter_pgn_review_mode();
    // Shows a position of the browsed game (start position, moves to it, last move squares).
    void show_pgn_position(const ChessBoard &start, const QStringList &uciMoves, std::optional<int> from,
                           std::optional<int> to);
    // The lock button: edit mode of a loaded game (moves on the board add variations to
    // it), allowed with a loaded game outside the study board. Toggling clears the hand-drawn
    // marks, premoves and the selection; false when not allowed.
    bool study_edit_allowed() const;
    bool toggle_study_edit();
    // The study board on the loaded game: analysis and review stopped, edit mode on, set-up
    // left, marks and premoves cleared; the game stays loaded. False without a loaded game.
    bool begin_pgn_study_board();
    // The game as it stands, for PGN files and the archive.
    FinishedGame game_snapshot(const QString &result, const QString &termination) const
    {
        return _finished_game(result, termination);
    }
    // Saving is allowed during a running, unfinished game with a person; else the message key.
    bool save_game_allowed(QString *messageKey) const;
    // The "game" object of a saved game (pauses nothing: the caller stops the clocks first).
    QJsonObject saved_game_state() const;
    // Restores a checked saved game: mode, sides, opponent, time control, board, moves and
    // clocks; starts the opponent engine (false with *error when it cannot) and lets the side
    // to move continue after 20 ms.
    bool restore_saved_game(const savedgame::Restorable &content, QString *error);

    // Randomness (tests replace it): a uniform number in [0, 1).
    void set_random_source(std::function<double()> source) { random01 = std::move(source); }

signals:
    void stateChanged();
    void gameFinished(const QString &result, const QString &termination);
    void moveExecuted(const QString &uci);

private:
    QString msg(const char *key, const TrValues &values = {}) const;
    void log(const QString &line) const;
    void sound(const QString &name) const;
    void refresh();
    int randint(int lo, int hi);

    QString _player_name() const;
    bool _person_is(Side s) const;
    bool _engine_side_is(Side s) const;
    EngineClient *_engine_for(Side s) const;
    bool _own_personality_side(Side s) const;
    QString _participant(Side s) const;

    void _cancel_engine_activity();
    void _reset_resignation_state();
    // Forgets the moves played: their clocks, engine notes, undo and redo, the last move.
    void _clear_move_record();
    // No result, no forfeit, no informal continuation: the state of a game not yet over.
    void _reset_game_end_state();
    void _freeze_chess960_start(bool enabled, std::optional<int> index, const QString &fen);
    void _configure_engine_for_variant(EngineClient *client);
    void _reset_board_for_new_game();
    // The position the current game started from (standard, Chess960 or a played-from one).
    ChessBoard _start_board() const;
    void _request_engine_move(bool startClockNow = false);
    void _request_match_move(Side side);
    // What the engine of side is asked: the board's game; its times are the clock's
    // (shapeRequest of the sides' engine players).
    MoveRequest _engine_request(Side side) const;
    void _shape_engine_request(MoveRequest &request) const;
    // An engine's answer to the search awaited (through its side's player, or as it came
    // when the search was awaited outside a request): resignation, failures, the move.
    void _on_engine_answer(Side side, const MoveAnswer &answer);
    void _play_engine_answer(Side side, const MoveAnswer &answer);
    void _play_match_answer(Side side, const MoveAnswer &answer);
    MoveState _capture_state() const;
    void _resume_after_undo_or_redo();
    void _restore_state(const MoveState &st);
    void _finish_move_animation_transition(Side mover);
    bool _is_over() const;
    void _finish_game_by_board();
    void _finish_game(const QString &result, const QString &archiveTermination, const QString &recordTermination,
                      const QString &shownTermination, bool showDialog = true);
    FinishedGame _finished_game(const QString &result, const QString &termination) const;
    void show_game_result(const QString &result, const QString &termination, std::optional<QJsonObject> record,
                          bool showDialog = true, const QString &continuationNote = {});
    // decided: the game's runner already asked whether the game goes on informally.
    void _on_time_expired(Side loser, bool decided = false);
    void _begin_informal_time_continuation(Side loser, const QString &result);
    void _end_informal_time_continuation();
    bool _maybe_personality_resigns(Side side, const AnalysisInfo &snapshot);
    void _maybe_auto_draw_offer(const AnalysisInfo &snapshot);
    void _accept_draw();
    void _end_match_engine_failure(Side failing, const QString &reason);
    void _after_state_change();
    // The game runner referees the running game: each side is a board side player (the
    // person or an engine, chosen at each request) whose move execute_move puts on the
    // board (the person's gesture, a premove, the engine's or the book's answer); the
    // runner charges the clock, applies it, holds it while it is shown and then ends the
    // game by the main board's rules or asks the next side.
    void _start_runner(bool quiet);
    void _stop_runner();
    void _on_turn(Side side);
    void _on_runner_ply(const RunnerPly &ply);
    void _on_runner_end(const GameRunner::End &end);
    bool _forfeit_continues(Side loser);

    GameHooks m_hooks;
    std::function<double()> random01;
    GameSession &m_session;
    BoardModel &m_model;
    GameView &m_view;
    QString m_personalityDir;
    GameClock m_clock;
    ChessBoard m_board;
    std::mt19937_64 m_rng;
    GameResultView m_lastResult;
    int m_resultDialogs = 0;
    BoardInput *m_input = nullptr;
    bool m_engineFailureHandled = false;
    bool m_resigned = false;
    // Engine claims: the side an engine plays, its resignation, and the ply of the last
    // draw offer put to the person (engines repeat their offers; asked once per ten plies).
    std::optional<Side> _claimant_side(EngineClient *client) const;
    void _engine_resigns(Side side);
    int m_engineOfferPly = -1;
    BoardSidePlayer m_sidePlayer[2];
    std::unique_ptr<GameRunner> m_runner;
    bool m_quietTurn = false;   // the runner starts for a move being made now
    bool m_startNow = false;    // the next engine turn's clock starts without grace
    std::optional<MoveState> m_moveBefore;
    bool m_moveAnimate = false;
    // The start of the next new game, set by play_from_here (empty: the usual start).
    QString m_nextStartFen;
};
