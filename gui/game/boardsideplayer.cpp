/*
 * Keeps two inner players for one side: m_person holds the open request, while m_engine runs
 * searches for it. A search result goes out through onEngineAnswer and does not answer the request
 * itself; play() does that with a legal move. New requests and cancelling drop any search left
 * over.
 */
#include "boardsideplayer.h"

BoardSidePlayer::BoardSidePlayer()
{
    m_engine.answerWithSnapshot = true;
    m_person.onRequest = [this](const MoveRequest &request) {
        if (onRequest)
            onRequest(request);
    };
}

void BoardSidePlayer::requestMove(const MoveRequest &request, Answer answer)
{
    m_engine.cancelRequest();
    m_side = request.side;
    m_seat = seat ? seat(request.side) : Seat{};
    m_person.requestMove(request, std::move(answer));
}

void BoardSidePlayer::cancelRequest()
{
    m_person.cancelRequest();
    m_engine.cancelRequest();
}

bool BoardSidePlayer::play(ChessMove move)
{
    if (!m_person.awaiting() || !m_person.board().isLegal(move))
        return false;
    // Forgotten first: answering may start the next game's requests at once.
    m_engine.cancelRequest();
    return m_person.play(move);
}

int BoardSidePlayer::askEngine(const MoveRequest &request)
{
    m_side = request.side;
    m_seat = seat ? seat(request.side) : Seat{};
    if (!m_seat.engine || !m_seat.client)
        return 0;
    m_engine.use(m_seat.client);
    // The side is captured by value because a later request may change m_side before the answer
    // arrives.
    m_engine.requestMove(request, [this, side = request.side](MoveAnswer answer) {
        if (onEngineAnswer)
            onEngineAnswer(side, answer);
    });
    return m_engine.job();
}
