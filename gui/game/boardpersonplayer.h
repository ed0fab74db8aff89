#pragma once
// The person at the main board as a player of the game runner. A move request opens the
// board to that side's moves until one is played there; a premove the person queued while
// the other side thought is played at once when the request comes and the move is legal
// then (it costs no time). Moves reach it from the board's host (the game controller), the
// same way for a mouse move, a premove or a move typed on the keyboard.

#include "game/boardmodel.h"
#include "play/gamerunner.h"

#include <functional>
#include <optional>

class BoardPersonPlayer : public GamePlayer {
public:
    // model: where the board keeps a queued premove (none: no premoves).
    explicit BoardPersonPlayer(BoardModel *model = nullptr) : m_model(model) {}

    // A request is open: the board takes this side's move now.
    bool awaiting() const { return bool(m_answer); }
    // The side asked (while awaiting) and the position to move in.
    Side side() const { return m_side; }
    const ChessBoard &board() const { return m_board; }
    // A move made on the board answers the open request. False when none is open or the
    // move is not legal in the position asked about.
    bool play(ChessMove move);
    // Told when a request opens, before a queued premove is tried (the owner may show the
    // turn, start the side's clock display, ...).
    std::function<void(const MoveRequest &request)> onRequest;

    void requestMove(const MoveRequest &request, Answer answer) override;
    void cancelRequest() override { m_answer = nullptr; }

private:
    BoardModel *m_model;
    Answer m_answer;
    Side m_side = Side::White;
    ChessBoard m_board;
};
