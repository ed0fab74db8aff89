/*
 * Holds one open move request with its own copy of the position, answered at most once, by the
 * queued premove or a later play().
 */
#include "boardpersonplayer.h"

#include "game/boardinput.h"

void BoardPersonPlayer::requestMove(const MoveRequest &request, Answer answer)
{
    m_side = request.side;
    if (request.board)
        m_board = *request.board;
    m_answer = std::move(answer);
    if (onRequest)
        onRequest(request);
    if (!m_model || !m_answer || !m_model->premove())
        return;
    const ChessMove queued = *m_model->premove();
    m_model->clearPremove();
    if (const auto move = BoardInput::resolve_premove(m_board, queued))
        play(*move);
}

bool BoardPersonPlayer::play(ChessMove move)
{
    if (!m_answer || !m_board.isLegal(move))
        return false;
    // Emptied before the call, so a request opened from inside the answer is kept.
    Answer answer = std::move(m_answer);
    m_answer = nullptr;
    MoveAnswer a;
    a.move = m_board.uci(move);
    answer(std::move(a));
    return true;
}
