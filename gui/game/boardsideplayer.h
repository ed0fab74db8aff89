#pragma once
// One side of the main board as a player of the game runner. At each request it asks who
// plays the side now (the mode may change during a game; the engine switcher and the
// registered opponents swap the session's clients): the person at the board, or an
// engine over the client of that moment. Every move made on the board answers the
// request through the board's person player, whoever made it (a gesture, a typed move,
// a premove, the book's move, the engine's move after its owner's checks); an engine
// side's search is asked through an EngineClientPlayer, whose answer goes to the owner
// (resignation, failures, draw offers) before it is played on the board.

#include "boardpersonplayer.h"
#include "play/engineplayer.h"

#include <functional>

class BoardSidePlayer : public GamePlayer {
public:
    // Who plays a side: an engine (its client, null when the side has none) or the person.
    struct Seat {
        bool engine = false;
        EngineClient *client = nullptr;
    };
    BoardSidePlayer();

    // Asked at every request and whenever the engine is asked.
    std::function<Seat(Side side)> seat;
    // Told when a request opens, after the seat is chosen (the owner decides the turn: the
    // book, a queued premove, the engine's search).
    std::function<void(const MoveRequest &request)> onRequest;
    // The engine's answer to a search asked through askEngine().
    std::function<void(Side side, const MoveAnswer &answer)> onEngineAnswer;

    // The seat chosen at the open request (or the last one) is an engine.
    bool engineTurn() const { return m_seat.engine; }
    bool awaiting() const { return m_person.awaiting(); }
    // A move made on the board answers the open request (the engine's search, if any, is
    // forgotten). False when none is open or the move is not legal there.
    bool play(ChessMove move);
    // Asks the engine that plays the side now for its move in request (request.side is this
    // side's); the answer goes to onEngineAnswer. Returns the search's job number, 0 when
    // the side has no engine.
    int askEngine(const MoveRequest &request);
    EngineClientPlayer &engine() { return m_engine; }

    void requestMove(const MoveRequest &request, Answer answer) override;
    void cancelRequest() override;

private:
    BoardPersonPlayer m_person;
    EngineClientPlayer m_engine;
    Seat m_seat;
    Side m_side = Side::White;
};
