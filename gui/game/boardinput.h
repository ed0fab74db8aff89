#pragma once
// Mouse gestures on the main board, in square terms: selecting and moving pieces by
// click-click, drag or double click, promotions, premoves and the hand-drawn marks and
// arrows of the right button. The board widget turns pixels into squares (the 5-pixel
// drag threshold and the 2-pixel drop tolerance are its business) and calls the handlers
// below; this class keeps the gesture state, writes the selection, premove and
// annotations into the BoardModel and hands finished moves to its host (the game
// controller). GUI thread only.

#include "game/boardmodel.h"

#include <QMap>
#include <QSet>

#include <optional>

// What the board needs from whoever owns the game (the game controller in the program,
// a small fake in tests). Every call is made on the GUI thread.
class BoardInputHost {
public:
    virtual ~BoardInputHost() = default;

    // True while the board refuses moves: position set-up without the study board, a
    // loaded PGN game shown (unless study editing or a time-forfeit continuation runs),
    // a finished game (unless study editing or a continuation runs).
    virtual bool board_locked() const = 0;
    // True while the playing engine searches for a move of the current game and the
    // person may not move (always false between two people).
    virtual bool engine_blocks_input() const = 0;
    // True when a premove may be entered now: a game against an engine runs (or a
    // time-forfeit continuation), no PGN game is shown, and it is the engine's turn.
    virtual bool premove_allowed() const = 0;
    // The colour of the person at the board (the side whose pieces premoves use).
    virtual zel::Color person_color() const = 0;
    // Plays a legal move of the shown position (execute_move, or the study in study
    // editing); animate is true for clicks and false for drags.
    virtual void commit_move(ChessMove move, bool animate) = 0;
    // A pawn reaches the last rank: pause the clock (remembering whether it ran) and ask
    // the person for the piece. `move` has no promotion piece yet (from and to only).
    // When the person has chosen, call BoardInput::choose_promotion; when it returns
    // false, run the clock again if it ran before.
    virtual void request_promotion(ChessMove move, bool animate) = 0;
};

class BoardInput {
public:
    BoardInput(BoardModel *model, BoardInputHost *host) : m_model(model), m_host(host) {}

    // Left button. `square` is nullopt outside the 8x8 area. A press may arm a drag
    // (drag_source() is then set); the widget calls drag_started() once the pointer has
    // moved far enough, and left_release() with the square under the pointer (the
    // widget applies the drop tolerance and passes nullopt for a drop off the board).
    void left_press(std::optional<int> square);
    void drag_started();
    void left_release(std::optional<int> square);
    void left_double_click(std::optional<int> square);
    // A release elsewhere in the window while a drag was armed cancels it.
    void cancel_drag();

    // Right button: marks and arrows.
    void right_press(std::optional<int> square);
    void right_move(std::optional<int> square);
    void right_release(std::optional<int> square);

    // The piece chosen in the promotion dialog (queen for anything that is not a queen,
    // rook, bishop or knight). Commits the move when it is legal and returns true; false
    // when nothing was played (no pending promotion, or the move is no longer legal).
    bool choose_promotion(zel::PieceType piece);
    bool promotion_pending() const { return m_pendingPromotion.has_value(); }
    std::optional<ChessMove> pending_promotion_move() const { return m_pendingPromotion; }
    bool pending_promotion_animate() const { return m_pendingPromotionAnimate; }

    // A move entered without gestures (typed on the keyboard): refused while the board is
    // locked, on the opponent's turn or while the engine searches, else committed
    // (animated) to the host as a click's move is.
    enum class Entry { Played, Locked, NotYourTurn, Illegal };
    Entry play_move(ChessMove move);

    // Called by the controller once the opponent's move has been completed, before the
    // opening book is asked: a source chosen without a queued move is cleared; a queued
    // premove is taken out and, when it is now the person's turn and the move is legal,
    // committed (animated) at once. Returns true when a move was committed.
    bool play_queued_premove();

    // Forget the selection (and its legal targets) or the premove state.
    void clear_selection();
    void clear_premove();

    // Drag state, for drawing: the square whose piece follows the pointer.
    std::optional<int> drag_source() const { return m_dragSource; }
    bool dragging() const { return m_dragging; }
    bool premove_drag() const { return m_premoveDrag; }
    std::optional<int> right_start() const { return m_rightStart; }

    // Legal moves of the piece on `from` in `board`, by the square a person aims at.
    // Promotions give four moves for one square; castling is reached by the king's
    // destination (g/c file) and, in Chess960, by the rook's square.
    static QMap<int, QList<ChessMove>> legal_moves_by_target(const ChessBoard &board, int from);
    // Premove destinations of the piece on `from` (blockers and legality ignored): pawn
    // pushes (two from the start rank) and both forward diagonals, knight jumps, slider
    // rays to the edge, king steps plus two sideways from the e-file of the first or
    // last rank. Empty for an empty square.
    static QSet<int> premove_candidates(const ChessBoard &board, int from);
    // The legal move of `board` that a premove (from, to, promotion piece or none)
    // stands for, if there is one.
    static std::optional<ChessMove> resolve_premove(const ChessBoard &board, ChessMove premove);

private:
    void _premove_press(std::optional<int> square);
    void _queue_premove(int from, int to);
    void _play_target(int from, int to, bool animate);
    void _select(int square);
    bool _own_piece(int square) const;
    void _forget_drag();

    BoardModel *m_model;
    BoardInputHost *m_host;
    QMap<int, QList<ChessMove>> m_targetMoves;
    std::optional<int> m_dragSource;
    bool m_dragging = false;
    bool m_premoveDrag = false;
    std::optional<int> m_rightStart;
    std::optional<ChessMove> m_pendingPromotion;
    bool m_pendingPromotionAnimate = false;
};
