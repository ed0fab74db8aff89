#pragma once
// One game loop for every game the program referees: the runner asks the player of the side
// to move for its move, charges that side's clock, applies the move and ends the game by
// the rule set given. Players are anything that can answer a move request later: an engine
// client (EngineClientPlayer), a person at the board, the book. A player answers through
// the callback handed to it with the request; an answer to a request that is no longer
// current is ignored, so players never need to know whether the game went on without them.
//
// Time comes from a ClockSource (null: the monotonic clock and a timer of this thread). A
// side that does not answer within its time, the grace and the hang allowance loses on
// time; an answer that arrives past the grace loses on time too. The clocks charged are
// the runner's own (one per side, charged once per move) or a running clock given by the
// owner (the main board's), which then tells by itself when a side's time is up.
// GUI thread only.

#include "base/engineinfo.h"
#include "play/gameend.h"
#include "play/runnerclock.h"
#include "play/timecontrol.h"
#include "rules/chessboard.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class ClockSource;

// What a player is asked: the game so far and the clocks as an engine is told them.
struct MoveRequest {
    Side side = Side::White;
    const ChessBoard *board = nullptr;  // the position to move in (valid during the call)
    QStringList moves;                  // the game's moves (UCI) from its start position
    qint64 wtime = 0, btime = 0;        // the time each side may still use (a simple delay included)
    qint64 winc = 0, binc = 0;          // what each side gets back per move at most
    std::optional<int> movestogo;       // the mover's moves left in its period
};

// A player's answer: a move or none (then it resigned or failed).
struct MoveAnswer {
    std::optional<QString> move;       // UCI
    bool resigned = false;             // no move because the player gave the game up
    std::optional<qint64> thinkUs;     // the player's own measure of its thinking, if it has one
    AnalysisInfo info;                 // what an engine said about its move (may be empty)
};

class GamePlayer {
public:
    using Answer = std::function<void(MoveAnswer)>;
    virtual ~GamePlayer() = default;
    // Asked for the move of request.side; answers once through answer, now or later.
    virtual void requestMove(const MoveRequest &request, Answer answer) = 0;
    // The move asked for is no longer wanted (the game ended or was stopped).
    virtual void cancelRequest() {}
};

// One ply the runner applied, for the caller's record.
struct RunnerPly {
    Side side = Side::White;
    QString uci, san;
    qint64 clockMs = 0;  // the mover's clock after the move (what the control gives added)
    qint64 thinkMs = 0;  // what the mover's clock was charged
    AnalysisInfo info;
};

class GameRunner : public QObject {
    Q_OBJECT
public:
    struct Options {
        TimeControl control[2];             // each side's control (White, Black)
        EndRules rules = EndRules::EngineGame;
        qint64 graceMs = 100;               // an answer this far past the clock still counts
        qint64 hangMs = 0;                  // then this much more before a silent side loses on time
        int maxPlies = 600;                 // the game's plies (its opening included); then a draw
        QString illegalMove = QStringLiteral("illegal move");  // termination of a bad or missing move
        // Asked after every move the rules let go on; a result ends the game ("adjudication").
        struct Adjudication {
            QString result, detail;
        };
        std::function<std::optional<Adjudication>(const ChessBoard &board)> adjudicate;
        // Then asked with the ply just applied (e.g. by the mover's score).
        std::function<std::optional<Adjudication>(const RunnerPly &ply, const ChessBoard &board)> adjudicateMove;
        ClockSource *clock = nullptr;
        // After each ply (told through onPly) the runner waits for proceed() before it
        // judges the end and asks the next player: the main board shows its move first.
        bool holdAfterPly = false;
        // Asked when a side's time is up; true: the game goes on informally (onForfeit is
        // told the official result, the side loses on time no more and its clock may run
        // below zero), the board or the owner ends it later. Unset: the loss ends the game.
        std::function<bool(Side loser)> forfeitContinues;
        // Asked when a player answers with an illegal move or none (not a resignation):
        // true (or unset) ends the game as the player's fault; false: the game waits with
        // no request open and the clocks stopped, until askAgain().
        std::function<bool(Side side, const QString &detail)> faultEnds;
        // The clocks charged (not owned; their owner sets their control and times and
        // start() leaves them as they are); null: the runner's own over control[], reset
        // at every start.
        RunnerClock *clocks = nullptr;
    };
    struct End {
        QString result, termination, detail;
        int loserSide = -1;  // 0 White, 1 Black when a side's fault decided; -1 otherwise
    };

    explicit GameRunner(Options options, QObject *parent = nullptr);
    ~GameRunner() override;

    // Sets the position and the moves that led to it (an opening), resets the clocks and asks
    // the side to move. The players are not owned and must outlive the game.
    void start(const ChessBoard &board, const QStringList &moves, GamePlayer *white, GamePlayer *black);
    // Ends the game now (a fault outside a move request, a user's decision); no-op when over.
    void end(const QString &result, const QString &termination, const QString &detail = {}, int loserSide = -1);
    // Stops without a result.
    void stop();
    // Take back: the last plies the runner applied (at most those since start()) come off,
    // both clocks go back to where they stood when the first of them was made (its
    // thinking charged, nothing given for it yet), and the side to
    // move is asked again (its clock runs). The plies taken back are kept for redo() until
    // another move is played. Returns the plies taken back; no-op when the game is over.
    // position: the board to go on from when the owner's rules set it otherwise (the main
    // board sets it from its FEN, so that earlier positions no longer count for repetition);
    // by default the start position with the plies kept.
    int rewind(int plies, const std::optional<ChessBoard> &position = std::nullopt);
    // Redo: plays the plies taken back last again, each with the clocks as it left them,
    // then asks the side to move. Returns the plies redone.
    int redo(int plies, const std::optional<ChessBoard> &position = std::nullopt);
    int redoable() const { return int(m_undone.size()); }
    // The ply held for the owner is shown: the game goes on (holdAfterPly).
    void proceed();
    bool holding() const { return m_held; }
    // Asks the side to move again (a request still open is withdrawn first), e.g. after
    // its engine was restarted or a fault left the game waiting; no-op when over or held.
    void askAgain();
    // The side lost on time and plays on informally (forfeitContinues).
    bool forfeited(Side s) const { return m_forfeited[int(s)]; }
    // The plies the runner applied, in order (the opening given to start() not included).
    const QList<RunnerPly> &plies() const { return m_plies; }

    bool running() const { return m_running; }
    const ChessBoard &board() const { return m_board; }
    const QStringList &moves() const { return m_moves; }
    const RunnerClock &clocks() const { return *m_clocks; }
    // What the players' own measures saved them against the runner's: the time from the
    // request to the answer's arrival minus their thinking, summed over the measured moves.
    qint64 overheadUs() const { return m_overheadUs; }
    int measuredMoves() const { return m_measuredMoves; }

    // Told after every applied move and once at the end (synchronously, on this thread).
    std::function<void(const RunnerPly &ply)> onPly;
    std::function<void(const End &end)> onEnd;
    // Told when a side lost on time and the game goes on informally (forfeitContinues).
    std::function<void(const End &official)> onForfeit;

private:
    void _request();
    void _answer(quint64 ticket, MoveAnswer answer);
    qint64 _nowUs() const;
    void _armWatchdog(qint64 ms);
    void _stopWatchdog();
    void _onHang();
    void _onFlag(Side side);
    // False when the loss ended the game (true: it goes on informally).
    bool _timeForfeit(int side, const QString &detail);
    void _fault(int side, const QString &detail);
    void _afterPly(const RunnerPly &ply);
    GamePlayer *_player(Side s) const { return m_player[int(s)]; }
    struct ClockState {
        qint64 time[2] = {0, 0};
        TimePhaseState phases{};
    };
    ClockState _clockState() const;
    void _setClockState(const ClockState &st);
    void _leaveTurn();
    void _replay(const std::optional<ChessBoard> &position);
    struct Undone {
        RunnerPly ply;
        ClockState before, after;
    };

    Options m_options;
    ChessBoard m_board;
    ChessBoard m_startBoard;
    QStringList m_moves;
    int m_startMoves = 0;
    QList<RunnerPly> m_plies;
    std::vector<ClockState> m_before, m_after;  // the clocks when each applied ply was made and after it
    std::vector<Undone> m_undone;               // taken back, the latest at the back
    ChargedClocks m_ownClocks;
    RunnerClock *m_clocks = nullptr;
    GamePlayer *m_player[2] = {nullptr, nullptr};
    bool m_running = false;
    bool m_held = false;
    bool m_forfeited[2] = {false, false};
    quint64 m_ticket = 0;
    qint64 m_requestUs = 0;
    qint64 m_overheadUs = 0;
    int m_measuredMoves = 0;
    QElapsedTimer m_monotonic;
    QTimer m_watchdog;
    quint64 m_watchdogId = 0;  // on the given clock source
};
