/*
 * Turns presses, drags and releases on squares into moves, premoves, marks and arrows. A press on
 * a piece stores its legal moves by target square, and a later press or release looks the square
 * up there before _play_target reads the moves afresh from the board. Finished moves leave through
 * the host's commit_move, promotions only after request_promotion and choose_promotion. What is
 * shown (selection, premove, annotations) lives in the model, while the armed drag, the target map
 * and the pending promotion are kept here.
 */
#include "boardinput.h"

#include "board/bitboard.h"

using namespace zel;

namespace {

// The first move is enough to tell: a pawn reaching the last rank has four moves on that square,
// and they are all promotions.
bool isPromotionList(const QList<ChessMove> &moves)
{
    return !moves.isEmpty() && kind_of(moves.first()) == PROMOTION;
}

}  // namespace

QMap<int, QList<ChessMove>> BoardInput::legal_moves_by_target(const ChessBoard &board, int from)
{
    QMap<int, QList<ChessMove>> out;
    if (from < 0 || from > 63)
        return out;
    // Castlings wait in their own list so that every plain king step is in the map before the loop
    // below asks whether the king's destination is taken.
    QList<ChessMove> castlings;
    for (ChessMove m : board.legalMoves()) {
        if (int(from_sq(m)) != from)
            continue;
        if (kind_of(m) == CASTLING)
            castlings.append(m);
        else
            out[int(to_sq(m))].append(m);
    }
    // A castling move is stored as the king taking its own rook; people aim at the king's
    // destination (and, in Chess960, at the rook, which is the only unambiguous target
    // when the king's destination is also a plain king step).
    for (ChessMove m : castlings) {
        const int rook = int(to_sq(m));
        // With the king on e1 (4), a rook on h1 (7) gives g1 (6) and a rook on a1 (0) gives c1
        // (2).
        const int kingTo = makeSquare(rook > from ? 6 : 2, squareRank(from));
        if (!board.isChess960()) {
            out[kingTo].append(m);
            continue;
        }
        out[rook].append(m);
        // A Chess960 king on f1 may step to g1, so g1 keeps the step and castling is reached
        // through the rook only. A king already on g1 gets no target on its own square, which
        // left_press would otherwise play instead of deselecting.
        if (kingTo != from && !out.contains(kingTo))
            out[kingTo].append(m);
    }
    return out;
}

// Pure geometry, because the opponent still has to move before the premove is tried;
// resolve_premove checks legality then.
QSet<int> BoardInput::premove_candidates(const ChessBoard &board, int from)
{
    QSet<int> out;
    if (from < 0 || from > 63)
        return out;
    const Piece pc = board.position().piece_on(Square(from));
    if (pc == NO_PIECE)
        return out;
    const Color c = color_of(pc);
    const int f = squareFile(from), r = squareRank(from);
    // Drops squares beyond the edge: a knight on a1 yields only b3 and c2.
    auto add = [&](int file, int rank) {
        if (file >= 0 && file < 8 && rank >= 0 && rank < 8)
            out.insert(makeSquare(file, rank));
    };
    auto ray = [&](int df, int dr) {
        for (int file = f + df, rank = r + dr; file >= 0 && file < 8 && rank >= 0 && rank < 8; file += df, rank += dr)
            out.insert(makeSquare(file, rank));
    };
    switch (type_of(pc)) {
    case PAWN: {
        const int dir = c == WHITE ? 1 : -1;
        add(f, r + dir);
        if (r == (c == WHITE ? 1 : 6))
            add(f, r + 2 * dir);
        add(f - 1, r + dir);
        add(f + 1, r + dir);
        break;
    }
    case KNIGHT:
        for (auto [df, dr] : {std::pair{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}})
            add(f + df, r + dr);
        break;
    case BISHOP:
    case ROOK:
    case QUEEN:
        // Two separate tests rather than an either-or, so that a queen passes both and gets
        // diagonals and lines.
        if (type_of(pc) != ROOK)
            for (auto [df, dr] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}})
                ray(df, dr);
        if (type_of(pc) != BISHOP)
            for (auto [df, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                ray(df, dr);
        break;
    case KING:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df || dr)
                    add(f + df, r + dr);
        if (f == 4 && (r == 0 || r == 7)) {
            add(f - 2, r);
            add(f + 2, r);
        }
        break;
    default:
        break;
    }
    return out;
}

// Goes through the same target map as a click, so a premove from e1 to g1 finds the castling move
// although that is stored as king takes rook.
std::optional<ChessMove> BoardInput::resolve_premove(const ChessBoard &board, ChessMove premove)
{
    const auto targets = legal_moves_by_target(board, int(from_sq(premove)));
    const QList<ChessMove> moves = targets.value(int(to_sq(premove)));
    if (moves.isEmpty())
        return std::nullopt;
    if (!isPromotionList(moves))
        return moves.first();
    const PieceType want = kind_of(premove) == PROMOTION ? promotion_type(premove) : QUEEN;
    for (ChessMove m : moves)
        if (promotion_type(m) == want)
            return m;
    return std::nullopt;
}

// Compares with the side to move, not with person_color, so two people at one board can each pick
// up their pieces in turn.
bool BoardInput::_own_piece(int square) const
{
    const Piece pc = m_model->board().position().piece_on(Square(square));
    return pc != NO_PIECE && color_of(pc) == m_model->board().turn();
}

void BoardInput::_forget_drag()
{
    m_dragSource.reset();
    m_dragging = false;
    m_premoveDrag = false;
}

// The target map goes together with the selection, because left_press trusts the map whenever the
// model has a selected square.
void BoardInput::clear_selection()
{
    m_targetMoves.clear();
    _forget_drag();
    if (m_model->selected())
        m_model->setSelection(std::nullopt);
}

void BoardInput::clear_premove()
{
    // Only a premove's drag is dropped; a drag armed by an ordinary selection survives.
    if (m_premoveDrag)
        _forget_drag();
    if (m_model->premove() || m_model->premoveSource())
        m_model->clearPremove();
}

// Selects and arms a drag in one step; whether the press becomes a click or a drag is decided
// later by drag_started.
void BoardInput::_select(int square)
{
    m_targetMoves = legal_moves_by_target(m_model->board(), square);
    QSet<int> targets;
    for (auto it = m_targetMoves.cbegin(); it != m_targetMoves.cend(); ++it)
        targets.insert(it.key());
    m_dragSource = square;
    m_dragging = false;
    m_premoveDrag = false;
    m_model->setSelection(square, targets);
}

void BoardInput::_play_target(int from, int to, bool animate)
{
    // Taken from the position as it is now: the selection may be older than the last move.
    const QList<ChessMove> moves = legal_moves_by_target(m_model->board(), from).value(to);
    // Cleared before the host is called, so the host changes the position with no stale selection
    // or drag left. The move list is a copy and is not affected.
    clear_selection();
    if (moves.isEmpty())
        return;
    if (isPromotionList(moves)) {
        // Stored before the host is asked, so choose_promotion finds it even if the host answers
        // within the call.
        m_pendingPromotion = make_move(Square(from), Square(to));
        m_pendingPromotionAnimate = animate;
        m_host->request_promotion(*m_pendingPromotion, animate);
        return;
    }
    m_host->commit_move(moves.first(), animate);
}

// The first case that applies ends the press, so the order matters. The premove case comes before
// the engine check because the engine may be searching just when a premove is entered.
void BoardInput::left_press(std::optional<int> square)
{
    // 1. Off the board: annotations and premove go, the selection too.
    if (!square) {
        m_model->clearManualAnnotations();
        clear_premove();
        clear_selection();
        return;
    }
    // 2. A locked board takes no moves.
    if (m_host->board_locked())
        return;
    // 3. The engine's turn in a game against it: the press enters a premove.
    if (m_host->premove_allowed()) {
        _premove_press(square);
        return;
    }
    clear_premove();
    // 4. The engine is searching.
    if (m_host->engine_blocks_input())
        return;
    const auto selected = m_model->selected();
    // 5. A legal destination of the selected piece.
    if (selected && m_targetMoves.contains(*square)) {
        _play_target(*selected, *square, true);
        return;
    }
    // 6. The selected square again deselects.
    if (selected && *selected == *square) {
        clear_selection();
        return;
    }
    // 7. A piece of the side to move is selected (and may be dragged); 8. else nothing.
    if (_own_piece(*square))
        _select(*square);
    else
        clear_selection();
}

void BoardInput::drag_started()
{
    if (m_dragSource)
        m_dragging = true;
}

void BoardInput::left_release(std::optional<int> square)
{
    if (!m_dragSource)
        return;
    const int from = *m_dragSource;
    // The model keeps the selection or premove source, so a second press can still finish the
    // move.
    if (!m_dragging) {
        // A click: the selection stays for click-then-click.
        _forget_drag();
        return;
    }
    if (m_premoveDrag) {
        _forget_drag();
        // A drop on the source square does neither: the source stays chosen for click-then-click.
        if (square && *square != from && m_model->premoveTargets().contains(*square))
            _queue_premove(from, *square);
        else if (!square || *square != from)
            m_model->clearPremove();
        return;
    }
    _forget_drag();
    if (!square) {
        clear_selection();
        return;
    }
    if (*square == from) {
        m_model->setSelection(m_model->selected(), m_model->legalTargets());  // redraw with the piece back
        return;
    }
    // Not animated, since the piece has already followed the pointer to the square.
    if (m_targetMoves.contains(*square))
        _play_target(from, *square, false);
    else
        clear_selection();
}

void BoardInput::cancel_drag()
{
    if (!m_dragSource)
        return;
    if (m_premoveDrag) {
        _forget_drag();
        m_model->clearPremove();
    } else {
        clear_selection();
    }
}

void BoardInput::left_double_click(std::optional<int> square)
{
    if (!square || m_host->board_locked() || m_host->premove_allowed()) {
        left_press(square);
        return;
    }
    if (m_host->engine_blocks_input())
        return;
    const auto selected = m_model->selected();
    if (selected && m_targetMoves.contains(*square)) {
        _play_target(*selected, *square, true);
        return;
    }
    if (_own_piece(*square)) {
        // Plays the piece's only legal move at once. Moves are counted rather than target squares,
        // so a promotion counts four times and is never chosen unasked, while a Chess960 castling
        // listed under two squares counts once.
        std::optional<ChessMove> only;
        int count = 0;
        for (ChessMove m : m_model->board().legalMoves())
            if (int(from_sq(m)) == *square) {
                only = m;
                ++count;
            }
        if (count == 1) {
            clear_selection();
            m_host->commit_move(*only, true);
            return;
        }
    }
    left_press(square);
}

// The square must be set: left_press has already dealt with presses off the board.
void BoardInput::_premove_press(std::optional<int> square)
{
    // A queued premove is dropped first.
    if (m_model->premove())
        m_model->clearPremove();
    clear_selection();
    const auto source = m_model->premoveSource();
    if (source && *source == *square) {
        clear_premove();
        return;
    }
    if (source && m_model->premoveTargets().contains(*square)) {
        _queue_premove(*source, *square);
        return;
    }
    const Piece pc = m_model->board().position().piece_on(Square(*square));
    const QSet<int> candidates = (pc != NO_PIECE && color_of(pc) == m_host->person_color())
                                     ? premove_candidates(m_model->board(), *square)
                                     : QSet<int>();
    if (candidates.isEmpty()) {
        clear_premove();
        return;
    }
    m_model->setPremoveSource(*square, candidates);
    m_dragSource = *square;
    m_dragging = false;
    // Tells left_release to check the drop against the premove targets instead of the legal moves.
    m_premoveDrag = true;
}

void BoardInput::_queue_premove(int from, int to)
{
    const Piece pc = m_model->board().position().piece_on(Square(from));
    // Either end rank will do for both colours, since pawns only move forward. The queen is queued
    // without asking.
    const bool promotes = type_of(pc) == PAWN && (squareRank(to) == 0 || squareRank(to) == 7);
    const ChessMove m = promotes ? make_move(PROMOTION, Square(from), Square(to), QUEEN) : make_move(Square(from), Square(to));
    _forget_drag();
    m_model->setPremove(m);  // also forgets the source and its candidates
}

BoardInput::Entry BoardInput::play_move(ChessMove move)
{
    if (m_host->board_locked())
        return Entry::Locked;
    if (m_host->premove_allowed() || m_host->engine_blocks_input())
        return Entry::NotYourTurn;
    if (!m_model->board().isLegal(move))
        return Entry::Illegal;
    clear_selection();
    clear_premove();
    m_host->commit_move(move, true);
    return Entry::Played;
}

bool BoardInput::play_queued_premove()
{
    const auto queued = m_model->premove();
    if (!queued) {
        if (m_model->premoveSource())
            clear_premove();
        return false;
    }
    // Taken out before it is tried, so a premove that is not legal now is dropped and not kept for
    // a later turn.
    clear_premove();
    const ChessBoard &board = m_model->board();
    if (board.turn() != m_host->person_color())
        return false;
    const auto move = resolve_premove(board, *queued);
    if (!move)
        return false;
    m_host->commit_move(*move, true);
    return true;
}

bool BoardInput::choose_promotion(PieceType piece)
{
    if (!m_pendingPromotion)
        return false;
    const ChessMove base = *m_pendingPromotion;
    const bool animate = m_pendingPromotionAnimate;
    // Reset before any further return, so a second answer to the same question plays nothing.
    m_pendingPromotion.reset();
    if (piece != QUEEN && piece != ROOK && piece != BISHOP && piece != KNIGHT)
        piece = QUEEN;
    const ChessMove m = make_move(PROMOTION, from_sq(base), to_sq(base), piece);
    clear_selection();
    // The position may have changed while the person was choosing, so legality is asked of the
    // board as it is now.
    if (!m_model->board().isLegal(m))
        return false;
    m_host->commit_move(m, animate);
    return true;
}

void BoardInput::right_press(std::optional<int> square)
{
    // A press off the board stores nothing here, which makes the following right_move and
    // right_release do nothing.
    m_rightStart = square;
    if (!square) {
        if (m_model->hasManualAnnotations() || m_model->arrowPreview())
            m_model->clearManualAnnotations();
    }
}

void BoardInput::right_move(std::optional<int> square)
{
    if (!m_rightStart)
        return;
    std::optional<QPair<int, int>> preview;
    if (square && *square != *m_rightStart)
        preview = QPair<int, int>(*m_rightStart, *square);
    // The model is touched only when the arrow changes, not on each pointer movement within one
    // square.
    if (preview != m_model->arrowPreview())
        m_model->setArrowPreview(preview);
}

void BoardInput::right_release(std::optional<int> square)
{
    if (!m_rightStart)
        return;
    const int start = *m_rightStart;
    m_rightStart.reset();
    if (m_model->arrowPreview())
        m_model->setArrowPreview(std::nullopt);
    // A release off the board counts like one on the starting square and toggles its mark.
    if (!square || *square == start)
        m_model->toggleMark(start);
    else
        m_model->toggleArrow(start, *square);
}
