#pragma once
// The places where the game controller hands work to other parts of the program: the
// game archive, ratings and statistics, tournaments, review, the GUI opening book and
// the sounds and speech. Events are told to every listener, in no order any listener
// may rely on; a question with one answer has one owner (a second owner is refused). A
// part without listeners or owner is as if switched off.

#include "base/finishedgame.h"
#include "rules/chessboard.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Something that happened in the game: any number of listeners, each told in turn.
// Listeners added or removed while it is told take effect from the next time.
template <class... Args>
class GameEvent {
public:
    using Listener = std::function<void(Args...)>;
    using Handle = int;

    Handle listen(Listener listener)
    {
        m_listeners.emplace_back(++m_next, std::move(listener));
        return m_next;
    }
    void remove(Handle handle)
    {
        std::erase_if(m_listeners, [handle](const auto &l) { return l.first == handle; });
    }
    bool empty() const { return m_listeners.empty(); }
    std::size_t size() const { return m_listeners.size(); }
    explicit operator bool() const { return !empty(); }
    void operator()(Args... args) const
    {
        const auto listeners = m_listeners;
        for (const auto &l : listeners)
            l.second(args...);
    }

private:
    std::vector<std::pair<Handle, Listener>> m_listeners;
    Handle m_next = 0;
};

// A question with one answer, given by its one owner. own() refuses a second owner
// (false, with a warning naming the question), so two parts never race for the answer.
template <class Signature>
class GamePolicy;

template <class R, class... Args>
class GamePolicy<R(Args...)> {
public:
    using Answer = std::function<R(Args...)>;

    explicit GamePolicy(const char *name) : m_name(name) {}
    bool own(Answer answer)
    {
        if (m_answer) {
            qWarning("game hooks: \"%s\" has an owner already; a second one is refused", m_name);
            return false;
        }
        m_answer = std::move(answer);
        return bool(m_answer);
    }
    void release() { m_answer = nullptr; }
    bool owned() const { return bool(m_answer); }
    explicit operator bool() const { return owned(); }
    R operator()(Args... args) const { return m_answer(std::forward<Args>(args)...); }

private:
    const char *m_name;
    Answer m_answer;
};

// An offer that at most one of several takers takes (each takes it only in its own state,
// and those states exclude each other): true when one took it.
template <class... Args>
class GameClaim {
public:
    using Taker = std::function<bool(Args...)>;
    void listen(Taker taker) { m_takers.push_back(std::move(taker)); }
    explicit operator bool() const { return !m_takers.empty(); }
    bool operator()(Args... args) const
    {
        for (const Taker &t : m_takers)
            if (t(args...))
                return true;
        return false;
    }

private:
    std::vector<Taker> m_takers;
};

struct GameHooks {
    // Part of the game archive: appends the finished game (termination words as given).
    GameEvent<const FinishedGame &> archive_game;
    // Ratings and statistics: records a rated result; returns the record, or nothing.
    GamePolicy<std::optional<QJsonObject>(const FinishedGame &)> record_finished_game{"record_finished_game"};
    // A rated result was recorded (the record as the owner above returned it, or nothing).
    GameEvent<const FinishedGame &, const std::optional<QJsonObject> &> game_recorded;
    // Tournaments: the result shown to the person, after the dialog (or at once without one).
    GameEvent<const FinishedGame &> tournament_result;
    // A match between two computer participants ended: the rating changes it made (applied
    // once; asked again, the same changes), as identifier -> {before, after, delta}; empty
    // when the match changed nothing. The result window shows them.
    GamePolicy<QJsonObject(const FinishedGame &)> match_rating_changes{"match_rating_changes"};
    // Review: asks for the automatic review of the finished game.
    GameEvent<const FinishedGame &> schedule_auto_review;
    // GUI opening book: returns true when it takes over the next move of the side to move.
    GamePolicy<bool()> book_plays_next{"book_plays_next"};
    GameEvent<> cancel_book_move;
    // Sounds by name ("move-self", "capture", "castle", "move-check", "promote", "scatter",
    // "game-start", "win", "end", "tenseconds", ...) and spoken texts.
    GameEvent<const QString &> play_sound;
    GameEvent<const QString &> speak;
    // The spoken form of a move, given the position before it (only the words: the
    // controller plays the move's sounds itself).
    GameEvent<const ChessBoard &, ChessMove> speak_move;
    // The spoken result in the speech language: result ("1-0", ...), termination words,
    // whether the person won and whether the person lost.
    GameEvent<const QString &, const QString &, bool, bool> speak_result;
    // Live analysis: called when a new context starts and after each move.
    GameEvent<> stop_analysis_for_new_context;
    GameEvent<> position_changed;
    // Study boards: a move made on the board while study editing is on. True when a study
    // took it (it is then not played as a game move).
    GameClaim<ChessMove> study_move;
    // Live analysis: a move was played (its mover, 1-based ply, UCI text and the FEN
    // before it), called before the board shows the new position.
    GameEvent<zel::Color, int, const QString &, const QString &> move_played;
    // Registered engines: makes the opponent of a restored game play, the registered engine
    // with that id or, for an empty id, the own engine. False when it cannot be started;
    // then nothing has changed. No owner: only the own engine can be restored.
    GamePolicy<bool(const QString &)> start_saved_game_opponent{"start_saved_game_opponent"};
    // Registered engines: the name, rating text and country of an "ext:" participant of a
    // match (false when unknown: the plate shows the registry id).
    GamePolicy<bool(const QString &, QString &, QString &, QString &)> registered_participant{"registered_participant"};
    // Tournaments: the stop button of a running match; true when the tournament takes the
    // stop over (its stop window asks for a result), false to stop at once.
    GamePolicy<bool()> stop_match_requested{"stop_match_requested"};
};
