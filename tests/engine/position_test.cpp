#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/psqt.h"
#include "test_util.h"

namespace zel {
namespace {

using test::TestPosition;

TEST(Position, StartKeyIsXorOfItsParts) {
    TestPosition tp(StartFEN);
    ZobristKey expected = Zobrist::castling[ANY_CASTLING];
    for (Square s = 0; s < 64; ++s)
        if (!tp.pos.empty(s)) {
            const Piece pc = tp.pos.piece_on(s);
            expected ^= Zobrist::psq[color_of(pc)][type_of(pc)][s];
        }
    EXPECT_EQ(tp.pos.key(), expected);
    EXPECT_EQ(tp.pos.psq_score(), 0);  // symmetric start position
}

TEST(Position, FenRoundTripsAndEnPassantNeedsACapturer) {
    TestPosition noCapturer("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(noCapturer.pos.ep_square(), SQ_NONE);
    EXPECT_EQ(noCapturer.pos.fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");

    TestPosition capturer("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    EXPECT_EQ(capturer.pos.ep_square(), make_square(4, 2));
    EXPECT_EQ(capturer.pos.fen(), "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");

    // Chess960 letters, written back as letters in Chess960 mode and as KQkq otherwise.
    const std::string fen960 = "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1";
    TestPosition c960(fen960, true);
    EXPECT_EQ(c960.pos.castling_rights(), ANY_CASTLING);
    EXPECT_EQ(c960.pos.castling_rook_square(WHITE_OO), make_square(7, 0));
    EXPECT_EQ(c960.pos.castling_rook_square(BLACK_OOO), make_square(0, 7));
    EXPECT_EQ(c960.pos.fen(), fen960);
    TestPosition std960(fen960, false);
    EXPECT_EQ(std960.pos.fen(), "rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1");
}

// Walks a tree making and unmaking every legal move, checking every incremental
// field against a full recomputation and the keys against the ones before the move.
void walk(Position& pos, int depth) {
    std::string why;
    ASSERT_TRUE(pos.pos_is_ok(&why)) << pos.fen() << ": " << why;
    if (depth == 0) return;
    const CheckHints ci(pos);
    // The search's hints come from the blockers cached in the state record: the same
    // sets, and the cache stays true through the moves below and a null move.
    const CheckHints cached(pos, CheckHints::FromCache{});
    EXPECT_EQ(cached.pinned, ci.pinned) << pos.fen();
    EXPECT_EQ(cached.discoveredCheckCandidates, ci.discoveredCheckCandidates) << pos.fen();
    if (!pos.checkers()) {
        PositionState nullSt;
        pos.do_null_move(nullSt);
        EXPECT_TRUE(pos.pos_is_ok(&why)) << pos.fen() << " after a null move: " << why;
        pos.undo_null_move();
    }
    for (const ScoredMove& m : MoveList<LEGAL>(pos)) {
        const ZobristKey key = pos.key(), pawnKey = pos.pawn_key(), matKey = pos.material_key();
        const PackedScore psq = pos.psq_score();
        const std::string fen = pos.fen();
        const bool check = pos.gives_check(m, ci);
        const ZobristKey predicted = pos.key_after(m);
        PositionState st;
        pos.do_move(m, st, check);
        EXPECT_EQ(bool(pos.checkers()), check) << fen << " " << move_to_uci(m, pos.is_chess960());
        if (kind_of(m) == NORMAL && pos.ep_square() == SQ_NONE && pos.state()->previous->epSquare == SQ_NONE &&
            pos.castling_rights() == pos.state()->previous->castlingRights) {
            EXPECT_EQ(pos.key(), predicted) << "key_after " << fen << " " << move_to_uci(m, false);
        }
        walk(pos, depth - 1);
        pos.undo_move(m);
        EXPECT_EQ(pos.key(), key);
        EXPECT_EQ(pos.pawn_key(), pawnKey);
        EXPECT_EQ(pos.material_key(), matKey);
        EXPECT_EQ(pos.psq_score(), psq);
        EXPECT_EQ(pos.fen(), fen);
    }
    EXPECT_TRUE(pos.pos_is_ok(&why)) << pos.fen() << " after its moves: " << why;
}

TEST(Position, DoUndoKeepsEveryIncrementalField) {
    for (const char* fen : {StartFEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"})
        for (bool chess960 : {false, true}) {
            TestPosition tp(fen, chess960);
            walk(tp.pos, 3);
        }
    TestPosition c960("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true);
    walk(c960.pos, 3);
}

TEST(Position, StaticExchange) {
    struct Case {
        const char* fen;
        const char* move;
        Value expected;
    };
    const Value P = PawnValueMg, N = KnightValueMg, Q = QueenValueMg;
    const Case cases[] = {
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", N - P},          // pawn takes defended knight
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", P - Q},           // queen takes defended pawn
        {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", P},                 // undefended pawn
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", P},              // x-ray support through the rook
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1e2", RookValueMg},         // king takes an undefended rook
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", 0},                  // castling is never an exchange
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen);
        std::string text = c.move;
        const Move m = uci_to_move(tp.pos, text);
        ASSERT_NE(m, MOVE_NONE) << c.move;
        EXPECT_EQ(tp.pos.see(m), c.expected) << c.fen << " " << c.move;
    }
    TestPosition pxq("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    std::string text = "e4d5";
    EXPECT_EQ(pxq.pos.see_sign(uci_to_move(pxq.pos, text)), 3500);
}

TEST(Position, DrawDetection) {
    // Fifty moves reached but checkmated: not a draw.
    TestPosition mated("k7/1Q6/1K6/8/8/8/8/8 b - - 100 80");
    ASSERT_TRUE(mated.pos.checkers());
    EXPECT_FALSE(mated.pos.is_draw());
    TestPosition fifty("k7/8/1K6/8/8/8/8/1Q6 b - - 100 80");
    EXPECT_TRUE(fifty.pos.is_draw());

    // Knights out and back: the start position repeats after four plies.
    TestPosition tp(StartFEN);
    StateStack states;
    for (const char* mv : {"g1f3", "g8f6", "f3g1"}) {
        std::string text = mv;
        tp.pos.do_move(uci_to_move(tp.pos, text), states.emplace_back());
        EXPECT_FALSE(tp.pos.is_draw());
    }
    std::string last = "f6g8";
    tp.pos.do_move(uci_to_move(tp.pos, last), states.emplace_back());
    EXPECT_TRUE(tp.pos.is_draw());

    // A FEN claiming a long quiet history has no earlier states to walk: no crash.
    TestPosition history("8/8/4k3/8/8/4K3/8/8 w - - 60 90");
    EXPECT_FALSE(history.pos.is_draw());
}

TEST(Position, PseudoLegalMatchesGeneration) {
    TestPosition tp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const MoveList<LEGAL> legal(tp.pos);
    int accepted = 0;
    for (int raw = 0; raw < 65536; ++raw) {
        const Move m = Move(raw);
        if (tp.pos.pseudo_legal(m) && tp.pos.legal(m, tp.pos.pinned_pieces(WHITE))) {
            EXPECT_TRUE(legal.contains(m)) << move_to_uci(m, false);
            ++accepted;
        }
    }
    EXPECT_EQ(size_t(accepted), legal.size());
    // Null and none moves are never pseudo-legal.
    EXPECT_FALSE(tp.pos.pseudo_legal(MOVE_NONE));
    EXPECT_FALSE(tp.pos.pseudo_legal(MOVE_NULL));
}

// Castling, promotions and en passant are tested directly rather than looked up in
// the legal move list; the answer must still be exactly "the list holds the move",
// whatever the origin, destination and promotion bits, in every kind of position.
void expect_special_moves_match_the_list(const Position& pos, bool everyOrigin) {
    const MoveList<LEGAL> legal(pos);
    const Color us = pos.side_to_move();
    const Bitboard origins = everyOrigin ? ~Bitboard(0) : pos.pieces(us, PAWN) | pos.pieces(us, KING);
    for (Bitboard o = origins; o;) {
        const Square from = pop_lsb(o);
        for (Square to = 0; to < 64; ++to)
            for (const MoveKind kind : {PROMOTION, EN_PASSANT, CASTLING})
                for (int promo = KNIGHT; promo <= QUEEN; ++promo) {
                    const Move m = make_move(kind, from, to, PieceType(promo));
                    ASSERT_EQ(pos.pseudo_legal(m), legal.contains(m))
                        << pos.fen() << " kind " << (kind >> 14) << " " << move_to_uci(m, pos.is_chess960());
                }
    }
}

TEST(Position, SpecialMovesArePseudoLegalExactlyWhenLegal) {
    struct Case {
        const char* fen;
        bool chess960;
    };
    const Case fixtures[] = {
        {"4k3/8/8/K1pP3r/8/8/8/8 w - c6 0 2", false},          // en passant would uncover the king
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", false},          // en passant takes the checking pawn
        {"4k3/8/8/1b1pP3/8/8/8/K7 w - d6 0 1", false},         // pawn pinned on a diagonal
        {"5b1k/8/8/2KpP3/8/8/8/8 w - d6 0 2", false},          // en passant may not block a check
        {"k1b5/8/8/3pP3/8/7K/8/8 w - d6 0 2", false},           // ... nor leave one in place
        {"r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 0 1", false},   // promotions by capture and push
        {"4k3/1P6/8/8/8/8/8/r3K3 w - - 0 1", false},           // promotion while in check
        {"3rk3/1P6/8/8/8/8/8/R3K2R w KQ - 0 1", false},        // castling through an attacked square
        {"2nr3k/3P4/8/8/8/8/8/3K4 w - - 0 1", false},          // a pawn pinned on its file may not promote
        {"n1b4k/1P6/K7/8/8/8/8/8 w - - 0 1", false},           // ... on a diagonal only by taking the pinner
        {"1r2k3/8/8/8/8/8/8/RK6 w A - 0 1", true},             // the rook shields the king in Chess960
        {"4k3/8/8/8/8/8/6p1/4K2R w K - 0 1", false},           // the path is attacked by a pawn
    };
    for (const Case& c : fixtures) {
        TestPosition tp(c.fen, c.chess960);
        ASSERT_FALSE(validate_fen(c.fen, c.chess960)) << c.fen;
        expect_special_moves_match_the_list(tp.pos, true);
    }

    // The suites' positions with every origin, and one move deeper (checks, fresh
    // en passant squares) for the standard ones.
    for (const auto& [file, chess960] : {std::pair{"standard.epd", false}, std::pair{"chess960.epd", true}})
        for (const auto& c : test::read_perft_file(std::string(ZEL_TEST_DATA) + "/perft/" + file)) {
            TestPosition tp(c.fen, chess960);
            expect_special_moves_match_the_list(tp.pos, true);
            if (chess960) continue;
            PositionState st;
            for (const ScoredMove& m : MoveList<LEGAL>(tp.pos)) {
                tp.pos.do_move(m, st);
                expect_special_moves_match_the_list(tp.pos, false);
                tp.pos.undo_move(m);
            }
        }
}

TEST(Position, FenValidationRefusesWhatTheBoardCannotHold) {
    const char* bad[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",                 // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",      // nine ranks
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",       // nine files
        "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",         // seven files
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",        // unknown letter
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",          // no black king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",          // two white kings
        "rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq - 0 1",         // pawn on the last rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",        // side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1",        // K without its rook
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w Kkq - 0 1",         // no king on e1... and K
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1",       // en passant on rank 4
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1",       // no pawn passed e6
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",        // counter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 99999999999",
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",                                 // side not to move in check
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",              // fields missing
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/8/8/k3K3 w - - 0 1",               // 24 white pieces
    };
    for (const char* fen : bad) EXPECT_TRUE(validate_fen(fen, false).has_value()) << "accepted: " << fen;
    // Odd white space between fields reads the same as single spaces.
    TestPosition spaced(" \t 4k3/8/8/8/8/8/8/4K2R \t w  K \v -  3   7 ");
    EXPECT_EQ(spaced.pos.fen(), "4k3/8/8/8/8/8/8/4K2R w K - 3 7");
    for (const char* fen : {StartFEN, "4k3/8/8/8/8/8/8/4K3 w - -", " \t 4k3/8/8/8/8/8/8/4K3 \t w  -  - ", "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3",
                            "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1"})
        EXPECT_FALSE(validate_fen(fen, false).has_value()) << "refused: " << fen << ": " << *validate_fen(fen, false);
}

}  // namespace
}  // namespace zel
