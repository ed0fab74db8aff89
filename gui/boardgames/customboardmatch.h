#pragma once
// A custom tournament's game between two computer participants, played on the main board
// as a match: White's engine on the playing client, Black's on the second one (a
// registered engine or a personality of the own engine), the event's clocks and fixed
// Chess960 start, watched with the board's clocks and live analysis. The controller's
// tournament result comes back as the pairing's result with the game's two PGN copies
// (clock and engine comments); the board's settings before the game are put back after
// it. GUI thread only; everything here runs headless.

#include "competitions/customtournamentflow.h"
#include "persistence/pgnexport.h"

#include <QPair>

#include <functional>
#include <optional>

class GameController;
class GameSession;

class CustomBoardMatch : public CustomGameLauncher {
public:
    struct Context {
        GameController *controller = nullptr;
        GameSession *session = nullptr;
        // Puts the two participants' engines on the playing and second clients; false when
        // one cannot start (the board is left as it was). Default: personalities only.
        std::function<bool(const QString &white, const QString &black)> prepareEngines;
        // Gives the board its own engines back once the game is over (out of the callback).
        std::function<void()> restoreEngines;
        // The engines' protocol lines to the event's transcript while the game runs.
        std::function<void(bool on)> transcribe;
        std::function<QMap<int, pgn::LiveAnalysisRecord>()> liveAnalysis;
        std::function<void(const QString &)> log;
    };
    explicit CustomBoardMatch(Context ctx);
    ~CustomBoardMatch() override;

    bool play(const CustomTournament &event, CustomPairingRef ref, Done done) override;
    // Stops the match on the board; the pairing stays unplayed (done is not called).
    void abort() override;
    // Ends the board's game with result by adjudication; done follows with its moves.
    bool adjudicate(const QString &result) override;
    std::optional<QPair<QString, QString>> finishedPgn() const override { return m_pgn; }

    // A pairing's game runs on the board.
    bool running() const { return m_listener != 0; }
    // Nothing of a running game is put back or reported (the program is closing).
    void forget();

private:
    void _finish(bool restoreEngines);

    Context m_ctx;
    int m_listener = 0;  // of the controller's tournament results, while a game runs
    quint64 m_timer = 0;
    std::optional<QPair<QString, QString>> m_pgn;
    struct Saved {
        QString mode;
        qint64 base = 0, increment = 0, delay = 0;
        int tolerance = 0;
        bool chess960 = false, continueAfterTime = false;
    };
    std::optional<Saved> m_saved;
};
