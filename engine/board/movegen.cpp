/*
 * Builds move lists by intersecting attack sets with a target mask that says where moves of the
 * requested kind may land. The generate() variants choose that mask, and generate_all() applies it
 * to pawns, pieces, king and castling, with colour and kind fixed at compile time. Evasions and
 * quiet checks first add moves of their own, then use the same path. The results are pseudo-legal
 * until the LEGAL variant filters them, and perft counts positions on top of that filter.
 */
#include "movegen.h"

namespace zel {

namespace {

constexpr Square SQ_C1 = 2, SQ_G1 = 6;

// D is the direction the pawn moved, so to - D recovers its origin: a push to e8 (60) by NORTH (8)
// came from e7 (52). Queen promotions belong to CAPTURES even when nothing is taken, and the other
// three pieces to QUIETS even when something is, so the two kinds together give each promotion
// once.
template <GenType Type, Direction D>
ScoredMove* make_promotions(ScoredMove* moveList, Square to, Square enemyKing) {
    if constexpr (Type == CAPTURES || Type == EVASIONS || Type == NON_EVASIONS)
        (moveList++)->move = make_move(PROMOTION, to - D, to, QUEEN);
    if constexpr (Type == QUIETS || Type == EVASIONS || Type == NON_EVASIONS) {
        (moveList++)->move = make_move(PROMOTION, to - D, to, ROOK);
        (moveList++)->move = make_move(PROMOTION, to - D, to, BISHOP);
        (moveList++)->move = make_move(PROMOTION, to - D, to, KNIGHT);
    }
    // A knight promotion that checks is the only under-promotion worth a quiet check.
    if constexpr (Type == QUIET_CHECKS)
        if (PseudoAttacks[KNIGHT][to] & square_bb(enemyKing))
            (moveList++)->move = make_move(PROMOTION, to - D, to, KNIGHT);
    (void)enemyKing;
    return moveList;
}

// The meaning of target depends on Type: enemy pieces for CAPTURES, empty squares for QUIETS and
// QUIET_CHECKS, and the checker plus the squares between it and the king for EVASIONS. ci is read
// only for QUIET_CHECKS and may be null otherwise.
template <Color Us, GenType Type>
ScoredMove* generate_pawn_moves(const Position& pos, ScoredMove* moveList, Bitboard target, const CheckHints* ci) {
    constexpr Color Them = Us == WHITE ? BLACK : WHITE;
    constexpr Bitboard TRank8BB = Us == WHITE ? Rank8BB : Rank1BB;
    constexpr Bitboard TRank7BB = Us == WHITE ? (Rank1BB << 48) : (Rank1BB << 8);
    constexpr Bitboard TRank3BB = Us == WHITE ? (Rank1BB << 16) : (Rank1BB << 40);
    constexpr Direction Up = Us == WHITE ? NORTH : SOUTH;
    constexpr Direction Right = Us == WHITE ? NORTH_EAST : SOUTH_WEST;
    constexpr Direction Left = Us == WHITE ? NORTH_WEST : SOUTH_EAST;

    const Bitboard pawnsOn7 = pos.pieces(Us, PAWN) & TRank7BB;
    const Bitboard pawnsNotOn7 = pos.pieces(Us, PAWN) & ~TRank7BB;
    // Within an evasion target the only enemy piece is the checker, so this leaves just its
    // capture. QUIETS needs the enemies too, for under-promotions that capture.
    const Bitboard enemies = Type == EVASIONS ? pos.pieces(Them) & target : Type == CAPTURES ? target : pos.pieces(Them);
    Bitboard emptySquares = 0;

    // Single and double pushes, no promotions.
    if constexpr (Type != CAPTURES) {
        emptySquares = Type == QUIETS || Type == QUIET_CHECKS ? target : ~pos.pieces();
        Bitboard b1 = shift<Up>(pawnsNotOn7) & emptySquares;
        // A double push is a second step from the third rank, so both squares must be empty. It
        // has to be derived before b1 is narrowed below: against a check along the fourth rank,
        // d2-d4 may block although d3 does not.
        Bitboard b2 = shift<Up>(b1 & TRank3BB) & emptySquares;

        if constexpr (Type == EVASIONS) {  // only blocking squares
            b1 &= target;
            b2 &= target;
        }
        if constexpr (Type == QUIET_CHECKS) {
            const Square ksq = ci->enemyKingSquare;
            // The squares an enemy pawn would attack from the king's square are those from which
            // our pawn attacks the king: for a black king on e5, a white pawn on d4 or f4.
            b1 &= pawn_attacks(Them, ksq);
            b2 &= pawn_attacks(Them, ksq);
            // Pushes of discovered-check candidates not on the king's file.
            if (pawnsNotOn7 & ci->discoveredCheckCandidates) {
                // A pawn on the king's file still shields that file after a push, so it uncovers
                // nothing and is left out.
                const Bitboard dc1 = shift<Up>(pawnsNotOn7 & ci->discoveredCheckCandidates) & emptySquares & ~file_bb(ksq);
                const Bitboard dc2 = shift<Up>(dc1 & TRank3BB) & emptySquares;
                b1 |= dc1;
                b2 |= dc2;
            }
        }
        while (b1) {
            const Square to = pop_lsb(b1);
            (moveList++)->move = make_move(to - Up, to);
        }
        while (b2) {
            const Square to = pop_lsb(b2);
            (moveList++)->move = make_move(to - Up - Up, to);
        }
    }

    // Promotions and under-promotions.
    if (pawnsOn7 && (Type != EVASIONS || (target & TRank8BB))) {
        // The push block above is skipped for CAPTURES, so the empty squares are still unset here,
        // and queen promotions by a plain push need them.
        if constexpr (Type == CAPTURES) emptySquares = ~pos.pieces();
        if constexpr (Type == EVASIONS) emptySquares &= target;

        Bitboard b1 = shift<Right>(pawnsOn7) & enemies;
        Bitboard b2 = shift<Left>(pawnsOn7) & enemies;
        Bitboard b3 = shift<Up>(pawnsOn7) & emptySquares;
        const Square ksq = Type == QUIET_CHECKS ? ci->enemyKingSquare : SQ_NONE;

        while (b1) moveList = make_promotions<Type, Right>(moveList, pop_lsb(b1), ksq);
        while (b2) moveList = make_promotions<Type, Left>(moveList, pop_lsb(b2), ksq);
        while (b3) moveList = make_promotions<Type, Up>(moveList, pop_lsb(b3), ksq);
    }

    // Standard and en passant captures.
    if constexpr (Type == CAPTURES || Type == EVASIONS || Type == NON_EVASIONS) {
        Bitboard b1 = shift<Right>(pawnsNotOn7) & enemies;
        Bitboard b2 = shift<Left>(pawnsNotOn7) & enemies;
        while (b1) {
            const Square to = pop_lsb(b1);
            (moveList++)->move = make_move(to - Right, to);
        }
        while (b2) {
            const Square to = pop_lsb(b2);
            (moveList++)->move = make_move(to - Left, to);
        }

        if (pos.ep_square() != SQ_NONE) {
            const Square ep = pos.ep_square();
            // Under check, en passant helps only when the pawn it takes is the checker.
            if (Type == EVASIONS && !(target & square_bb(ep - Up))) return moveList;
            // Looks backwards from the target square: with ep on d6, a black pawn there would
            // attack c5 and e5, which is where white capturers must stand. The pawn taken is on ep
            // - Up, here d5.
            Bitboard b = pawnsNotOn7 & pawn_attacks(Them, ep);
            while (b) (moveList++)->move = make_move(EN_PASSANT, pop_lsb(b), ep);
        }
    }
    return moveList;
}

// The piece list ends at SQ_NONE. With Checks set, only moves that attack the enemy king directly
// are kept, and ci must not be null.
template <PieceType Pt, bool Checks>
ScoredMove* generate_moves(const Position& pos, ScoredMove* moveList, Color us, Bitboard target, const CheckHints* ci) {
    for (const Square* pl = pos.squares(us, Pt); *pl != SQ_NONE; ++pl) {
        const Square from = *pl;
        if constexpr (Checks) {
            // Empty-board attacks contain the real ones, so a slider rejected here could not have
            // reached a checking square, and the magic lookup is saved.
            if ((Pt == BISHOP || Pt == ROOK || Pt == QUEEN) && !(PseudoAttacks[Pt][from] & target & ci->checkSquares[Pt]))
                continue;
            // generate_quiet_checks() has already added all quiet moves of these pieces; adding
            // them again would create duplicates.
            if (ci->discoveredCheckCandidates & square_bb(from)) continue;
        }
        Bitboard b = pos.attacks_from(Pt, from) & target;
        if constexpr (Checks) b &= ci->checkSquares[Pt];
        while (b) (moveList++)->move = make_move(from, pop_lsb(b));
    }
    return moveList;
}

// Expects a single castling right in cr. The move is stored as the king's square to the rook's
// square, not to the king's destination.
template <Color Us, bool Checks>
ScoredMove* generate_castling(const Position& pos, ScoredMove* moveList, int cr, const CheckHints* ci) {
    constexpr Color Them = Us == WHITE ? BLACK : WHITE;
    if (!pos.can_castle(cr) || pos.castling_impeded(cr)) return moveList;

    const bool kingSide = cr == WHITE_OO || cr == BLACK_OO;
    const Square kfrom = pos.king_square(Us);
    const Square rfrom = pos.castling_rook_square(cr);
    const Square kto = relative_square(Us, kingSide ? SQ_G1 : SQ_C1);
    const Bitboard enemies = pos.pieces(Them);
    // Walks from the destination back to the king. For e1-g1 it tests g1 and f1 but not e1, since
    // castling is not generated when in check. If the king already stands on its destination, the
    // loop does not run.
    const int step = kto > kfrom ? -1 : 1;

    for (Square s = kto; s != kfrom; s += step)
        if (pos.attackers_to(s) & enemies) return moveList;

    // With the rook lifted, a Chess960 king may stand on a line it previously shielded.
    if (pos.is_chess960() && (rook_attacks(kto, pos.pieces() ^ square_bb(rfrom)) & pos.pieces(Them, ROOK, QUEEN)))
        return moveList;

    const Move m = make_move(CASTLING, kfrom, rfrom);
    if (Checks && !pos.gives_check(m, *ci)) return moveList;
    (moveList++)->move = m;
    return moveList;
}

template <Color Us, GenType Type>
ScoredMove* generate_all(const Position& pos, ScoredMove* moveList, Bitboard target, const CheckHints* ci = nullptr) {
    constexpr bool Checks = Type == QUIET_CHECKS;

    moveList = generate_pawn_moves<Us, Type>(pos, moveList, target, ci);
    moveList = generate_moves<KNIGHT, Checks>(pos, moveList, Us, target, ci);
    moveList = generate_moves<BISHOP, Checks>(pos, moveList, Us, target, ci);
    moveList = generate_moves<ROOK, Checks>(pos, moveList, Us, target, ci);
    moveList = generate_moves<QUEEN, Checks>(pos, moveList, Us, target, ci);

    // Evasions have already added their king steps, and a king can give check only by uncovering a
    // line, which generate_quiet_checks() handles.
    if constexpr (Type != QUIET_CHECKS && Type != EVASIONS) {
        const Square ksq = pos.king_square(Us);
        Bitboard b = pos.attacks_from(KING, ksq) & target;
        while (b) (moveList++)->move = make_move(ksq, pop_lsb(b));
    }
    if constexpr (Type != CAPTURES && Type != EVASIONS) {
        if (pos.can_castle(Us == WHITE ? WHITE_OO | WHITE_OOO : BLACK_OO | BLACK_OOO)) {
            moveList = generate_castling<Us, Checks>(pos, moveList, Us == WHITE ? WHITE_OO : BLACK_OO, ci);
            moveList = generate_castling<Us, Checks>(pos, moveList, Us == WHITE ? WHITE_OOO : BLACK_OOO, ci);
        }
    }
    return moveList;
}

}  // namespace

// CAPTURES, QUIETS and NON_EVASIONS: the side to move must not be in check.
template <GenType Type>
ScoredMove* generate(const Position& pos, ScoredMove* moveList) {
    static_assert(Type == CAPTURES || Type == QUIETS || Type == NON_EVASIONS);
    const Color us = pos.side_to_move();
    const Bitboard target = Type == CAPTURES ? pos.pieces(~us) : Type == QUIETS ? ~pos.pieces() : ~pos.pieces(us);
    return us == WHITE ? generate_all<WHITE, Type>(pos, moveList, target)
                       : generate_all<BLACK, Type>(pos, moveList, target);
}

// The template body is in this source file, so other files can link only against the kinds
// instantiated or specialised here.
template ScoredMove* generate<CAPTURES>(const Position&, ScoredMove*);
template ScoredMove* generate<QUIETS>(const Position&, ScoredMove*);
template ScoredMove* generate<NON_EVASIONS>(const Position&, ScoredMove*);

// Non-captures that give check, promotions to knight among them. Not in check.
template <>
ScoredMove* generate<QUIET_CHECKS>(const Position& pos, ScoredMove* moveList) {
    return generate_quiet_checks(pos, moveList, CheckHints(pos));
}

// Works in two parts: first the quiet moves of non-pawn pieces that uncover a check, then the
// direct checks, pawn moves and castling from generate_all().
ScoredMove* generate_quiet_checks(const Position& pos, ScoredMove* moveList, const CheckHints& ci) {
    const Color us = pos.side_to_move();
    Bitboard dc = ci.discoveredCheckCandidates;

    while (dc) {
        const Square from = pop_lsb(dc);
        const PieceType pt = type_of(pos.piece_on(from));
        if (pt == PAWN) continue;  // pawn pushes come with the pawn moves

        Bitboard b = pos.attacks_from(pt, from) & ~pos.pieces();
        // A king moving along the line still blocks it, so squares in line with the enemy king are
        // dropped.
        if (pt == KING) b &= ~PseudoAttacks[QUEEN][ci.enemyKingSquare];
        while (b) (moveList++)->move = make_move(from, pop_lsb(b));
    }
    return us == WHITE ? generate_all<WHITE, QUIET_CHECKS>(pos, moveList, ~pos.pieces(), &ci)
                       : generate_all<BLACK, QUIET_CHECKS>(pos, moveList, ~pos.pieces(), &ci);
}

// Moves out of check: king steps, and under a single check captures of the checker
// and interpositions.
template <>
ScoredMove* generate<EVASIONS>(const Position& pos, ScoredMove* moveList) {
    // The position must be in check: with no checkers, the lsb() further down would have no bit to
    // find.
    const Color us = pos.side_to_move();
    const Square ksq = pos.king_square(us);
    Bitboard sliderAttacks = 0;
    Bitboard sliders = pos.checkers() & ~pos.pieces(KNIGHT, PAWN);

    // The king may not step along a checking slider's line, behind himself included.
    while (sliders) {
        const Square checksq = pop_lsb(sliders);
        // The checker's own square is taken out of the line so that the king may still capture it.
        // With a rook on e8 and the king on e4, both e5 and e3 are ruled out.
        sliderAttacks |= LineBB[checksq][ksq] ^ square_bb(checksq);
    }

    Bitboard b = pos.attacks_from(KING, ksq) & ~pos.pieces(us) & ~sliderAttacks;
    while (b) (moveList++)->move = make_move(ksq, pop_lsb(b));

    if (more_than_one(pos.checkers())) return moveList;  // double check: king moves only

    const Square checksq = lsb(pos.checkers());
    // A knight, pawn or adjacent checker has no squares in between, so only its capture remains.
    // For a rook on e8 and a king on e1 the target is e2 to e8.
    const Bitboard target = BetweenBB[checksq][ksq] | square_bb(checksq);
    return us == WHITE ? generate_all<WHITE, EVASIONS>(pos, moveList, target)
                       : generate_all<BLACK, EVASIONS>(pos, moveList, target);
}

template <>
ScoredMove* generate<LEGAL>(const Position& pos, ScoredMove* moveList) {
    // Only moves that could expose the king are tested: king moves (castling included), en
    // passant, and every move once something is pinned. An illegal move is overwritten by the last
    // one and cur stays put, so the replacement is tested too. This changes the order of the list.
    const Bitboard pinned = pos.pinned_pieces(pos.side_to_move());
    const Square ksq = pos.king_square(pos.side_to_move());
    ScoredMove* cur = moveList;

    moveList = pos.checkers() ? generate<EVASIONS>(pos, moveList) : generate<NON_EVASIONS>(pos, moveList);
    while (cur != moveList)
        if ((pinned || from_sq(*cur) == ksq || kind_of(*cur) == EN_PASSANT) && !pos.legal(*cur, pinned))
            cur->move = (--moveList)->move;
        else
            ++cur;
    return moveList;
}

namespace {

// Needs depth of at least 2, since the recursion stops only there. At 2 it adds the size of the
// reply list instead of playing each reply. One st serves all moves because each is undone before
// the next is made.
uint64_t perft_below_root(Position& pos, Depth depth) {
    uint64_t nodes = 0;
    PositionState st;
    const CheckHints ci(pos);
    for (const ScoredMove& m : MoveList<LEGAL>(pos)) {
        pos.do_move(m, st, pos.gives_check(m, ci));
        nodes += depth == 2 ? MoveList<LEGAL>(pos).size() : perft_below_root(pos, depth - 1);
        pos.undo_move(m);
    }
    return nodes;
}

}  // namespace

// At depth 1 each root move counts as one leaf and none is played. From the start position depth 2
// gives 20 moves with 20 replies each, 400 in all. The callback runs after the undo, so it sees
// pos at the root.
uint64_t perft(Position& pos, Depth depth, const std::function<void(Move, uint64_t)>& onRootMove) {
    uint64_t nodes = 0;
    PositionState st;
    const CheckHints ci(pos);
    for (const ScoredMove& m : MoveList<LEGAL>(pos)) {
        uint64_t count = 1;
        if (depth > 1) {
            pos.do_move(m, st, pos.gives_check(m, ci));
            count = depth == 2 ? MoveList<LEGAL>(pos).size() : perft_below_root(pos, depth - 1);
            pos.undo_move(m);
        }
        nodes += count;
        if (onRootMove) onRootMove(m, count);
    }
    return nodes;
}

}  // namespace zel
