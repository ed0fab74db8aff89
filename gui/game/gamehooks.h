#pragma once
// The places where the game controller hands work to other parts of the program: the
// game archive, ratings and statistics, tournaments, review, the GUI opening book and
// the sounds and speech. Each part fills its hooks when it is built; an empty hook does
// nothing (and the controller behaves as if that part were switched off).

#include "base/finishedgame.h"
#include "rules/chessboard.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct GameHooks {
    // Part of the game archive: appends the finished game (termination words as given).
    std::function<void(const FinishedGame &)> archive_game;
    // Ratings and statistics: records a rated result; returns the record, or nothing.
    std::function<std::optional<QJsonObject>(const FinishedGame &)> record_finished_game;
    // Tournaments: the result shown to the person, after the dialog (or at once without one).
    std::function<void(const FinishedGame &)> tournament_result;
    // Review: asks for the automatic review of the finished game.
    std::function<void(const FinishedGame &)> schedule_auto_review;
    // GUI opening book: returns true when it takes over the next move of the side to move.
    std::function<bool()> book_plays_next;
    std::function<void()> cancel_book_move;
    // Sounds by name ("move-self", "capture", "castle", "move-check", "promote", "scatter",
    // "game-start", "win", "end", "tenseconds", ...) and spoken texts.
    std::function<void(const QString &)> play_sound;
    std::function<void(const QString &)> speak;
    // The spoken form of a move, given the position before it (only the words: the
    // controller plays the move's sounds itself).
    std::function<void(const ChessBoard &before, ChessMove move)> speak_move;
    // Live analysis (Part of analysis): called when a new context starts and after each move.
    std::function<void()> stop_analysis_for_new_context;
    std::function<void()> position_changed;
    // Study board: a move made on the board while study editing is on. Returns true when
    // the study took it (it is then not played as a game move).
    std::function<bool(ChessMove move)> study_move;
    // Live analysis: a move was played (its mover, 1-based ply, UCI text and the FEN
    // before it), called before the board shows the new position.
    std::function<void(zel::Color mover, int ply, const QString &uci, const QString &fenBefore)> move_played;
    // Registered engines: makes the opponent of a restored game play, the registered engine
    // with that id or, for an empty id, the own engine. False when it cannot be started;
    // then nothing has changed. Empty hook: only the own engine can be restored.
    std::function<bool(const QString &engineId)> start_saved_game_opponent;
    // Registered engines: the name, rating text and country of an "ext:" participant of a
    // match (false when unknown: the plate shows the registry id).
    std::function<bool(const QString &participantId, QString &name, QString &rating, QString &country)> registered_participant;
    // Tournaments: the stop button of a running match; true when the tournament takes the
    // stop over (its stop window asks for a result), false to stop at once.
    std::function<bool()> stop_match_requested;
};
