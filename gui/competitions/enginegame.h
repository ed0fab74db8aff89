#pragma once
// One game between two engine processes without the main board: any UCI or WinBoard
// engine (or the own engine with a personality), from a start position and opening moves,
// under a Fischer or moves-per-period clock measured on the monotonic clock. The game is
// refereed by ChessBoard: an illegal or unreadable move, a time forfeit (also an engine
// that stops answering), a crash or an engine that cannot start loses; checkmate,
// stalemate, insufficient material, threefold repetition and the fifty-move rule end it.
// Every move keeps the clock left and the mover's last evaluation for the PGN. The moves
// are played by the one game runner (play/gamerunner.h) with an engine player per side.
// GUI thread only; engine answers arrive through the EngineHost given.

#include "engines/engineclient.h"
#include "engines/searchlimits.h"
#include "engines/uciparse.h"
#include "play/engineplayer.h"
#include "play/gamerunner.h"
#include "play/timecontrol.h"
#include "rules/chessboard.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class BoundedLogQueue;
class ClockSource;
class EngineHost;
class EngineRelayHost;

// "moves/seconds+increment", "seconds+increment" or "seconds" (seconds may have decimals),
// optionally followed by " delay=seconds" (a simple delay) or " bronstein=seconds".
struct TimeControlSpec {
    enum class Delay { None, Simple, Bronstein };
    int moves = 0;  // 0: the whole game
    qint64 baseMs = 60000, incrementMs = 0;
    Delay delay = Delay::None;
    qint64 delayMs = 0;
    static std::optional<TimeControlSpec> parse(const QString &text);
    // Reads "delay" or "bronstein" with its seconds; false for a bad value.
    bool setDelay(const QString &key, const QString &seconds);
    QString text() const;        // back to the command-line form
    QString pgnHeader() const;   // the PGN TimeControl tag ("60+0.5", "40/60", "60d2", "60b2")
    TimeControl control() const;
};

struct EngineSpec {
    QString name;
    QString command;           // program path or name found on PATH (and /usr/games)
    QStringList arguments;
    QString directory;         // working folder; empty: the program's own folder
    QString protocol = QStringLiteral("uci");  // "uci" or "xboard"
    QString personality;       // the own engine's personality (sent as option Personality)
    QList<QPair<QString, QString>> options;
    std::optional<TimeControlSpec> timeControl;  // this engine's own clock; else the event's
    SearchLimits limits;       // depth=, nodes=, st=, tc=inf
    // restart=off: the engine process is kept from one of its games to the next (a game
    // given an EnginePool); on or unset: every game starts it afresh.
    std::optional<bool> restart;
    bool keepsProcess() const { return restart == false; }

    QJsonObject toJson() const;
    static EngineSpec fromJson(const QJsonObject &o);
    // The executable to run: the command as a path, else found on PATH or in /usr/games.
    QString resolvedCommand() const;
};

// Where a game starts: a position and moves played from it (an opening suite's line).
struct GameOpening {
    QString fen;          // empty: the standard start
    QStringList moves;    // UCI, already played before the engines take over
    QJsonObject toJson() const;
    static GameOpening fromJson(const QJsonObject &o);
};

struct PlyRecord {
    QString uci, san;
    qint64 clockMs = 0;           // the mover's clock after the move (increment added)
    std::optional<int> whiteCp;   // the mover's last score, White's view; |v| >= 90000: mate
    std::optional<int> mateIn;    // mate distance from White's view when the score was a mate
    int depth = 0;
    qint64 thinkMs = 0;           // what the mover's clock was charged
    bool book = false;            // part of the opening, not played by the engines
};

struct EngineGameResult {
    QString result;       // "1-0", "0-1", "1/2-1/2"
    QString termination;  // "checkmate", "time forfeit", "illegal move", "engine crash", ...
    QString detail;       // e.g. the illegal move text or the start error
    QString startFen;
    QList<PlyRecord> plies;
    int loserSide = -1;   // 0 White, 1 Black for faults; -1 otherwise
    // What the runner cost the engines: our clock charges minus the engines' own time
    // from the write of "go" to the read of "bestmove" (UCI engines), summed over moves.
    qint64 overheadUs = 0;
    int measuredMoves = 0;
    qint64 wallMs = 0;
    bool chess960 = false;  // played as Chess960 (the PGN's Variant tag)
};

Q_DECLARE_METATYPE(EngineGameResult)

// An engine process between two of its games: the client and the host its answers go
// through, which each game that takes the engine points at itself.
struct KeptEngine {
    std::unique_ptr<EngineClient> client;
    std::shared_ptr<EngineRelayHost> relay;
};

// The idle engine processes of the participants that keep theirs between games. A game
// takes one (so an engine is never in two games at once) or starts a new one when none is
// idle, and gives it back when the game is over and the engine behaved; an engine that
// crashed, hung or lost by a fault is ended instead and the next game starts a fresh one.
// Thread-safe: games on threads of their own share one pool; an idle engine belongs to no
// thread until a game takes it.
class EnginePool {
public:
    EnginePool() = default;
    EnginePool(const EnginePool &) = delete;
    EnginePool &operator=(const EnginePool &) = delete;
    ~EnginePool();  // ends the idle engines
    std::optional<KeptEngine> take(const QString &participant);
    void give(const QString &participant, KeptEngine engine);
    // Ends every idle engine (on the calling thread).
    void clear();
    int idleCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<QString, KeptEngine>> m_idle;
};

class EngineGame : public QObject {
    Q_OBJECT
public:
    // A result decided outside the board's rules (termination "adjudication").
    struct Adjudication {
        QString result;  // "1-0", "0-1", "1/2-1/2"
        QString detail;  // why, e.g. "tablebase win"
    };
    struct Options {
        TimeControlSpec timeControl;
        qint64 marginMs = 100;      // a move this much past the clock still counts
        qint64 hangMs = 5000;       // past the clock and the margin: the engine is declared hung
        int maxPlies = 600;         // then a draw by adjudication
        bool chess960 = false;      // the opening's position is a Chess960 start (castling as in Chess960)
        QString ownEnginePath;      // for personality participants without a command
        QString personalityFolder;
        double handshakeSeconds = 10.0;
        std::function<void(const QString &label, const QString &direction, const QString &line)> transcript;
        // Asked after every move the rules let go on (on the game's thread); a result ends
        // the game by adjudication.
        std::function<std::optional<Adjudication>(const ChessBoard &board)> adjudicate;
        // Players made by the caller instead of engine processes (in-process players); the
        // client returned is started by the game. Empty: every participant is a process.
        std::function<std::unique_ptr<EngineClient>(const EngineSpec &spec, int side, QString *error)> makeEngine;
        // Time and the hang watchdog; null: the monotonic clock and a timer of this thread.
        ClockSource *clock = nullptr;
        // Asked after every engine move with the mover (0 White, 1 Black), its score from its
        // own view (nullopt: none given) and the number of the move just played.
        std::function<std::optional<Adjudication>(int side, std::optional<int> score, int fullMove)> adjudicateScore;
        // Where participants with restart=off find and leave their engine processes
        // (between games: "ucinewgame" and "isready" for UCI engines, "new" for WinBoard
        // ones). Null: every engine is started for the game and ended after it.
        EnginePool *pool = nullptr;
    };
    EngineGame(EngineSpec white, EngineSpec black, GameOpening opening, Options options, EngineHost *host,
               BoundedLogQueue *log = nullptr, QObject *parent = nullptr);
    ~EngineGame() override;

    // Starts both engines (blocking for their handshakes) and the game; finished follows once.
    // host may be null: answers then go straight to this object's thread, so a game can run
    // on a thread of its own (moveToThread, then start there) and the blocking start and
    // end of its engines never hold up another game's clock.
    Q_INVOKABLE void start();
    Q_INVOKABLE void abort();
    // Ends the game now with result by adjudication (the user stopped it); finished follows.
    Q_INVOKABLE void adjudicate(const QString &result);
    bool running() const { return m_running; }

signals:
    void finished(const EngineGameResult &result);

private:
    std::unique_ptr<EngineClient> _makeEngine(const EngineSpec &spec, int side, QString *error);
    // An idle engine of the participant from the pool, ready for a new game; null if none.
    std::unique_ptr<EngineClient> _reuseEngine(const EngineSpec &spec, int side);
    // Points the engine's answers, lines and signals at this game's side.
    void _bind(EngineClient *engine, int side);
    void _onPly(const RunnerPly &ply);
    void _finish(const QString &result, const QString &termination, const QString &detail = {}, int loser = -1);
    void _teardown();

    EngineSpec m_spec[2];
    GameOpening m_opening;
    Options m_options;
    EngineHost *m_host;
    std::unique_ptr<EngineHost> m_ownHost;
    BoundedLogQueue *m_log;
    // The players outlive their engines (declared first, destroyed last).
    EngineClientPlayer m_player[2];
    std::unique_ptr<EngineClient> m_engine[2];
    std::shared_ptr<EngineRelayHost> m_relay[2];  // set for engines kept between games
    bool m_keep[2] = {true, true};               // false: end this side's engine after the game
    std::unique_ptr<GameRunner> m_runner;
    EngineGameResult m_result;
    QElapsedTimer m_wall;
    bool m_running = false;
    // Written by the engines' writer/reader threads: when "go" left and "bestmove" arrived.
    struct Stamps {
        std::atomic<qint64> goUs{-1}, bestUs{-1};
    };
    std::shared_ptr<Stamps> m_stamps[2];
};

// Thread-safe hand-over of engine answers to the event loop without a polling delay
// (the main window's hub drains every 30 ms, which would be charged to the engines).
class DirectEngineHost;
std::unique_ptr<EngineHost> makeDirectEngineHost(QObject *context);
