// The engine's board: piece placement as a square array, bitboards and piece lists,
// plus a chain of PositionState records that make moves reversible and carry the
// incrementally updated keys, material and piece-square sums.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bitboard.h"

namespace zel {

class SearchThread;  // owner of the per-thread pawn and material tables
class Position;

namespace Zobrist {
extern ZobristKey psq[COLOR_NB][PIECE_TYPE_NB][SQUARE_NB];
extern ZobristKey enpassant[FILE_NB];
extern ZobristKey castling[CASTLING_RIGHT_NB];
extern ZobristKey side;
extern ZobristKey exclusion;
}  // namespace Zobrist

// Hooks through which make-move warms the owner's pawn and material table entries.
// Set once at start-up by the evaluation; null means no prefetch.
struct PrefetchHooks {
    void (*pawn)(SearchThread*, ZobristKey) = nullptr;
    void (*material)(SearchThread*, ZobristKey) = nullptr;
    void (*tt)(ZobristKey) = nullptr;
};
extern PrefetchHooks g_prefetch;

struct PositionState {
    // Copied into the new record when a move is made.
    ZobristKey pawnKey;
    ZobristKey materialKey;
    Value nonPawnMaterial[COLOR_NB];
    int castlingRights;
    int rule50;
    int pliesFromNull;
    PackedScore psq;
    Square epSquare;

    // Recomputed by every move.
    ZobristKey key;
    Bitboard checkersBB;
    PieceType capturedType;
    // Pieces of either colour that stand alone between each king and an enemy slider;
    // filled on first use by Position::cached_slider_blockers, kept by a null move.
    bool blockersKnown;
    PositionState* previous;
    Bitboard sliderBlockers[COLOR_NB];
};

// List of states owned by the protocol loop for the game position; records keep
// their addresses as the list grows.
using StateStack = std::deque<PositionState>;
using StateStackPtr = std::unique_ptr<StateStack>;

// Facts about the side to move that make many gives-check tests cheap.
struct CheckHints {
    explicit CheckHints(const Position& pos);
    // The same from the blockers cached in the position's state record (see
    // Position::cached_slider_blockers): for the search's own positions only.
    struct FromCache {};
    CheckHints(const Position& pos, FromCache);

    Bitboard discoveredCheckCandidates;
    Bitboard pinned;
    Bitboard checkSquares[PIECE_TYPE_NB];
    Square enemyKingSquare;

private:
    void set_check_squares(const Position& pos);
};

class Position {
public:
    static void init();  // hash keys; once at start-up after the bitboards

    Position() = default;
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;

    // Sets the position from a FEN text. The text is assumed sound (see validate_fen);
    // unknown characters are skipped. `st` becomes the first state record.
    Position& set(std::string_view fen, bool chess960, PositionState* st, SearchThread* th);
    // Copies another position, re-rooting the state chain on `st` (a copy of its current record).
    void copy_from(const Position& other, PositionState* st, SearchThread* th);
    std::string fen() const;

    // Placement.
    Bitboard pieces() const { return byTypeBB[0]; }
    Bitboard pieces(PieceType pt) const { return byTypeBB[pt]; }
    Bitboard pieces(PieceType a, PieceType b) const { return byTypeBB[a] | byTypeBB[b]; }
    Bitboard pieces(Color c) const { return byColorBB[c]; }
    Bitboard pieces(Color c, PieceType pt) const { return byColorBB[c] & byTypeBB[pt]; }
    Bitboard pieces(Color c, PieceType a, PieceType b) const { return byColorBB[c] & (byTypeBB[a] | byTypeBB[b]); }
    Piece piece_on(Square s) const { return board[s]; }
    bool empty(Square s) const { return board[s] == NO_PIECE; }
    Piece moved_piece(Move m) const { return board[from_sq(m)]; }
    int count(Color c, PieceType pt) const { return pieceCount[make_piece(c, pt)]; }
    int count_all(Color c) const { return pieceCount[make_piece(c, NO_PIECE_TYPE)]; }
    const Square* squares(Color c, PieceType pt) const { return pieceList[make_piece(c, pt)]; }
    Square square(Color c, PieceType pt) const { return pieceList[make_piece(c, pt)][0]; }
    Square king_square(Color c) const { return square(c, KING); }
    Square ep_square() const { return st->epSquare; }

    // Castling.
    int castling_rights() const { return st->castlingRights; }
    bool can_castle(int cr) const { return st->castlingRights & cr; }
    bool castling_impeded(int cr) const { return byTypeBB[0] & castlingPath[cr]; }
    Square castling_rook_square(int cr) const { return castlingRookSquare[cr]; }
    Bitboard castling_path(int cr) const { return castlingPath[cr]; }

    // Checks, pins, attacks.
    Bitboard checkers() const { return st->checkersBB; }
    Bitboard discovered_check_candidates() const { return check_blockers(sideToMove, ~sideToMove); }
    Bitboard pinned_pieces(Color c) const { return check_blockers(c, c); }
    // Pieces of colour c that alone stand between the king of kingColor and an enemy slider.
    Bitboard check_blockers(Color c, Color kingColor) const { return slider_blockers(kingColor) & pieces(c); }
    // The same for pieces of both colours.
    Bitboard slider_blockers(Color kingColor) const { return blockers_of(kingColor); }
    // The same, computed once per position for both kings and kept in the current state
    // record. It writes that record although the position is const, so it is only for a
    // position no other thread reads at the same time: the search's and evaluation's own.
    Bitboard cached_slider_blockers(Color kingColor) const {
        if (!st->blockersKnown) compute_slider_blockers();
        return st->sliderBlockers[kingColor];
    }
    Bitboard attackers_to(Square s) const { return attackers_to(s, byTypeBB[0]); }
    Bitboard attackers_to(Square s, Bitboard occupied) const;
    Bitboard attacks_from(PieceType pt, Square s) const { return attacks_bb(pt, s, byTypeBB[0]); }
    Bitboard pawn_attacks_from(Color c, Square s) const { return pawn_attacks(c, s); }

    // Move properties.
    bool legal(Move m, Bitboard pinned) const;
    bool pseudo_legal(Move m) const;
    bool capture(Move m) const {
        return (!empty(to_sq(m)) && kind_of(m) != CASTLING) || kind_of(m) == EN_PASSANT;
    }
    bool capture_or_promotion(Move m) const {
        return kind_of(m) != NORMAL ? kind_of(m) != CASTLING : !empty(to_sq(m));
    }
    bool gives_check(Move m, const CheckHints& ci) const;
    bool advanced_pawn_push(Move m) const {
        return type_of(moved_piece(m)) == PAWN && relative_rank_of(sideToMove, from_sq(m)) > 3;
    }
    PieceType captured_piece_type() const { return st->capturedType; }

    // Doing and undoing moves.
    void do_move(Move m, PositionState& newSt, bool givesCheck);
    void do_move(Move m, PositionState& newSt);  // computes gives-check itself
    void undo_move(Move m);
    void do_null_move(PositionState& newSt);
    void undo_null_move();

    // Static exchange evaluation, in middlegame piece values.
    Value see(Move m) const;
    Value see_sign(Move m) const;

    // Keys and accessors.
    ZobristKey key() const { return st->key; }
    ZobristKey key_after(Move m) const;
    ZobristKey exclusion_key() const { return st->key ^ Zobrist::exclusion; }
    ZobristKey pawn_key() const { return st->pawnKey; }
    ZobristKey material_key() const { return st->materialKey; }
    PackedScore psq_score() const { return st->psq; }
    Value non_pawn_material(Color c) const { return st->nonPawnMaterial[c]; }
    Color side_to_move() const { return sideToMove; }
    int game_ply() const { return gamePly; }
    int rule50_count() const { return st->rule50; }
    int plies_from_null() const { return st->pliesFromNull; }
    uint64_t nodes_searched() const { return nodes; }
    void set_nodes_searched(uint64_t n) { nodes = n; }
    bool is_chess960() const { return chess960; }
    SearchThread* this_thread() const { return thisThread; }
    const PositionState* state() const { return st; }
    bool is_draw() const;
    bool opposite_bishops() const {
        return pieceCount[make_piece(WHITE, BISHOP)] == 1 && pieceCount[make_piece(BLACK, BISHOP)] == 1 &&
               opposite_colors(square(WHITE, BISHOP), square(BLACK, BISHOP));
    }
    bool pawn_passed(Color c, Square s) const { return !(pieces(~c, PAWN) & PassedPawnMask[c][s]); }

    // Full recomputation check of every incremental field (for tests and debug builds).
    bool pos_is_ok(std::string* failure = nullptr) const;

private:
    // Full legality of a castling, promotion or en passant move.
    bool special_move_legal(Move m) const;
    void set_castling_right(Color c, Square rfrom);
    void set_state(PositionState* si) const;
    void compute_slider_blockers() const;
    Bitboard blockers_of(Color kingColor) const;
    void put_piece(Color c, PieceType pt, Square s);
    void remove_piece(Color c, PieceType pt, Square s);
    void move_piece(Color c, PieceType pt, Square from, Square to);
    template <bool Do>
    void do_castling(Color us, Square from, Square& to, Square& rfrom, Square& rto);

    Piece board[SQUARE_NB];
    Bitboard byTypeBB[PIECE_TYPE_NB];
    Bitboard byColorBB[COLOR_NB];
    int pieceCount[PIECE_NB];
    Square pieceList[PIECE_NB][16];
    int index[SQUARE_NB];
    int castlingRightsMask[SQUARE_NB];
    Square castlingRookSquare[CASTLING_RIGHT_NB];
    Bitboard castlingPath[CASTLING_RIGHT_NB];
    int gamePly;
    Color sideToMove;
    uint64_t nodes;
    bool chess960;
    SearchThread* thisThread;
    PositionState* st;
};

// Checks that a FEN text describes a position the board can hold and that is
// reachable enough to search: returns the reason when it does not.
std::optional<std::string> validate_fen(std::string_view fen, bool chess960);

extern const char* const StartFEN;

}  // namespace zel
