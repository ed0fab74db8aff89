/*
 * Turns a move request into a client search and the client's reply into the runner's answer. The
 * job number ties them together: a reply is accepted only while a request is open and its number
 * matches.
 */
#include "engineplayer.h"

EngineClientPlayer::EngineClientPlayer(EngineClient *client)
{
    if (client)
        attach(client);
}

void EngineClientPlayer::attach(EngineClient *client)
{
    m_client = client;
    m_client->setGuiCallback(answerCallback());
}

EngineClient::GuiCallback EngineClientPlayer::answerCallback()
{
    return [this](int job, std::optional<QString> move, AnalysisInfo info) { deliver(job, std::move(move), info); };
}

void EngineClientPlayer::noteInfo(const AnalysisInfo &info)
{
    const EngineInfo typed = EngineInfo::fromText(info);
    // Lines with neither score nor depth do not displace the last useful information.
    if (typed.score || typed.depth)
        m_lastInfo = info;
}

void EngineClientPlayer::requestMove(const MoveRequest &r, Answer answer)
{
    if (beforeRequest)
        beforeRequest();
    m_answer = std::move(answer);
    // Shaping works on a copy, so the runner's request stays as it was.
    MoveRequest sent = r;
    if (shapeRequest)
        shapeRequest(sent);
    m_job = m_client->make_move(sent.moves, sent.wtime, sent.btime, sent.winc, sent.binc, sent.movestogo);
}

void EngineClientPlayer::cancelRequest()
{
    // The engine itself is stopped by its owner; a late answer is only forgotten here.
    m_answer = nullptr;
    m_job = 0;
}

bool EngineClientPlayer::deliver(int job, std::optional<QString> move, const AnalysisInfo &snapshot)
{
    if (!m_answer || job != m_job)
        return false;
    MoveAnswer a;
    a.move = std::move(move);
    a.resigned = m_resigned && !a.move;
    if (measuredThinkUs)
        a.thinkUs = measuredThinkUs();
    // The snapshot wins if the owner asked for it or if it has a score; otherwise the last noted
    // information is used.
    a.info = answerWithSnapshot || EngineInfo::fromText(snapshot).score ? snapshot : m_lastInfo;
    m_lastInfo.clear();
    // Taken out before the call, since the answer may open the next request and set m_answer
    // again.
    Answer answer = std::move(m_answer);
    m_answer = nullptr;
    answer(std::move(a));
    return true;
}
