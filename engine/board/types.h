// Value types shared by the whole engine: squares, colours, pieces, moves, scores.
#pragma once

#include <cstdint>

namespace zel {

using Bitboard = uint64_t;
using ZobristKey = uint64_t;
using Value = int32_t;
using PackedScore = int32_t;
using Depth = int;

// a1 = 0 ... h8 = 63; file = sq % 8, rank = sq / 8.
using Square = int;
constexpr Square SQ_NONE = 64;
constexpr int FILE_NB = 8;
constexpr int RANK_NB = 8;
constexpr int SQUARE_NB = 64;

enum Color : int { WHITE = 0, BLACK = 1, COLOR_NB = 2 };
constexpr Color operator~(Color c) { return Color(c ^ 1); }

enum PieceType : int { NO_PIECE_TYPE = 0, PAWN = 1, KNIGHT, BISHOP, ROOK, QUEEN, KING, PIECE_TYPE_NB = 7 };

// Piece = piece type for white, piece type + 8 for black; 0 is an empty square.
using Piece = int;
constexpr Piece NO_PIECE = 0;
constexpr int PIECE_NB = 16;
constexpr Piece make_piece(Color c, PieceType pt) { return Piece(c * 8 + pt); }
constexpr PieceType type_of(Piece p) { return PieceType(p & 7); }
constexpr Color color_of(Piece p) { return Color(p >> 3); }

constexpr int file_of(Square s) { return s & 7; }
constexpr int rank_of(Square s) { return s >> 3; }
constexpr Square make_square(int file, int rank) { return rank * 8 + file; }
constexpr bool is_ok(Square s) { return s >= 0 && s < 64; }
// Rank of a square as seen from colour c (rank 0 = own back rank).
constexpr int relative_rank(Color c, int rank) { return rank ^ (c * 7); }
constexpr int relative_rank_of(Color c, Square s) { return relative_rank(c, rank_of(s)); }
constexpr Square relative_square(Color c, Square s) { return s ^ (c * 56); }
// True when the two squares are of different colours.
constexpr bool opposite_colors(Square a, Square b) { return ((a ^ b ^ (a >> 3) ^ (b >> 3)) & 1) != 0; }
// One step forward for colour c.
constexpr int pawn_push(Color c) { return c == WHITE ? 8 : -8; }

// Move: destination bits 0-5, origin 6-11, promotion type - 2 in 12-13, kind in 14-15.
using Move = uint16_t;
enum MoveKind : int { NORMAL = 0, PROMOTION = 1 << 14, EN_PASSANT = 2 << 14, CASTLING = 3 << 14 };
constexpr Move MOVE_NONE = 0;
constexpr Move MOVE_NULL = 65;

constexpr Square from_sq(Move m) { return (m >> 6) & 0x3F; }
constexpr Square to_sq(Move m) { return m & 0x3F; }
constexpr int from_to(Move m) { return m & 0xFFF; }
constexpr MoveKind kind_of(Move m) { return MoveKind(m & (3 << 14)); }
constexpr PieceType promotion_type(Move m) { return PieceType(((m >> 12) & 3) + KNIGHT); }
constexpr Move make_move(Square from, Square to) { return Move((from << 6) | to); }
constexpr Move make_move(MoveKind kind, Square from, Square to, PieceType promo = KNIGHT) {
    return Move(kind | ((promo - KNIGHT) << 12) | (from << 6) | to);
}
// A real move, not none or null.
constexpr bool is_ok(Move m) { return from_sq(m) != to_sq(m); }

enum CastlingRight : int {
    NO_CASTLING = 0,
    WHITE_OO = 1,
    WHITE_OOO = 2,
    BLACK_OO = 4,
    BLACK_OOO = 8,
    ANY_CASTLING = 15,
    CASTLING_RIGHT_NB = 16
};

// Values.
constexpr Value VALUE_ZERO = 0;
constexpr Value VALUE_DRAW = 0;
constexpr Value VALUE_MATE = 32000;
constexpr Value VALUE_INFINITE = 32001;
constexpr Value VALUE_NONE = 32002;
constexpr int MAX_PLY = 53;
constexpr Value VALUE_MATE_IN_MAX_PLY = VALUE_MATE - 2 * MAX_PLY;   // 31894: proven mate
constexpr Value VALUE_MATE_SHOWN = VALUE_MATE - MAX_PLY;            // 31947: printed as mate
constexpr Value mate_in(int ply) { return VALUE_MATE - ply; }
constexpr Value mated_in(int ply) { return ply - VALUE_MATE; }

// Default piece values, middlegame and endgame.
constexpr Value PawnValueMg = 110, PawnValueEg = 135;
constexpr Value KnightValueMg = 410, KnightValueEg = 425;
constexpr Value BishopValueMg = 415, BishopValueEg = 435;
constexpr Value RookValueMg = 620, RookValueEg = 650;
constexpr Value QueenValueMg = 1230, QueenValueEg = 1270;

enum Phase : int { MG = 0, EG = 1, PHASE_NB = 2 };

// PieceValue[phase][piece]: white and black entries equal. Writable: the
// piece-square initialisation mirrors white entries onto black ones.
extern Value PieceValue[PHASE_NB][PIECE_NB];

// PackedScore = mg * 65536 + eg in wrapping 32-bit arithmetic.
constexpr PackedScore make_score(int mg, int eg) {
    return PackedScore(uint32_t(mg) * 65536u + uint32_t(eg));
}
constexpr Value eg_value(PackedScore s) { return Value(int16_t(uint16_t(uint32_t(s) & 0xFFFF))); }
constexpr Value mg_value(PackedScore s) { return Value(int16_t(uint16_t((uint32_t(s) + 0x8000u) >> 16))); }
// Both halves times an integer, in wrapping arithmetic like the sum itself.
constexpr PackedScore score_mul(PackedScore s, int k) { return PackedScore(uint32_t(s) * uint32_t(k)); }
constexpr PackedScore score_add(PackedScore a, PackedScore b) { return PackedScore(uint32_t(a) + uint32_t(b)); }
constexpr PackedScore score_sub(PackedScore a, PackedScore b) { return PackedScore(uint32_t(a) - uint32_t(b)); }

}  // namespace zel
