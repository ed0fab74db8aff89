#pragma once
// An engine as a player of the game runner: a move request becomes a timed search of the
// engine client (UCI, WinBoard or in-process), its best move the answer. The client is not
// owned; its GUI callback is taken over by the player.

#include "engines/engineclient.h"
#include "play/gamerunner.h"

#include <functional>
#include <optional>

class EngineClientPlayer : public GamePlayer {
public:
    explicit EngineClientPlayer(EngineClient *client = nullptr);
    // Takes over client's answers (set before the first request).
    void attach(EngineClient *client);
    // The answer callback to give a client when it is made (attach sets it too).
    EngineClient::GuiCallback answerCallback();
    EngineClient *client() const { return m_client; }
    // Asks client from the next request on without taking over its answers: the owner
    // forwards them through deliver() (its client may change between requests).
    void use(EngineClient *client) { m_client = client; }

    // Shapes each request before the client is told it (e.g. an owner that tells its
    // engines its own clock's times); unset: as the runner gives it.
    std::function<void(MoveRequest &request)> shapeRequest;
    // The answer's information is the client's snapshot as it came (an owner that keeps
    // its own last information) instead of the last one with a score.
    bool answerWithSnapshot = false;
    // The open request's search now has this job number (its owner asked the client for
    // it again); no-op when no request is open.
    void expectJob(int job)
    {
        if (m_answer)
            m_job = job;
    }
    // The job number awaited, 0 when no request is open.
    int job() const { return m_answer ? m_job : 0; }

    // The engine's own measure of its thinking for the move just answered, if it has one
    // (e.g. from the write of "go" to the read of "bestmove"); asked when an answer arrives.
    std::function<std::optional<qint64>()> measuredThinkUs;
    // Called before each request (e.g. to reset such a measure).
    std::function<void()> beforeRequest;
    // The engine gave the game up (its next answer without a move is a resignation).
    void markResigned() { m_resigned = true; }
    // The last search information with a score or a depth, the answer's when it has none.
    void noteInfo(const AnalysisInfo &info);

    // The client's answer to a search (what answerCallback() forwards); false when it is
    // not the one awaited.
    bool deliver(int job, std::optional<QString> move, const AnalysisInfo &snapshot);

    void requestMove(const MoveRequest &request, Answer answer) override;
    void cancelRequest() override;

private:

    EngineClient *m_client = nullptr;
    int m_job = 0;
    Answer m_answer;
    bool m_resigned = false;
    AnalysisInfo m_lastInfo;
};
