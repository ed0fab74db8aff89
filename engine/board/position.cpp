/*
 * Keeps a chess position in three parallel forms (square array, bitboards, piece lists) and plays
 * and takes back moves on it. Moves pass from pseudo_legal and legal to do_move, which links a
 * caller-supplied PositionState and updates keys, material and piece-square sums by differences.
 * undo_move puts the pieces back and returns to the previous record, so moves must be undone in
 * reverse order while their records are still alive. set and set_state build the same values from
 * scratch, and pos_is_ok compares the two. Position::init must run first, because the keys are
 * zero until then.
 */
#include "position.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "movegen.h"
#include "psqt.h"

namespace zel {

namespace Zobrist {
// The last index also serves as a piece count in the material key, where psq[c][pt][n] stands for
// the piece numbered n of that kind, counting from zero.
ZobristKey psq[COLOR_NB][PIECE_TYPE_NB][SQUARE_NB];
ZobristKey enpassant[FILE_NB];
ZobristKey castling[CASTLING_RIGHT_NB];
ZobristKey side;
ZobristKey exclusion;
}  // namespace Zobrist

PrefetchHooks g_prefetch;

const char* const StartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

namespace {

// The position in this string is the Piece code: 1 to 6 for the white pieces, 9 to 14 for the
// black ones. set searches it and fen indexes it, so the spaces at 0, 7 and 8 must stay.
const std::string_view PieceToChar(" PNBRQK  pnbrqk");

constexpr Square SQ_C1 = 2, SQ_D1 = 3, SQ_F1 = 5, SQ_G1 = 6, SQ_H1 = 7, SQ_A1 = 0;

// The least valuable attacker of `to` among `stmAttackers`; removes it from the
// occupancy and adds the sliders it uncovers.
PieceType min_attacker(const Position& pos, Square to, Bitboard stmAttackers, Bitboard& occupied, Bitboard& attackers) {
    for (int pt = PAWN; pt < KING; ++pt) {
        const Bitboard b = stmAttackers & pos.pieces(PieceType(pt));
        if (!b) continue;
        // b & ~(b - 1) isolates the lowest set bit: for b = 1100, b - 1 = 1011, and the result is
        // 0100. If several pieces of this type attack, one of them leaves the occupancy.
        occupied ^= b & ~(b - 1);
        // Only a piece that stood on a diagonal or a straight line to the target can uncover a
        // slider behind it. A knight never does, so it triggers neither lookup.
        if (pt == PAWN || pt == BISHOP || pt == QUEEN)
            attackers |= bishop_attacks(to, occupied) & pos.pieces(BISHOP, QUEEN);
        if (pt == ROOK || pt == QUEEN) attackers |= rook_attacks(to, occupied) & pos.pieces(ROOK, QUEEN);
        // The lookups above read the real board, so they can bring back sliders already spent in
        // the exchange. Masking with the occupancy drops those and the piece just used.
        attackers &= occupied;
        return PieceType(pt);
    }
    // The king is returned without being lifted from the occupancy, since the loop in see ends
    // once a king has captured.
    return KING;
}

}  // namespace

// Reads both blocker sets from the state record and fills that record on first use, so it writes
// to a position passed as const. Our blockers before our own king are pinned; our blockers before
// the enemy king give a discovered check when they leave the line.
CheckHints::CheckHints(const Position& pos, FromCache) {
    const Color us = pos.side_to_move(), them = ~us;
    enemyKingSquare = pos.king_square(them);
    pinned = pos.cached_slider_blockers(us) & pos.pieces(us);
    discoveredCheckCandidates = pos.cached_slider_blockers(them) & pos.pieces(us);
    set_check_squares(pos);
}

// Gives the same facts as the cached constructor, but recomputes the blockers and leaves the state
// record untouched.
CheckHints::CheckHints(const Position& pos) {
    const Color them = ~pos.side_to_move();
    enemyKingSquare = pos.king_square(them);
    pinned = pos.pinned_pieces(pos.side_to_move());
    discoveredCheckCandidates = pos.discovered_check_candidates();
    set_check_squares(pos);
}

// Works backwards from the enemy king: the squares a piece type attacks from the king's square are
// those from which it would attack the king. enemyKingSquare must be set before the call.
void CheckHints::set_check_squares(const Position& pos) {
    const Color them = ~pos.side_to_move();

    checkSquares[NO_PIECE_TYPE] = 0;
    // Pawn attacks have a direction, so the enemy's colour is used: against a black king on e8,
    // white pawns check from d7 and f7, the squares a black pawn on e8 would attack.
    checkSquares[PAWN] = pawn_attacks(them, enemyKingSquare);
    checkSquares[KNIGHT] = pos.attacks_from(KNIGHT, enemyKingSquare);
    checkSquares[BISHOP] = pos.attacks_from(BISHOP, enemyKingSquare);
    checkSquares[ROOK] = pos.attacks_from(ROOK, enemyKingSquare);
    checkSquares[QUEEN] = checkSquares[BISHOP] | checkSquares[ROOK];
    // A king cannot check directly. The empty set leaves king moves to the discovered-check and
    // castling tests in gives_check.
    checkSquares[KING] = 0;
}

void Position::init() {
    // The fixed seed makes the keys identical in every run. The order of the draws below is part
    // of that, so reordering the loops changes the keys.
    Xorshift64Star rng(1070372);
    for (int c = 0; c < 2; ++c)
        for (int pt = PAWN; pt <= KING; ++pt)
            for (Square s = 0; s < 64; ++s) Zobrist::psq[c][pt][s] = rng.next();
    for (int f = 0; f < 8; ++f) Zobrist::enpassant[f] = rng.next();
    // Only single rights draw a random number; a combination is the XOR of its single rights,
    // which the ascending order has already filled. For example castling[3] = castling[1] ^
    // castling[2], and castling[0] stays 0. do_move relies on this to remove several rights with
    // one XOR.
    for (int cr = NO_CASTLING; cr <= ANY_CASTLING; ++cr) {
        Zobrist::castling[cr] = 0;
        Bitboard b = Bitboard(cr);
        while (b) {
            const ZobristKey k = Zobrist::castling[1 << pop_lsb(b)];
            Zobrist::castling[cr] ^= k ? k : rng.next();
        }
    }
    Zobrist::side = rng.next();
    Zobrist::exclusion = rng.next();
}

// Appends the square to the piece's list and records its slot in index. byTypeBB[0] holds the full
// occupancy, and the NO_PIECE_TYPE counter holds the colour's total. Keys and sums are left to the
// caller.
void Position::put_piece(Color c, PieceType pt, Square s) {
    const Piece pc = make_piece(c, pt);
    board[s] = pc;
    byTypeBB[0] |= square_bb(s);
    byTypeBB[pt] |= square_bb(s);
    byColorBB[c] |= square_bb(s);
    index[s] = pieceCount[pc]++;
    pieceList[pc][index[s]] = s;
    pieceCount[make_piece(c, NO_PIECE_TYPE)]++;
}

void Position::remove_piece(Color c, PieceType pt, Square s) {
    const Piece pc = make_piece(c, pt);
    byTypeBB[0] ^= square_bb(s);
    byTypeBB[pt] ^= square_bb(s);
    byColorBB[c] ^= square_bb(s);
    // The board entry is left to the caller; the last list entry fills the hole.
    const Square lastSquare = pieceList[pc][--pieceCount[pc]];
    // With the list {a, b, c}, removing a moves c into slot 0 and leaves {c, b}. Putting a back
    // appends it, so taking back a capture can change the list order; nothing may depend on that
    // order.
    index[lastSquare] = index[s];
    pieceList[pc][index[lastSquare]] = lastSquare;
    // This has to come last: when s is itself the final entry, the line above has just written it
    // back into this slot.
    pieceList[pc][pieceCount[pc]] = SQ_NONE;
    pieceCount[make_piece(c, NO_PIECE_TYPE)]--;
}

// The target must already be empty, because the XOR would clear its occupancy bit instead of
// setting it. do_move therefore removes a captured piece first. The piece keeps its list slot.
void Position::move_piece(Color c, PieceType pt, Square from, Square to) {
    const Piece pc = make_piece(c, pt);
    const Bitboard fromTo = square_bb(from) ^ square_bb(to);
    byTypeBB[0] ^= fromTo;
    byTypeBB[pt] ^= fromTo;
    byColorBB[c] ^= fromTo;
    board[from] = NO_PIECE;
    board[to] = pc;
    index[to] = index[from];
    pieceList[pc][index[to]] = to;
}

Position& Position::set(std::string_view fen, bool isChess960, PositionState* si, SearchThread* th) {
    // Zeroing gives empty boards, counts, castling masks and paths, which the |= updates further
    // down build on. The piece lists need their own fill because their empty marker is SQ_NONE.
    std::memset(static_cast<void*>(this), 0, sizeof(Position));
    std::memset(static_cast<void*>(si), 0, sizeof(PositionState));
    std::fill(&pieceList[0][0], &pieceList[0][0] + PIECE_NB * 16, SQ_NONE);
    st = si;

    std::istringstream ss{std::string(fen)};
    std::string placement, side, castling, enpassant;
    ss >> placement >> side >> castling >> enpassant;

    // 1. Placement, from a8 onward.
    Square sq = 56;
    // Squares run upward within a rank, so after h8 the index is 64, and '/' subtracts 16 to reach
    // 48, which is a7. A digit skips that many squares.
    for (const char token : placement) {
        if (std::isdigit(static_cast<unsigned char>(token)))
            sq += token - '0';
        else if (token == '/')
            sq -= 16;
        else if (const size_t idx = PieceToChar.find(token); idx != std::string_view::npos && PieceToChar[idx] != ' ') {
            const Piece pc = Piece(idx);
            // Out-of-board or overfull input is skipped rather than written past the arrays.
            if (is_ok(sq) && empty(sq) && pieceCount[pc] < 16) put_piece(color_of(pc), type_of(pc), sq);
            ++sq;
        }
    }

    // 2. Side to move.
    sideToMove = side == "w" ? WHITE : BLACK;

    // 3. Castling: K/Q take the outermost rook, a file letter names the rook.
    for (const char token : castling) {
        const Color c = std::islower(static_cast<unsigned char>(token)) ? BLACK : WHITE;
        const char t = char(std::toupper(static_cast<unsigned char>(token)));
        // Without a king the list holds SQ_NONE, and the rank test and rook scan would work from
        // an invalid square.
        if (!pieceCount[make_piece(c, KING)]) continue;
        const Square ksq = king_square(c);
        if (rank_of(ksq) != relative_rank(c, 0)) continue;
        Square rsq = SQ_NONE;
        // The scan runs from the corner towards the king, so the first rook met is the outermost
        // one. A '-' matches no branch and grants nothing.
        if (t == 'K') {
            for (Square s = relative_square(c, SQ_H1); s > ksq; --s)
                if (board[s] == make_piece(c, ROOK)) { rsq = s; break; }
        } else if (t == 'Q') {
            for (Square s = relative_square(c, SQ_A1); s < ksq; ++s)
                if (board[s] == make_piece(c, ROOK)) { rsq = s; break; }
        } else if (t >= 'A' && t <= 'H') {
            const Square s = make_square(t - 'A', relative_rank(c, 0));
            if (board[s] == make_piece(c, ROOK)) rsq = s;
        }
        if (rsq != SQ_NONE) set_castling_right(c, rsq);
    }

    // 4. En passant square, kept only when a pawn of the side to move can take.
    st->epSquare = SQ_NONE;
    if (enpassant.size() >= 2 && enpassant[0] >= 'a' && enpassant[0] <= 'h' &&
        (enpassant[1] == '3' || enpassant[1] == '6')) {
        const Square ep = make_square(enpassant[0] - 'a', enpassant[1] - '1');
        // The squares from which our pawns attack ep are those an enemy pawn on ep would attack.
        // With Black to move and ep on e3, black pawns on d4 or f4 qualify.
        if (pawn_attacks(~sideToMove, ep) & pieces(sideToMove, PAWN)) st->epSquare = ep;
    }

    // 5. Counters.
    int fullMove = 1;
    // If the text ends before the counters, the extraction leaves both variables alone, so rule50
    // stays 0 and fullMove stays 1.
    ss >> st->rule50 >> fullMove;
    st->rule50 = std::clamp(st->rule50, 0, 100000);
    fullMove = std::clamp(fullMove, 0, 100000);
    // Counts plies from zero: move 3 with Black to move gives 2 * 2 + 1 = 5. The max keeps a move
    // number of 0 from going negative, and fen reverses the formula.
    gamePly = std::max(2 * (fullMove - 1), 0) + (sideToMove == BLACK);

    chess960 = isChess960;
    thisThread = th;
    // Must follow the steps above, since it hashes the placement, side, castling rights and en
    // passant square they set.
    set_state(st);
    return *this;
}

void Position::copy_from(const Position& other, PositionState* si, SearchThread* th) {
    std::memcpy(static_cast<void*>(this), &other, sizeof(Position));
    *si = *other.st;
    // The byte copy has brought over the other position's record pointer, so it is redirected
    // here. The new record's previous link still leads into the other chain, whose older records
    // must stay alive while is_draw may walk them.
    st = si;
    thisThread = th;
}

// Needs the king and rook already on the board, because the wing follows from their relative
// squares.
void Position::set_castling_right(Color c, Square rfrom) {
    const Square kfrom = king_square(c);
    const bool kingSide = rfrom > kfrom;
    const int cr = c == WHITE ? (kingSide ? WHITE_OO : WHITE_OOO) : (kingSide ? BLACK_OO : BLACK_OOO);
    if (st->castlingRights & cr) return;  // one rook per wing

    st->castlingRights |= cr;
    // do_move clears the rights found in the masks of both its squares, so a king move, a rook
    // move and the capture of a rook on its home square are handled alike.
    castlingRightsMask[kfrom] |= cr;
    castlingRightsMask[rfrom] |= cr;
    castlingRookSquare[cr] = rfrom;

    const Square kto = relative_square(c, kingSide ? SQ_G1 : SQ_C1);
    const Square rto = relative_square(c, kingSide ? SQ_F1 : SQ_D1);
    // Collects the squares that must be empty, first for the rook's travel and then for the
    // king's. White's standard queenside gives b1, c1 and d1: b1 counts because the rook crosses
    // it, though the king does not.
    for (Square s = std::min(rfrom, rto); s <= std::max(rfrom, rto); ++s)
        if (s != kfrom && s != rfrom) castlingPath[cr] |= square_bb(s);
    for (Square s = std::min(kfrom, kto); s <= std::max(kfrom, kto); ++s)
        if (s != kfrom && s != rfrom) castlingPath[cr] |= square_bb(s);
}

// Rebuilds the derived fields from the board. It reads castlingRights and epSquare from si, so
// they must be valid beforehand, and it leaves rule50 and previous alone.
void Position::set_state(PositionState* si) const {
    si->key = si->pawnKey = si->materialKey = 0;
    si->nonPawnMaterial[WHITE] = si->nonPawnMaterial[BLACK] = 0;
    si->psq = 0;
    si->pliesFromNull = 0;
    si->capturedType = NO_PIECE_TYPE;
    si->blockersKnown = false;
    si->checkersBB = pieceCount[make_piece(sideToMove, KING)]
                         ? attackers_to(king_square(sideToMove)) & pieces(~sideToMove)
                         : 0;

    for (Bitboard b = pieces(); b;) {
        const Square s = pop_lsb(b);
        const Piece pc = piece_on(s);
        si->key ^= Zobrist::psq[color_of(pc)][type_of(pc)][s];
        si->psq = score_add(si->psq, PieceSquareTable[pc][s]);
    }
    if (si->epSquare != SQ_NONE) si->key ^= Zobrist::enpassant[file_of(si->epSquare)];
    if (sideToMove == BLACK) si->key ^= Zobrist::side;
    si->key ^= Zobrist::castling[si->castlingRights];

    for (Bitboard b = pieces(PAWN); b;) {
        const Square s = pop_lsb(b);
        si->pawnKey ^= Zobrist::psq[color_of(piece_on(s))][PAWN][s];
    }
    // XORs one key per piece, indexed by its number rather than its square: two white knights
    // contribute entries 0 and 1. Positions with equal piece counts therefore share a material
    // key.
    for (int c = 0; c < 2; ++c)
        for (int pt = PAWN; pt <= KING; ++pt)
            for (int cnt = 0; cnt < pieceCount[make_piece(Color(c), PieceType(pt))]; ++cnt)
                si->materialKey ^= Zobrist::psq[c][pt][cnt];
    for (int c = 0; c < 2; ++c)
        for (int pt = KNIGHT; pt <= QUEEN; ++pt)
            si->nonPawnMaterial[c] += pieceCount[make_piece(Color(c), PieceType(pt))] * PieceValue[MG][pt];
}

std::string Position::fen() const {
    std::ostringstream ss;
    for (int r = 7; r >= 0; --r) {
        for (int f = 0; f <= 7; ++f) {
            int emptyCnt = 0;
            // The inner loop advances f itself. On an empty rank it reaches 8, so "8" is written
            // and the test below prevents a read beyond the last file.
            for (; f <= 7 && empty(make_square(f, r)); ++f) ++emptyCnt;
            if (emptyCnt) ss << emptyCnt;
            if (f <= 7) ss << PieceToChar[piece_on(make_square(f, r))];
        }
        if (r > 0) ss << '/';
    }
    ss << (sideToMove == WHITE ? " w " : " b ");

    const auto right = [&](int cr, char standard) {
        if (!can_castle(cr)) return;
        if (!chess960)
            ss << standard;
        else {
            // Chess960 output names the rook's file, because K or Q alone would not say which
            // square the rook started from. set accepts both notations.
            const char file = char('a' + file_of(castling_rook_square(cr)));
            ss << char(cr & (WHITE_OO | WHITE_OOO) ? std::toupper(file) : file);
        }
    };
    right(WHITE_OO, 'K');
    right(WHITE_OOO, 'Q');
    right(BLACK_OO, 'k');
    right(BLACK_OOO, 'q');
    if (!can_castle(ANY_CASTLING)) ss << '-';

    if (ep_square() == SQ_NONE)
        ss << " - ";
    else
        ss << ' ' << char('a' + file_of(ep_square())) << char('1' + rank_of(ep_square())) << ' ';
    ss << st->rule50 << ' ' << 1 + (gamePly - (sideToMove == BLACK)) / 2;
    return ss.str();
}

Bitboard Position::blockers_of(Color kingColor) const {
    if (!pieceCount[make_piece(kingColor, KING)]) return 0;
    const Square ksq = king_square(kingColor);
    Bitboard result = 0;
    // Starts from enemy sliders that would reach the king on an empty board, so pieces in the way
    // do not hide them.
    Bitboard pinners = ((pieces(ROOK, QUEEN) & PseudoAttacks[ROOK][ksq]) |
                        (pieces(BISHOP, QUEEN) & PseudoAttacks[BISHOP][ksq])) &
                       pieces(~kingColor);
    while (pinners) {
        const Bitboard b = BetweenBB[ksq][pop_lsb(pinners)] & pieces();
        // An empty b means the slider already gives check, and two or more pieces mean that moving
        // one opens nothing. Only a lone piece, of either colour, is a blocker.
        if (b && !more_than_one(b)) result |= b;
    }
    return result;
}

// Const although it writes, because the record is reached through the st pointer. do_move clears
// blockersKnown, while a null move copies the cache since no piece has moved.
void Position::compute_slider_blockers() const {
    st->sliderBlockers[WHITE] = blockers_of(WHITE);
    st->sliderBlockers[BLACK] = blockers_of(BLACK);
    st->blockersKnown = true;
}

// Looks outward from s with each piece's own attack pattern; for pawns the opposite colour is used
// to reverse the direction. occupied only affects the slider lines. The piece sets come from the
// board, so a caller that lifts pieces must mask the result, as see does.
Bitboard Position::attackers_to(Square s, Bitboard occupied) const {
    return (pawn_attacks(BLACK, s) & pieces(WHITE, PAWN)) | (pawn_attacks(WHITE, s) & pieces(BLACK, PAWN)) |
           (PseudoAttacks[KNIGHT][s] & pieces(KNIGHT)) | (rook_attacks(s, occupied) & pieces(ROOK, QUEEN)) |
           (bishop_attacks(s, occupied) & pieces(BISHOP, QUEEN)) | (PseudoAttacks[KING][s] & pieces(KING));
}

// Expects a move already accepted as pseudo-legal, and pinned as computed for the side to move. It
// adds the tests for pins and king safety.
bool Position::legal(Move m, Bitboard pinned) const {
    const Color us = sideToMove;
    const Square from = from_sq(m);
    const Square ksq = king_square(us);

    // En passant takes two pawns off the same rank at once, which the pinned set cannot express:
    // with the king on a5, both pawns beside each other and a rook on h5, neither pawn is pinned
    // alone. The slider lines are looked up again on the resulting occupancy.
    if (kind_of(m) == EN_PASSANT) {
        const Square to = to_sq(m);
        const Square capsq = to - pawn_push(us);
        const Bitboard occupied = (pieces() ^ square_bb(from) ^ square_bb(capsq)) | square_bb(to);
        return !(rook_attacks(ksq, occupied) & pieces(~us, ROOK, QUEEN)) &&
               !(bishop_attacks(ksq, occupied) & pieces(~us, BISHOP, QUEEN));
    }
    if (type_of(piece_on(from)) == KING) return kind_of(m) == CASTLING || !(attackers_to(to_sq(m)) & pieces(~us));
    // A pinned piece may still move along the line through its king, including taking the pinning
    // piece.
    return !(pinned & square_bb(from)) || aligned(from, to_sq(m), ksq);
}

// Castling, promotions and en passant are tested for full legality, exactly as the
// legal move list would contain them: the search never tests a castling move's
// path again, and these moves are rare enough that one test serves both purposes.
bool Position::special_move_legal(Move m) const {
    const Color us = sideToMove, them = ~us;
    const Square from = from_sq(m), to = to_sq(m);
    const Square ksq = king_square(us);
    const Bitboard checkersBB = checkers();

    if (kind_of(m) == CASTLING) {
        // Only out of check, the king onto a rook that still has its right.
        if (checkersBB || promotion_type(m) != KNIGHT || from != ksq) return false;
        // A castling move is encoded as the king moving onto its own rook, so to is the rook's
        // square and its side of the king tells the wing.
        const bool kingSide = to > from;
        const int cr = us == WHITE ? (kingSide ? WHITE_OO : WHITE_OOO) : (kingSide ? BLACK_OO : BLACK_OOO);
        if (!can_castle(cr) || castlingRookSquare[cr] != to || castling_impeded(cr)) return false;

        const Square kto = relative_square(us, kingSide ? SQ_G1 : SQ_C1);
        const int step = kto > from ? -1 : 1;
        // Walks from the king's destination back to its start, which needs no test because
        // checkers were ruled out above. From e1 to g1 this tests g1 and then f1; if the king
        // already stands on its destination the loop does nothing.
        for (Square s = kto; s != from; s += step)
            if (attackers_to(s) & pieces(them)) return false;
        // With the rook lifted, a Chess960 king may stand on a line it previously shielded.
        return !chess960 || !(rook_attacks(kto, pieces() ^ square_bb(to)) & pieces(them, ROOK, QUEEN));
    }

    if (piece_on(from) != make_piece(us, PAWN)) return false;
    const Bitboard toBB = square_bb(to);
    // Under a single check only captures of the checker and interpositions help.
    const Bitboard target = !checkersBB ? ~Bitboard(0)
                            : more_than_one(checkersBB) ? Bitboard(0)
                                                       : BetweenBB[lsb(checkersBB)][ksq] | checkersBB;

    if (kind_of(m) == PROMOTION) {
        if (relative_rank_of(us, from) != 6) return false;
        const bool push = to == from + pawn_push(us) && empty(to);
        const bool capture = pawn_attacks(us, from) & pieces(them) & toBB;
        if ((!push && !capture) || !(target & toBB)) return false;
        // The tests above ignore pins, so legal has the last word on whether the pawn may leave
        // its square.
        return legal(m, pinned_pieces(us));
    }

    // En passant: onto the en passant square; in check only when it takes the checker.
    const Square capsq = to - pawn_push(us);
    if (promotion_type(m) != KNIGHT || to != ep_square() || !(pawn_attacks(us, from) & toBB) ||
        !(target & square_bb(capsq)))
        return false;
    return legal(m, pinned_pieces(us));
}

// Decides whether a move that was not generated here fits this position. A normal move that passes
// can still expose the king through a pin or a king step into attack, so legal must follow; the
// other kinds are already tested completely.
bool Position::pseudo_legal(Move m) const {
    const Color us = sideToMove;
    const Square from = from_sq(m), to = to_sq(m);
    const Piece pc = moved_piece(m);

    if (kind_of(m) != NORMAL) return special_move_legal(m);
    if (promotion_type(m) != KNIGHT) return false;  // promotion bits must be zero
    if (pc == NO_PIECE || color_of(pc) != us) return false;
    if (pieces(us) & square_bb(to)) return false;

    if (type_of(pc) == PAWN) {
        if (rank_of(to) == relative_rank(us, 7)) return false;  // promotions are not normal moves
        const bool captureOk = pawn_attacks(us, from) & pieces(~us) & square_bb(to);
        const bool pushOk = from + pawn_push(us) == to && empty(to);
        // A double push needs the pawn on its starting rank and both the target and the skipped
        // square empty.
        const bool doubleOk = from + 2 * pawn_push(us) == to && relative_rank_of(us, from) == 1 && empty(to) &&
                              empty(to - pawn_push(us));
        if (!captureOk && !pushOk && !doubleOk) return false;
    } else if (!(attacks_from(type_of(pc), from) & square_bb(to)))
        return false;

    if (checkers()) {
        // A double check leaves only king moves; a single check also allows capturing the checker
        // or stepping in between. For king moves the king is lifted from the occupancy, otherwise
        // a retreat from e2 to e1 before a rook on e8 would look shielded by the king itself.
        if (type_of(pc) != KING) {
            if (more_than_one(checkers())) return false;
            if (!((BetweenBB[lsb(checkers())][king_square(us)] | checkers()) & square_bb(to))) return false;
        } else if (attackers_to(to, pieces() ^ square_bb(from)) & pieces(~us))
            return false;
    }
    return true;
}

// Must be called before the move is made, with hints built for this same position. Direct and
// discovered checks cover normal moves; the switch adds what the other kinds can reveal.
bool Position::gives_check(Move m, const CheckHints& ci) const {
    const Square from = from_sq(m), to = to_sq(m);

    if (ci.checkSquares[type_of(piece_on(from))] & square_bb(to)) return true;
    if ((ci.discoveredCheckCandidates & square_bb(from)) && !aligned(from, to, ci.enemyKingSquare)) return true;

    switch (kind_of(m)) {
    case NORMAL: return false;
    case PROMOTION:
        // The pawn is lifted first, so a queen promoted on e8 sees down the e-file through the
        // vacated e7.
        return attacks_bb(promotion_type(m), to, pieces() ^ square_bb(from)) & square_bb(ci.enemyKingSquare);
    case EN_PASSANT: {
        const Square capsq = make_square(file_of(to), rank_of(from));
        // The captured pawn also leaves the board and can open a line of its own, so both slider
        // lines from the enemy king are examined after the capture.
        const Bitboard b = (pieces() ^ square_bb(from) ^ square_bb(capsq)) | square_bb(to);
        return (rook_attacks(ci.enemyKingSquare, b) & pieces(sideToMove, ROOK, QUEEN)) |
               (bishop_attacks(ci.enemyKingSquare, b) & pieces(sideToMove, BISHOP, QUEEN));
    }
    case CASTLING: {
        const Square kfrom = from, rfrom = to;
        const Square kto = relative_square(sideToMove, rfrom > kfrom ? SQ_G1 : SQ_C1);
        const Square rto = relative_square(sideToMove, rfrom > kfrom ? SQ_F1 : SQ_D1);
        // Only the rook can check here. The empty-board pattern is a cheap first filter; the
        // second lookup uses the occupancy with king and rook on their new squares.
        return (PseudoAttacks[ROOK][rto] & square_bb(ci.enemyKingSquare)) &&
               (rook_attacks(rto, (pieces() ^ square_bb(kfrom) ^ square_bb(rfrom)) | square_bb(rto) | square_bb(kto)) &
                square_bb(ci.enemyKingSquare));
    }
    }
    return false;
}

void Position::do_move(Move m, PositionState& newSt) {
    do_move(m, newSt, gives_check(m, CheckHints(*this)));
}

// On entry to is the rook's square from the move encoding; on return it is the king's destination,
// and rfrom and rto are filled in. Undoing uses the same arguments and swaps the direction of both
// pieces.
template <bool Do>
void Position::do_castling(Color us, Square from, Square& to, Square& rfrom, Square& rto) {
    const bool kingSide = to > from;
    rfrom = to;
    rto = relative_square(us, kingSide ? SQ_F1 : SQ_D1);
    to = relative_square(us, kingSide ? SQ_G1 : SQ_C1);

    // King and rook may swap or share squares in Chess960: lift both, then place both.
    remove_piece(us, KING, Do ? from : to);
    remove_piece(us, ROOK, Do ? rfrom : rto);
    // remove_piece leaves the board array alone, so both squares are cleared here, before placing.
    // Clearing afterwards could erase a piece just put on a shared square.
    board[Do ? from : to] = board[Do ? rfrom : rto] = NO_PIECE;
    put_piece(us, KING, Do ? to : from);
    put_piece(us, ROOK, Do ? rto : rfrom);
}

// The move must be legal, newSt must be a different record from the current one, and it must live
// until the move is undone. givesCheck must be correct, because checkersBB is only computed when
// it is true.
void Position::do_move(Move m, PositionState& newSt, bool givesCheck) {
    ++nodes;
    // The key is built in a local variable and stored at the end, since the partial copy below
    // stops just before the key field. Fields meant to carry over must therefore be declared ahead
    // of it.
    ZobristKey k = st->key ^ Zobrist::side;

    // 1. New record: copy the incrementally kept block, link it.
    std::memcpy(static_cast<void*>(&newSt), st, offsetof(PositionState, key));
    newSt.previous = st;
    st = &newSt;
    ++gamePly;
    ++st->rule50;
    ++st->pliesFromNull;

    const Color us = sideToMove, them = ~us;
    const Square from = from_sq(m);
    Square to = to_sq(m);
    const Piece pc = piece_on(from);
    PieceType captured = kind_of(m) == EN_PASSANT ? PAWN : type_of(piece_on(to));

    // 2. Castling moves king and rook; the captured type stays none.
    if (kind_of(m) == CASTLING) {
        Square rfrom, rto;
        do_castling<true>(us, from, to, rfrom, rto);
        // The target square held our own rook, which was read as a captured piece. Clearing it
        // skips the capture step and tells undo_move that nothing has to be restored.
        captured = NO_PIECE_TYPE;
        st->psq = score_add(st->psq, score_sub(PieceSquareTable[make_piece(us, ROOK)][rto],
                                               PieceSquareTable[make_piece(us, ROOK)][rfrom]));
        k ^= Zobrist::psq[us][ROOK][rfrom] ^ Zobrist::psq[us][ROOK][rto];
    }

    // 3. Captures.
    if (captured) {
        Square capsq = to;
        if (captured == PAWN) {
            if (kind_of(m) == EN_PASSANT) {
                capsq -= pawn_push(us);
                // An ordinary capture square is overwritten by move_piece, but this one lies
                // beside the target and would keep a stale pawn.
                board[capsq] = NO_PIECE;
            }
            st->pawnKey ^= Zobrist::psq[them][PAWN][capsq];
        } else
            st->nonPawnMaterial[them] -= PieceValue[MG][captured];

        remove_piece(them, captured, capsq);
        k ^= Zobrist::psq[them][captured][capsq];
        // The piece is already removed, so the count is the number of the entry to drop: going
        // from two knights to one XORs out entry 1.
        st->materialKey ^= Zobrist::psq[them][captured][pieceCount[make_piece(them, captured)]];
        if (g_prefetch.material) g_prefetch.material(thisThread, st->materialKey);
        st->psq = score_sub(st->psq, PieceSquareTable[make_piece(them, captured)][capsq]);
        st->rule50 = 0;
    }

    // 4. Keys for the moving piece, en passant and castling rights.
    k ^= Zobrist::psq[us][type_of(pc)][from] ^ Zobrist::psq[us][type_of(pc)][to];
    if (st->epSquare != SQ_NONE) {
        k ^= Zobrist::enpassant[file_of(st->epSquare)];
        st->epSquare = SQ_NONE;
    }
    if (st->castlingRights && (castlingRightsMask[from] | castlingRightsMask[to])) {
        const int cr = castlingRightsMask[from] | castlingRightsMask[to];
        // Only rights still held are XORed out, so a second move of the same king changes nothing:
        // the index is then 0, whose key is 0.
        k ^= Zobrist::castling[st->castlingRights & cr];
        st->castlingRights &= ~cr;
    }

    // 5. Move the piece.
    if (kind_of(m) != CASTLING) move_piece(us, type_of(pc), from, to);

    // 6. Pawn moves: en passant square, promotion, pawn key.
    if (type_of(pc) == PAWN) {
        // A double push is recognised by the square numbers: e2 is 12, e4 is 28, and 12 ^ 28 = 16.
        // The square is recorded only if an enemy pawn attacks it, the same rule as in set, so
        // equal positions get equal keys. Its number is the average, (12 + 28) / 2 = 20, or e3.
        if ((to ^ from) == 16 && (pawn_attacks(us, to - pawn_push(us)) & pieces(them, PAWN))) {
            st->epSquare = (from + to) / 2;
            k ^= Zobrist::enpassant[file_of(st->epSquare)];
        } else if (kind_of(m) == PROMOTION) {
            const PieceType promotion = promotion_type(m);
            // The pawn has already been moved to the last rank, so it is exchanged there. The key
            // changes below cancel the pawn entry for this square that the general steps add.
            remove_piece(us, PAWN, to);
            put_piece(us, promotion, to);

            k ^= Zobrist::psq[us][PAWN][to] ^ Zobrist::psq[us][promotion][to];
            st->pawnKey ^= Zobrist::psq[us][PAWN][to];
            // Both counts are already updated: the new piece has number count - 1, and the
            // vanished pawn had the number that now equals the pawn count.
            st->materialKey ^= Zobrist::psq[us][promotion][pieceCount[make_piece(us, promotion)] - 1] ^
                               Zobrist::psq[us][PAWN][pieceCount[make_piece(us, PAWN)]];
            st->psq = score_add(st->psq, score_sub(PieceSquareTable[make_piece(us, promotion)][to],
                                                   PieceSquareTable[pc][to]));
            st->nonPawnMaterial[us] += PieceValue[MG][promotion];
        }
        st->pawnKey ^= Zobrist::psq[us][PAWN][from] ^ Zobrist::psq[us][PAWN][to];
        if (g_prefetch.pawn) g_prefetch.pawn(thisThread, st->pawnKey);
        st->rule50 = 0;
    }

    // 7. Piece-square sum, key, captured type, checkers; flip the side.
    st->psq = score_add(st->psq, score_sub(PieceSquareTable[pc][to], PieceSquareTable[pc][from]));
    st->capturedType = captured;
    st->blockersKnown = false;
    st->key = k;
    // Looked up after the pieces have moved but before the side flips, so them is the side that
    // will have to answer the check.
    st->checkersBB = givesCheck ? attackers_to(king_square(them)) & pieces(us) : 0;
    sideToMove = them;
}

// Reverses only the placement, side and ply counter; the other values return with the previous
// record. The node counter is not reduced.
void Position::undo_move(Move m) {
    sideToMove = ~sideToMove;
    const Color us = sideToMove;
    const Square from = from_sq(m);
    Square to = to_sq(m);
    PieceType pt = type_of(piece_on(to));

    if (kind_of(m) == PROMOTION) {
        remove_piece(us, pt, to);
        put_piece(us, PAWN, to);
        pt = PAWN;
    }

    if (kind_of(m) == CASTLING) {
        Square rfrom, rto;
        do_castling<false>(us, from, to, rfrom, rto);
    } else {
        // The mover must leave the target before the captured piece is put back there, and
        // capturedType must be read before st steps back.
        move_piece(us, pt, to, from);
        if (st->capturedType) {
            Square capsq = to;
            if (kind_of(m) == EN_PASSANT) capsq -= pawn_push(us);
            put_piece(~us, st->capturedType, capsq);
        }
    }

    st = st->previous;
    --gamePly;
}

// Copies the whole record, including checkers and the blocker cache, as no piece moves. The side
// to move must not be in check, or the copied checkers would be wrong for the opponent.
void Position::do_null_move(PositionState& newSt) {
    std::memcpy(static_cast<void*>(&newSt), st, sizeof(PositionState));
    newSt.previous = st;
    st = &newSt;

    if (st->epSquare != SQ_NONE) {
        st->key ^= Zobrist::enpassant[file_of(st->epSquare)];
        st->epSquare = SQ_NONE;
    }
    st->key ^= Zobrist::side;
    if (g_prefetch.tt) g_prefetch.tt(st->key);
    ++st->rule50;
    // Stops the repetition search in is_draw from reaching back across the null move.
    st->pliesFromNull = 0;
    sideToMove = ~sideToMove;
}

void Position::undo_null_move() {
    st = st->previous;
    sideToMove = ~sideToMove;
}

// Computes the next key without making the move. It equals the key from do_move only for normal
// moves that leave castling rights unchanged and neither clear nor create an en passant square.
ZobristKey Position::key_after(Move m) const {
    const Color us = sideToMove;
    const Square from = from_sq(m), to = to_sq(m);
    const PieceType pt = type_of(piece_on(from));
    const PieceType captured = type_of(piece_on(to));
    ZobristKey k = st->key ^ Zobrist::side;
    if (captured) k ^= Zobrist::psq[~us][captured][to];
    return k ^ Zobrist::psq[us][pt][to] ^ Zobrist::psq[us][pt][from];
}

// Only the sign of the result is meaningful, because the shortcut returns a fixed positive number
// instead of the exchange value.
Value Position::see_sign(Move m) const {
    // Taking with an equal or cheaper piece never loses material.
    if (PieceValue[MG][moved_piece(m)] <= PieceValue[MG][piece_on(to_sq(m))]) return 3500;
    return see(m);
}

// Plays out the captures on one square, cheapest attacker first, and then works backwards letting
// either side stop when continuing would cost it material. Pins are not considered.
Value Position::see(Move m) const {
    if (kind_of(m) == CASTLING) return 0;

    Value swapList[32];
    int slIndex = 1;
    const Square from = from_sq(m), to = to_sq(m);
    Bitboard occupied = pieces() ^ square_bb(from);
    Color stm = color_of(piece_on(from));
    swapList[0] = PieceValue[MG][piece_on(to)];

    if (kind_of(m) == EN_PASSANT) {
        occupied ^= square_bb(to - pawn_push(stm));
        swapList[0] = PieceValue[MG][PAWN];
    }

    Bitboard attackers = attackers_to(to, occupied) & occupied;
    stm = ~stm;
    Bitboard stmAttackers = attackers & pieces(stm);
    if (!stmAttackers) return swapList[0];

    PieceType captured = type_of(piece_on(from));
    do {
        // Each entry is the balance for the side capturing at that step if the exchange ended
        // there. With a pawn at 100 and a rook at 500, a rook taking a defended pawn gives 100,
        // then -100 + 500 = 400; folding back yields min(-400, 100) = -400.
        swapList[slIndex] = -swapList[slIndex - 1] + PieceValue[MG][captured];
        captured = min_attacker(*this, to, stmAttackers, occupied, attackers);
        stm = ~stm;
        stmAttackers = attackers & pieces(stm);
        ++slIndex;
        // A king may only take last: if the other side can still recapture, drop it.
    } while (stmAttackers && slIndex < 32 && (captured != KING || (--slIndex, false)));

    while (--slIndex) swapList[slIndex - 1] = std::min(-swapList[slIndex], swapList[slIndex - 1]);
    return swapList[0];
}

bool Position::is_draw() const {
    // Checkmate takes precedence over the counter: when in check at 100 plies or more, at least
    // one legal move is needed for a draw.
    if (st->rule50 >= 100 && (!checkers() || MoveList<LEGAL>(*this).size())) return true;

    // Two plies at a time as far back as the counters allow; the chain may be
    // shorter than they say when the position was set from a FEN.
    const int end = std::min(st->rule50, st->pliesFromNull);
    const PositionState* stp = st;
    for (int i = 2; i <= end; i += 2) {
        if (!stp->previous || !stp->previous->previous) break;
        stp = stp->previous->previous;
        // Steps of two keep the same side to move, and returning to a position takes at least four
        // plies. One earlier occurrence is enough here; it does not wait for a third.
        if (i >= 4 && stp->key == st->key) return true;
    }
    return false;
}

// Returns at the first mismatch and writes its name to failure if a string was given. The king
// tests come first because later steps look up king squares.
bool Position::pos_is_ok(std::string* failure) const {
    const auto fail = [&](const char* why) {
        if (failure) *failure = why;
        return false;
    };
    if (pieceCount[make_piece(WHITE, KING)] != 1 || pieceCount[make_piece(BLACK, KING)] != 1) return fail("kings");
    if (board[king_square(WHITE)] != make_piece(WHITE, KING) || board[king_square(BLACK)] != make_piece(BLACK, KING))
        return fail("king squares");
    if ((byColorBB[WHITE] & byColorBB[BLACK]) || (byColorBB[WHITE] | byColorBB[BLACK]) != byTypeBB[0])
        return fail("colour bitboards");
    for (int p1 = PAWN; p1 <= KING; ++p1)
        for (int p2 = PAWN; p2 <= KING; ++p2)
            if (p1 != p2 && (byTypeBB[p1] & byTypeBB[p2])) return fail("type bitboards overlap");
    for (int c = 0; c < 2; ++c)
        for (int pt = PAWN; pt <= KING; ++pt) {
            const Piece pc = make_piece(Color(c), PieceType(pt));
            if (pieceCount[pc] != popcount(pieces(Color(c), PieceType(pt)))) return fail("piece count");
            for (int i = 0; i < pieceCount[pc]; ++i)
                if (board[pieceList[pc][i]] != pc || index[pieceList[pc][i]] != i) return fail("piece list");
            if (pieceList[pc][pieceCount[pc]] != SQ_NONE) return fail("piece list end");
        }
    for (Square s = 0; s < 64; ++s)
        if ((board[s] != NO_PIECE) != bool(pieces() & square_bb(s))) return fail("board array");

    // Works on a copy so the real record is not altered. The copy supplies the castling rights and
    // en passant square that set_state reads but does not derive.
    PositionState fresh = *st;
    set_state(&fresh);
    if (fresh.key != st->key) return fail("key");
    if (fresh.pawnKey != st->pawnKey) return fail("pawn key");
    if (fresh.materialKey != st->materialKey) return fail("material key");
    if (fresh.psq != st->psq) return fail("piece-square sum");
    if (fresh.nonPawnMaterial[WHITE] != st->nonPawnMaterial[WHITE] ||
        fresh.nonPawnMaterial[BLACK] != st->nonPawnMaterial[BLACK])
        return fail("non-pawn material");
    if (fresh.checkersBB != st->checkersBB) return fail("checkers");
    // The cache is compared only when it has been filled; before that its contents mean nothing.
    if (st->blockersKnown &&
        (st->sliderBlockers[WHITE] != blockers_of(WHITE) || st->sliderBlockers[BLACK] != blockers_of(BLACK)))
        return fail("slider blockers");
    return true;
}

}  // namespace zel
