// The five evaluation weights of a loaded personality scale their terms by their
// factor and leave every other term alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/board.h"
#include "eval/evaluate.h"
#include "core/options.h"
#include "protocol/personality.h"

namespace zel {
namespace {

// At least one entry must contain a hanging piece, or the closing check of the test below fails.
const char* const Positions[] = {
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 1",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1",
    "r2qkb1r/ppp2ppp/2n5/3np1N1/2B5/8/PPPP1PPP/RNBQK2R w KQkq - 0 1",
    "r3k2r/pp3ppp/2n1bn2/q1bpp3/4P3/2NP1N2/PPPBBPPP/R2QK2R b KQkq - 0 1",
    "8/5pk1/6p1/3P4/1p3P2/6P1/5K2/8 w - - 0 1",
};

// Weights are not passed to evaluate(): apply_personality() puts them into effect for the whole
// program, and they stay in effect after the return. Each call therefore starts from a reset
// personality and overrides one key, so a weight from the previous call does not carry over.
EvalTrace trace_with(const std::string& key, const std::string& value, const std::string& fen) {
    Personality p;
    reset_personality(p);
    parse_personality("[POSITIONAL]\n" + key + " = " + value + "\n[BOOK]\nBookEnabled = false\n", "x", p);
    testing::internal::CaptureStdout();
    apply_personality(p);
    testing::internal::GetCapturedStdout();
    // Declared before pos so that it is destroyed after it: pos is set up with a pointer to this
    // state record.
    StateStack states(1);
    Position pos;
    pos.set(fen, false, &states.back(), nullptr);
    EvalTrace t;
    evaluate(pos, fallback_tables(), &t);
    return t;
}

// |a - factor * b| within integer rounding, for both halves of a packed score.
void expect_scaled(PackedScore a, PackedScore b, double factor, const char* what) {
    // With a factor of 0.5 a base of 25 scales to 12.5, so an integer result of 12 or 13 is off by
    // 0.5 and passes.
    EXPECT_LE(std::abs(mg_value(a) - factor * mg_value(b)), 2.0) << what << " mg " << mg_value(a) << " vs " << mg_value(b);
    EXPECT_LE(std::abs(eg_value(a) - factor * eg_value(b)), 2.0) << what << " eg " << eg_value(a) << " vs " << eg_value(b);
}

TEST(PersonalityEvaluation, WeightsScaleTheirTermsOnly) {
    int hangingSeen = 0;
    init_board_tables();
    // Options is shared by the whole test program, so it is filled only when no earlier test has
    // done so.
    if (!Options.find("Hash")) init_options(Options, OptionHooks{});
    init_eval();
    for (const char* fen : Positions) {
        SCOPED_TRACE(fen);
        // One baseline serves all five weights, which holds only while the reset value of the
        // other four is neutral too.
        const EvalTrace base = trace_with("ZEL_MobilityWeight", "1.0", fen);
        for (const double factor : {2.0, 0.5}) {
            const std::string v = std::to_string(factor);
            const EvalTrace mob = trace_with("ZEL_MobilityWeight", v, fen);
            expect_scaled(mob.mobility, base.mobility, factor, "mobility");
            EXPECT_EQ(mob.pawns, base.pawns);
            EXPECT_EQ(mob.space, base.space);

            const EvalTrace pawns = trace_with("ZEL_PawnStructureWeight", v, fen);
            expect_scaled(pawns.pawns, base.pawns, factor, "pawn structure");
            EXPECT_EQ(pawns.mobility, base.mobility);

            const EvalTrace space = trace_with("ZEL_SpaceWeight", v, fen);
            expect_scaled(space.space, base.space, factor, "space");
            EXPECT_EQ(space.mobility, base.mobility);

            const EvalTrace init = trace_with("ZEL_InitiativeWeight", v, fen);
            EXPECT_LE(std::abs(init.initiative - factor * base.initiative), 1.0) << "initiative";
            // The raw value is compared exactly because the weight must act after it is computed.
            EXPECT_EQ(init.initiativeRaw, base.initiativeRaw);

            // Each hanging piece is worth 70/40 times the fear: the change is a whole
            // number of such pieces.
            const EvalTrace fear = trace_with("ZEL_HangingFear", v, fen);
            // Factor 2.0 gives 70 and 40, factor 0.5 gives -35 and -20. A factor of 1.0 would make
            // both zero and the modulo below undefined.
            const int perPieceMg = int(70 * factor) - 70, perPieceEg = int(40 * factor) - 40;
            for (const Color c : {WHITE, BLACK}) {
                const int dMg = mg_value(fear.threats[c]) - mg_value(base.threats[c]);
                const int dEg = eg_value(fear.threats[c]) - eg_value(base.threats[c]);
                EXPECT_EQ(dMg % perPieceMg, 0) << dMg;
                // Two hanging pieces at factor 0.5 give dMg = -70, so -70 / -35 * -20 = -40 must
                // equal dEg.
                EXPECT_EQ(dMg / perPieceMg * perPieceEg, dEg) << dMg << " " << dEg;
                hangingSeen += dMg != 0;
                EXPECT_EQ(fear.king[c], base.king[c]);
            }
            EXPECT_EQ(fear.mobility, base.mobility);
        }
    }
    EXPECT_GT(hangingSeen, 0);  // some position has hanging pieces
}

}  // namespace
}  // namespace zel
