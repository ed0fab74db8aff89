// Terms of the evaluation: pawn structure, material, mobility, king danger, and the
// strength and personality factors.
#include <gtest/gtest.h>

#include <mutex>

#include "eval/material.h"
#include "eval/pawns.h"
#include "eval_test_util.h"
#include "core/options.h"
#include "protocol/personality.h"

namespace zel {
namespace {

using test::EvalPosition;

// Checks the evaluation term by term, reading either the pawn and material entries or the
// EvalTrace that evaluate() fills, against numbers derived from the weights. Each test gets a new
// fixture and so its own EvalTables, while the probes and evaluations inside one test share them.
// Strength and personality are not arguments of evaluate(): they come from the global Options,
// g_personality and g_personalityApplied, so tests change those globals and TearDown has to
// restore them. The personality tests take a plain trace first, change one weight and compare the
// two. Kiwipete is the usual subject because its mobility, space and initiative are all nonzero.
const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Builds the option table once and puts strength and personality back after each test.
class EvalTerms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The suite set-up runs again when the tests are repeated in one process, and the flag
        // keeps the global option table from being initialised twice.
        static std::once_flag once;
        std::call_once(once, [] { init_options(Options, OptionHooks{}); });
        test::init_eval_once();
    }
    // Runs after a failed ASSERT too, so a test that stops halfway does not pass its weaker
    // strength or its weights on to the next one. At 2900 the strength factor is 1 and there is no
    // noise.
    void TearDown() override {
        set_elo("2900 World Elite");
        g_personality = Personality{};
        g_personalityApplied = false;
    }
    // The value may carry a label after the number or be a bare number such as "1700". A failed
    // ASSERT_TRUE leaves only this helper, not the test that called it.
    static void set_elo(const std::string& value) { ASSERT_TRUE(Options.find("ZEL Tavrel Elo")->set(value)); }
    static void apply_weights(const Personality& p) {
        g_personality = p;
        // Both globals are needed: with the flag off, evaluate() ignores the weights in
        // g_personality.
        g_personalityApplied = true;
    }
    // Evaluates with the fixture's tables and returns the trace by value, so it stays usable after
    // the position is gone.
    EvalTrace trace_of(const std::string& fen) {
        EvalPosition p(fen);
        EvalTrace trace;
        evaluate(p.pos, tables, &trace);
        return trace;
    }

    EvalTables tables;
};

// A pawn structure and its score from White's point of view, whichever side owns the pawns; hence
// the negative sign in the row for Black. In the first row the division is by integers, so 23 / 3
// is 7 and 48 / 3 is 16, which makes -127 for the middlegame and -120 for the endgame.
struct PawnCase {
    const char* name;
    const char* fen;
    PackedScore score;
};

// Scores worked out by hand from the pawn-structure weights.
const PawnCase PawnCases[] = {
    {"isolated pawns three ranks apart on one file: the rear one loses doubled / 3",
     "4k3/8/8/4P3/8/8/4P3/4K3 w - - 0 1", make_score(-60 - 60 - 23 / 3, -52 - 52 - 48 / 3)},
    {"backward pawn behind an opposed connected pawn, against an isolated opposed pawn",
     "4k3/8/8/4p3/4P3/3P4/8/4K3 w - - 0 1", make_score(-67 + 11 + 40, -42 + 7 + 35)},
    {"phalanx on the second rank", "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", make_score(2 * (22 - 17), 2 * (15 - 8))},
    {"pawn on the third supported from the second", "4k3/8/8/8/8/3P4/4P3/4K3 w - - 0 1", make_score(33 - 17, 22 - 8)},
    {"the same for black", "4k3/4p3/3p4/8/8/8/8/4K3 w - - 0 1", make_score(-(33 - 17), -(22 - 8))},
    {"no pawns", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0},
};

TEST_F(EvalTerms, PawnStructureScores) {
    for (const PawnCase& c : PawnCases) {
        EvalPosition p(c.fen);
        const PawnHashEntry* e = pawn_probe(p.pos, tables);
        // The two halves are unpacked and compared separately, so a failure names the half that is
        // off instead of showing one packed number.
        EXPECT_EQ(mg_value(e->score), mg_value(c.score)) << c.name;
        EXPECT_EQ(eg_value(e->score), eg_value(c.score)) << c.name;
    }
}

TEST_F(EvalTerms, PawnEntryFilesAndSpans) {
    EvalPosition noPawns("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const PawnHashEntry* e = pawn_probe(noPawns.pos, tables);
    // One bit per file, with file a in bit 0, set when the colour has no pawn there. Without pawns
    // all eight are set.
    EXPECT_EQ(e->semiOpenFiles[WHITE], 0xFF);
    EXPECT_EQ(e->semiOpenFiles[BLACK], 0xFF);
    EXPECT_EQ(e->pawnFileSpan[WHITE], 0);
    EXPECT_EQ(e->fileAsymmetry, 0);

    EvalPosition some("4k3/pp6/8/8/8/8/PP3P2/4K3 w - - 0 1");
    e = pawn_probe(some.pos, tables);
    // White's pawns on files a, b and f occupy bits 0, 1 and 5, that is 0x23, and the complement
    // is 0xDC. Black's on a and b leave 0xFC.
    EXPECT_EQ(e->semiOpenFiles[WHITE], 0xDC);
    EXPECT_EQ(e->semiOpenFiles[BLACK], 0xFC);
    // The distance between the outermost pawns: from file a to file f is 5.
    EXPECT_EQ(e->pawnFileSpan[WHITE], 5);
    EXPECT_EQ(e->pawnFileSpan[BLACK], 1);
    // 0xDC and 0xFC differ in a single bit, the f-file, which only White occupies.
    EXPECT_EQ(e->fileAsymmetry, 1);
    EXPECT_EQ(e->passedPawns[WHITE], square_bb(13));  // f2; a2 and b2 are blocked
    EXPECT_EQ(e->pawnsOnSquares[WHITE][BLACK], 2);    // b2 and f2 are dark
    EXPECT_EQ(e->pawnsOnSquares[WHITE][WHITE], 1);
}

TEST_F(EvalTerms, PawnTableHitsOnTheSamePawnsAndRecomputesOnAnother) {
    EvalPosition a(Kiwipete);
    const PawnHashEntry* first = pawn_probe(a.pos, tables);
    // Read after the first probe, so whatever that probe counted is already included and the next
    // line must add exactly one.
    const uint64_t hits = tables.pawnHits;
    // An equal address shows only that the same slot was used; the hit counter below shows that
    // the entry was found and not computed again.
    EXPECT_EQ(pawn_probe(a.pos, tables), first);
    EXPECT_EQ(tables.pawnHits, hits + 1);
    EXPECT_EQ(first->key, a.pos.pawn_key());
}

TEST_F(EvalTerms, MaterialPhaseAndImbalance) {
    // The phase runs from 0 for the endgame to 128 for the middlegame and is flat beyond both
    // limits.
    EXPECT_EQ(game_phase(10001), 128);
    EXPECT_EQ(game_phase(10000), 128);
    EXPECT_EQ(game_phase(3001), 0);
    EXPECT_EQ(game_phase(0), 0);

    EvalPosition start(StartFEN);
    const MaterialHashEntry* e = material_probe(start.pos, tables);
    // Even the full starting material gives only 95 of 128, so the endgame half has some weight
    // from the first move.
    EXPECT_EQ(e->gamePhase, 95);
    EXPECT_EQ(e->value, 0);
    EXPECT_EQ(e->factor[WHITE], 64);

    // Bishop pair against bishop and knight, no pawns: worked out from the polynomial.
    EvalPosition pair("4k3/8/8/3nb3/8/8/8/2B1KB2 w - - 0 1");
    e = material_probe(pair.pos, tables);
    // Integer division: 2366 / 16 is 147. The sign is White's, who owns the bishop pair.
    EXPECT_EQ(e->value, (1320 + 1046) / 16);
    EXPECT_EQ(e->factor[WHITE], 14);  // no pawns and no more than a minor piece ahead
    EXPECT_EQ(e->factor[BLACK], 14);
    EvalPosition minorUp("4k3/8/8/3n4/8/8/8/2B1KN2 w - - 0 1");
    e = material_probe(minorUp.pos, tables);
    // White is again no more than a minor piece ahead, but Black now has a single minor piece, so
    // the factor falls from 14 to 4. Black's lone knight cannot win without pawns and gets 0.
    EXPECT_EQ(e->factor[WHITE], 4);
    EXPECT_EQ(e->factor[BLACK], 0);

    // King and rook against king: the lone-king evaluation, nothing else computed.
    EvalPosition krk("8/8/8/3k4/8/8/8/R3K3 w - - 0 1");
    e = material_probe(krk.pos, tables);
    EXPECT_EQ(e->evaluationFunction, &LoneKingEvaluation[WHITE]);
    EXPECT_EQ(e->value, 0);
}

// The two positions differ only in White's king. On h2 it is off the queen's lines; on g1 it ends
// the diagonal from d4 and takes away one square. The score is (130, 205) at 26 squares and zero
// at 27.
TEST_F(EvalTerms, QueenMobilityOverTwentySixSquaresIsZero) {
    // The queen on d4 sees 27 squares; with its own king on g1 one of them drops out.
    EXPECT_EQ(trace_of("1k6/1p6/7p/8/3Q4/8/7K/8 w - - 0 1").mobility, make_score(0, 0));
    EXPECT_EQ(trace_of("1k6/1p6/7p/8/3Q4/8/8/6K1 w - - 0 1").mobility, make_score(130, 205));
}

TEST_F(EvalTerms, PawnEndingsHaveNoSpaceButCountTheMostAdvancedPassers) {
    // White's best passer is on e4 (rank index 3), Black's on a7 (index 1 from Black's side).
    const EvalTrace t = trace_of("4k3/p7/8/8/4P3/8/7P/4K3 w - - 0 1");
    EXPECT_EQ(t.spaceDifference, 0);
    // In a pawn ending the space term carries the passed pawns, in the endgame half only: 60 for
    // e4 less 20 for a7 makes 40. White's second passer on h2 adds nothing, because only the most
    // advanced one counts.
    EXPECT_EQ(t.space, make_score(0, 20 * 3 - 20 * 1));
}

TEST_F(EvalTerms, Chess960BishopShutInItsCorner) {
    // Bishop a1, own pawn b2, and the square in front of that pawn taken: four units.
    const char* fen = "rk6/8/8/8/8/1N6/1P6/B3K3 w - - 0 1";
    EvalTrace standard, chess960;
    // The same board twice; only the chess960 flag differs, so any difference between the traces
    // comes from the rule for the shut-in bishop.
    EvalPosition a(fen), b(fen, true);
    evaluate(a.pos, tables, &standard);
    evaluate(b.pos, tables, &chess960);
    // Standard minus Chess960 is positive because the penalty falls only on the Chess960 side:
    // four units of 50 make 200 in both halves.
    EXPECT_EQ(score_sub(standard.pieces[WHITE], chess960.pieces[WHITE]), make_score(200, 200));
    EXPECT_EQ(standard.pieces[BLACK], chess960.pieces[BLACK]);
}

TEST_F(EvalTerms, NoKingDangerWithoutEnoughAttackingMaterial) {
    // Rook and knight (1030) cannot count king attackers; the shelter still counts.
    EvalPosition weak("r5k1/5ppp/8/6N1/8/8/5PPP/3R2K1 w - - 0 1");
    EvalTrace trace;
    evaluate(weak.pos, tables, &trace);
    // A copy, so that king_safety works on a private entry and the one in the table stays
    // untouched.
    PawnHashEntry scratch = *pawn_probe(weak.pos, tables);
    // Equality means that the king term consists of the shelter alone, with nothing added for
    // attackers.
    EXPECT_EQ(trace.king[BLACK], king_safety(scratch, weak.pos, BLACK, weak.pos.king_square(BLACK)));

    // Add a queen and the knight's attacks on f7 and h7 cost Black.
    EvalPosition strong("r5k1/5ppp/8/6N1/8/8/5PPP/3RQ1K1 w - - 0 1");
    evaluate(strong.pos, tables, &trace);
    scratch = *pawn_probe(strong.pos, tables);
    const PackedScore shelter = king_safety(scratch, strong.pos, BLACK, strong.pos.king_square(BLACK));
    // Only the middlegame half is compared, against the shelter computed for this same position,
    // so the gap is due to the attack and not to the pawns.
    EXPECT_LT(mg_value(trace.king[BLACK]), mg_value(shelter));
}

TEST_F(EvalTerms, StrengthFactor) {
    EXPECT_DOUBLE_EQ(strength_factor(3000), 1.0);
    EXPECT_DOUBLE_EQ(strength_factor(2900), 1.0);
    EXPECT_DOUBLE_EQ(strength_factor(500), 0.1);
    EXPECT_DOUBLE_EQ(strength_factor(0), 0.1);
    // 1700 lies halfway between 500 and 2900, and 0.5 squared is the 0.25 used here: the factor
    // rises as a square, from 0.1 to 1, giving 0.325.
    EXPECT_DOUBLE_EQ(strength_factor(1700), 0.1 + 0.9 * 0.25);
    EXPECT_LT(strength_factor(2899), 1.0);
}

TEST_F(EvalTerms, NoiseRangesByStrength) {
    struct Range {
        int elo, bound;
    };
    // The bound is 400 up to 1500 and then loses a quarter point per Elo point, truncated: 2000
    // gives 400 - 125 = 275, 1501 gives 399 and 2899 still gives 50. At 2900 the noise stops
    // altogether, as the last two checks show.
    for (const Range r : {Range{2899, 50}, Range{2000, 275}, Range{1501, 399}, Range{1500, 400}, Range{500, 400}}) {
        Xorshift64Star rng(77);
        int lo = 0, hi = 0;
        // At most 801 different values are possible, so this many draws reach both ends in
        // practice, and the fixed seed makes the outcome repeatable.
        for (int i = 0; i < 200000; ++i) {
            const Value n = strength_noise(rng.next(), r.elo);
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
        EXPECT_EQ(lo, -r.bound) << r.elo;
        EXPECT_EQ(hi, r.bound) << r.elo;
    }
    EXPECT_EQ(strength_noise(0x123456789ABCDEFULL, 2900), 0);
    EXPECT_EQ(strength_noise(0x123456789ABCDEFULL, 3200), 0);
}

TEST_F(EvalTerms, FullStrengthAddsNoNoiseAndWeakerSettingsRepeatTheirNoise) {
    EvalPosition p(Kiwipete);
    const Value full = evaluate(p.pos, tables);
    set_elo("3000");
    EXPECT_EQ(evaluate(p.pos, tables), full);

    for (const char* elo : {"2899", "1500 Strong Club", "500 Beginner"}) {
        set_elo(elo);
        EvalTrace trace;
        const Value v = evaluate(p.pos, tables, &trace);
        // The noise is a function of the position key and the Elo, not of a running generator,
        // which is why the repeated evaluations below must return the same value.
        EXPECT_EQ(trace.noise, strength_noise(p.pos.key(), Options.as_int("ZEL Tavrel Elo"))) << elo;
        EXPECT_EQ(evaluate(p.pos, tables), v) << elo;
        EXPECT_EQ(evaluate(p.pos, tables), v) << elo;
    }
}

TEST_F(EvalTerms, StrengthFactorShrinksPawnsSpaceAndInitiative) {
    set_elo("1700");
    const double e = strength_factor(1700);
    const EvalTrace t = trace_of(Kiwipete);
    EvalPosition p(Kiwipete);
    // The table holds the unweighted score; strength is applied when it is used, so a cached entry
    // stays valid after the setting changes.
    const PackedScore P = pawn_probe(p.pos, tables)->score;
    // The order of rounding matters. The weight is truncated before it is multiplied: 190 * 0.325
    // = 61.75 becomes 61, and in the space check 65 * 0.325 becomes 21.
    EXPECT_EQ(t.pawns, make_score(mg_value(P) * int(200 * e) / 256, eg_value(P) * int(190 * e) / 256));
    EXPECT_EQ(mg_value(t.space), int(65 * e) * t.spaceDifference / 256);
    EXPECT_EQ(t.initiative, Value(t.initiativeRaw * e));
}

TEST_F(EvalTerms, NoPersonalityMeansWeightsOfOne) {
    const EvalTrace plain = trace_of(Kiwipete);
    Personality p;
    p.ZEL_MobilityWeight = 2.0;
    g_personality = p;  // present but not applied: ignored
    const EvalTrace ignored = trace_of(Kiwipete);
    EXPECT_EQ(ignored.result, plain.result);

    apply_weights(Personality{});  // applied with every weight 1.0: the plain terms
    EXPECT_EQ(trace_of(Kiwipete).result, plain.result);
}

TEST_F(EvalTerms, EachPersonalityWeightScalesExactlyItsTerm) {
    const EvalTrace plain = trace_of(Kiwipete);
    // A zero term would stay zero under any weight, so the comparisons below would prove nothing
    // without these checks.
    ASSERT_NE(plain.mobility, 0);
    ASSERT_NE(plain.spaceDifference, 0);
    ASSERT_NE(plain.initiativeRaw, 0);
    // Scales the two halves separately and truncates each one, since a packed score cannot simply
    // be multiplied by a fraction.
    const auto times = [](PackedScore s, double f) {
        return make_score(int(mg_value(s) * f), int(eg_value(s) * f));
    };

    Personality p;
    p.ZEL_MobilityWeight = 1.5;
    apply_weights(p);
    EvalTrace t = trace_of(Kiwipete);
    EXPECT_EQ(t.mobility, times(plain.mobility, 1.5));
    EXPECT_EQ(t.pawns, plain.pawns);
    EXPECT_EQ(t.space, plain.space);

    // Starting again from the defaults keeps the previous weight out, so one weight at a time
    // differs from 1.
    p = Personality{};
    p.ZEL_PawnStructureWeight = 1.5;
    apply_weights(p);
    t = trace_of(Kiwipete);
    EvalPosition pos(Kiwipete);
    const PackedScore P = pawn_probe(pos.pos, tables)->score;
    EXPECT_EQ(t.pawns, make_score(mg_value(P) * 300 / 256, eg_value(P) * 285 / 256));
    EXPECT_EQ(plain.pawns, make_score(mg_value(P) * 200 / 256, eg_value(P) * 190 / 256));
    EXPECT_EQ(t.mobility, plain.mobility);

    p = Personality{};
    p.ZEL_SpaceWeight = 1.5;
    apply_weights(p);
    t = trace_of(Kiwipete);
    // 65 * 1.5 = 97.5 is truncated to 97 before it meets the space difference; here the endgame
    // half is zero.
    EXPECT_EQ(t.space, make_score(97 * plain.spaceDifference / 256, 0));
    EXPECT_EQ(plain.space, make_score(65 * plain.spaceDifference / 256, 0));

    p = Personality{};
    p.ZEL_InitiativeWeight = 1.5;
    apply_weights(p);
    t = trace_of(Kiwipete);
    // The raw figure is recorded before weighting and must not move; only the weighted one
    // changes.
    EXPECT_EQ(t.initiativeRaw, plain.initiativeRaw);
    EXPECT_EQ(t.initiative, Value(plain.initiativeRaw * 1.5));
    EXPECT_EQ(plain.initiative, plain.initiativeRaw);

    // One undefended black knight attacked by the rook; nothing of White's is attacked.
    const char* hanging = "4k3/pp6/8/3n4/8/8/PP6/3RK3 w - - 0 1";
    // Switches the weights of the previous step off, so that the reference trace is a plain one.
    g_personalityApplied = false;
    const EvalTrace before = trace_of(hanging);
    p = Personality{};
    p.ZEL_HangingFear = 1.5;
    apply_weights(p);
    t = trace_of(hanging);
    // Taking the difference cancels any other threats in the term. What remains is the hanging
    // bonus growing by half, from (70, 40) to (105, 60), credited to White as the attacker.
    EXPECT_EQ(score_sub(t.threats[WHITE], before.threats[WHITE]), make_score(105 - 70, 60 - 40));
    EXPECT_EQ(t.threats[BLACK], before.threats[BLACK]);
    EXPECT_EQ(t.mobility, before.mobility);
}

}  // namespace
}  // namespace zel
