#pragma once
// A stand-in for the game controller: records what the board hands over and plays the
// committed moves on the model's position, as execute_move would.
#include "game/boardinput.h"

#include <QList>

#include <functional>

struct BoardTestHost : BoardInputHost {
    explicit BoardTestHost(BoardModel *m) : model(m) {}

    bool board_locked() const override { return locked; }
    bool engine_blocks_input() const override { return engineThinking; }
    bool premove_allowed() const override { return premoves && model->board().turn() != person; }
    zel::Color person_color() const override { return person; }
    void commit_move(ChessMove move, bool animate) override
    {
        commits.append({move, animate});
        ChessBoard b = model->board();
        if (b.push(move)) {
            model->setBoard(b);
            model->setLastMove(int(zel::from_sq(move)), int(zel::to_sq(move)));
        }
        if (onCommit)
            onCommit(move, animate);
    }
    void request_promotion(ChessMove move, bool animate) override
    {
        promotions.append({move, animate});
        if (onPromotion)
            onPromotion(move, animate);
    }
    std::function<void(ChessMove, bool)> onCommit, onPromotion;

    // Plays a move for the opponent (as the engine would), by UCI text.
    bool opponentPlays(const QString &uci)
    {
        ChessBoard b = model->board();
        if (!b.pushUci(uci))
            return false;
        model->setBoard(b);
        return true;
    }
    QString lastUci() const
    {
        return commits.isEmpty() ? QString() : model->board().uci(commits.last().first);
    }

    BoardModel *model;
    bool locked = false;
    bool engineThinking = false;
    bool premoves = false;
    zel::Color person = zel::WHITE;
    QList<QPair<ChessMove, bool>> commits;
    QList<QPair<ChessMove, bool>> promotions;
};

inline int sq(const char *name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

inline ChessBoard boardFromFen(const QString &fen)
{
    auto b = ChessBoard::fromFen(fen);
    return b ? *b : ChessBoard();
}
