// Endgame knowledge: the registry, the specialised evaluations and the scaling
// functions on hand-picked positions whose verdict chess theory knows.
#include <gtest/gtest.h>

#include "eval/endgame.h"
#include "eval/material.h"
#include "eval_test_util.h"

namespace zel {
namespace {

using test::EvalPosition;

// Exercises the endgame code at three levels: the registry lookup by material key, the values and
// scale factors that evaluate() reports through an EvalTrace, and the functions that
// material_probe attaches to a material entry. The position tests mostly walk a table of FEN
// strings, set up an EvalPosition for each and compare one number. Expected values are seen from
// the side to move, whereas a scaling verdict belongs to a fixed strong side. Tests that build a
// registry or bring their own EvalTables call init_eval_once() first, before the registry or the
// first probe.
Value eval_of(const std::string& fen, EvalTrace* trace = nullptr) {
    EvalPosition p(fen);
    return evaluate(p.pos, fallback_tables(), trace);
}

TEST(EndgameRegistry, HoldsEightEvaluationAndEightScalingCodesPerColour) {
    test::init_eval_once();
    const EndgameRegistry registry;
    // Eight codes for two colours in two tables make 8 * 2 * 2 = 32. The sum does not show how the
    // entries are split between the tables; the loops below do that by looking up each code in the
    // table it belongs to.
    EXPECT_EQ(registry.evaluations.size() + registry.scalings.size(), 32u);
    for (const char* code : {"KPK", "KNNK", "KBNK", "KRKP", "KRKB", "KRKN", "KQKP", "KQKR"})
        for (const Color c : {WHITE, BLACK}) {
            const EndgameEvaluation* e = registry.probe_evaluation(material_key_of_code(code, c));
            // ASSERT rather than EXPECT, because the next line reads through the pointer.
            ASSERT_NE(e, nullptr) << code;
            EXPECT_EQ(e->strongSide, c) << code;
        }
    for (const char* code : {"KNPK", "KNPKB", "KRPKR", "KRPKB", "KBPKB", "KBPKN", "KBPPKB", "KRPPKRP"})
        for (const Color c : {WHITE, BLACK}) {
            const EndgameScaling* s = registry.probe_scaling(material_key_of_code(code, c));
            ASSERT_NE(s, nullptr) << code;
            EXPECT_EQ(s->strongSide, c) << code;
        }
}

TEST(EndgameRegistry, MaterialKeyOfCodeMatchesRealPositions) {
    // A code names the stronger side first, so KRPKR is king, rook and pawn against king and rook.
    // The two positions hold that material with the colours exchanged and the pieces on other
    // squares: the key must depend on which colour owns the pawn, not on where anything stands.
    EvalPosition krpkrWhite("4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1");
    EvalPosition krpkrBlack("4k3/8/4p3/R7/4K3/8/8/7r w - - 0 1");
    EXPECT_EQ(material_key_of_code("KRPKR", WHITE), krpkrWhite.pos.material_key());
    EXPECT_EQ(material_key_of_code("KRPKR", BLACK), krpkrBlack.pos.material_key());
    EXPECT_NE(material_key_of_code("KRPKR", WHITE), material_key_of_code("KRPKR", BLACK));
}

// One position with its full expected value, written as the sum that produces it. In the won KPK
// rows 3500 is the known win, 135 the pawn and 4 the rank index of a pawn on e5, counted from 0;
// Black's pawn on e4 gives the same 4 seen from Black's side. With the defender to move the same
// sum appears with its sign reversed. In the rook against pawn row, 650 - 2 is the rook less the
// distance from the king on e2 to the pawn on e4.
struct ExactCase {
    const char* name;
    const char* fen;
    Value expected;  // for the side to move; specialised values carry no tempo
};

// Values follow from the evaluation rules: known win 3500, push tables, piece values.
const ExactCase ExactCases[] = {
    {"two knights cannot mate", "8/8/4k3/8/8/3NN3/8/4K3 w - - 0 1", 0},
    {"two knights, defender to move", "8/8/4k3/8/8/3NN3/8/4K3 b - - 0 1", 0},
    {"rook against stalemated king", "k7/8/K7/8/8/8/8/1R6 b - - 0 1", 0},
    {"KPK won, attacker to move", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 3500 + 135 + 4},
    {"KPK won, defender to move", "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -(3500 + 135 + 4)},
    {"KPK rook pawn, attacker to move", "k7/8/K7/P7/8/8/8/8 w - - 0 1", 0},
    {"KPK rook pawn, defender to move", "k7/8/K7/P7/8/8/8/8 b - - 0 1", 0},
    {"KPK for black", "8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", 3500 + 135 + 4},
    {"KBNK light bishop, king in its corner a8", "k7/8/2K5/8/8/8/8/4NB2 w - - 0 1", 3500 + 100 + 200},
    {"KBNK light bishop, king in the wrong corner h8", "7k/8/5K2/8/8/8/8/4NB2 w - - 0 1", 3500 + 100 + 130},
    {"KBNK dark bishop, king in its corner h8", "7k/8/5K2/8/8/8/8/4B1N1 w - - 0 1", 3500 + 100 + 200},
    {"rook against knight, king cornered, knight far", "k7/8/8/8/8/8/8/4K1Rn w - - 0 1", 100 + 100},
    {"rook against knight, seen by the defender", "k7/8/8/8/8/8/8/4K1Rn b - - 0 1", -(100 + 100)},
    {"rook against bishop, king in the centre", "8/8/8/3k4/8/8/b7/R3K3 w - - 0 1", 20},
    {"rook against bishop, king on the edge", "8/8/8/8/k7/8/b7/R3K3 w - - 0 1", 70},
    {"queen against rook", "8/8/8/3k4/8/8/r7/Q3K3 w - - 0 1", 1270 - 650 + 20 + 60},
    {"queen against centre pawn on the seventh", "7Q/8/4K3/8/8/8/2kp4/8 w - - 0 1", 60 + 1270 - 135},
    {"queen against supported rook pawn on the seventh", "7Q/8/4K3/8/8/8/pk6/8 w - - 0 1", 60},
    {"rook against pawn, king in front of the pawn", "7k/8/R7/8/4p3/8/4K3/8 w - - 0 1", 650 - 2},
    {"lone king, rook and king to mate", "8/8/8/3k4/8/8/8/R3K3 w - - 0 1", std::min(620 + 20 + 60 + 3500, 31893)},
};

TEST(Endgames, SpecialisedEvaluationsReplaceTheWholeEvaluation) {
    for (const ExactCase& c : ExactCases) {
        // A new trace for each case, so that a flag set by one position cannot pass for the result
        // of the next.
        EvalTrace trace;
        EXPECT_EQ(eval_of(c.fen, &trace), c.expected) << c.name << ": " << c.fen;
        // The value alone would not prove which path ran, least of all in the rows that expect 0;
        // the flag shows that a specialised evaluation answered.
        EXPECT_TRUE(trace.specialised) << c.name;
    }
}

TEST(Endgames, StrongerSideDrivesTheKingTowardTheBishopsCorner) {
    // Light-squared bishop: a8 and h1 are the mating corners, a1 and h8 are not.
    const Value a8 = eval_of("k7/8/2K5/8/8/8/8/4NB2 w - - 0 1");
    // The a8 position with both kings turned half round the board (c6 becomes f3), so the two good
    // corners must score exactly alike.
    const Value h1 = eval_of("8/8/8/8/8/5K2/8/4NB1k w - - 0 1");
    const Value h8 = eval_of("7k/8/5K2/8/8/8/8/4NB2 w - - 0 1");
    const Value centre = eval_of("8/8/8/3k4/8/2K5/8/4NB2 w - - 0 1");
    EXPECT_EQ(a8, h1);
    // By the sums in ExactCases this is 3800 against 3730: the corner term is 200 in the right
    // corner and 130 in the wrong one.
    EXPECT_GT(a8, h8);
    // The wrong corner still beats the centre, so the stronger side gains by first forcing the
    // king to the edge.
    EXPECT_GT(h8, centre);
    // The driving terms come on top of the known win, so even the least advanced of these
    // positions stays above it.
    EXPECT_GT(centre, VALUE_KNOWN_WIN);
}

TEST(Endgames, RookAgainstMinorIsNoKnownWin) {
    for (const char* fen : {"k7/8/8/8/8/8/8/4K1Rn w - - 0 1", "8/8/8/3k4/8/8/b7/R3K3 w - - 0 1"}) {
        const Value v = eval_of(fen);
        EXPECT_GT(v, 0) << fen;
        // With 135 for a pawn the bound is 270. The cornered king with a distant knight reaches
        // 100 + 100 = 200, and the centralised king against the bishop only 20.
        EXPECT_LT(v, PawnValueEg * 2) << fen;
    }
    // Closer to the edge and farther from the knight is better for the rook.
    EXPECT_GT(eval_of("k7/8/8/8/8/8/8/4K1Rn w - - 0 1"), eval_of("8/8/8/3k4/8/8/8/4K1Rn w - - 0 1"));
}

// A position and the factor, in 64ths, that the evaluation should end up using: 64 leaves the
// endgame half as it is and 0 removes it.
struct ScalingCase {
    const char* name;
    const char* fen;
    int scaleFactor;
};

// Several rows are meant to be read against each other. Opposite bishops with several pawns give
// 31, with a single pawn 9 and with rooks added 46. Moving Black's bishop from b6 to c6 puts both
// bishops on light squares and the factor returns to 64 with the pawns unchanged.
const ScalingCase ScalingCases[] = {
    {"rook and pawn: Philidor, defending king on the queening square",
     "4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1", 0},
    {"rook and pawn for black: Philidor", "7r/8/8/4k3/4p3/R7/8/4K3 b - - 0 1", 0},
    {"rook pawn with the wrong bishop", "1k6/8/8/P7/8/2K5/3B4/8 w - - 0 1", 0},
    {"two rook pawns with the wrong bishop", "k7/8/8/P7/P7/2K5/3B4/8 w - - 0 1", 0},
    {"opposite bishops alone, several pawns", "4k3/5p2/1b4p1/8/8/1P3B2/P4PP1/6K1 w - - 0 1", 31},
    {"opposite bishops alone, one pawn", "4k3/8/1b6/8/8/5B2/P7/6K1 w - - 0 1", 9},
    {"opposite bishops with rooks", "4k2r/5p2/1b4p1/8/8/1P3B2/P4PP1/5RK1 w - - 0 1", 64 * 46 / 64},
    {"same-coloured bishops", "4k3/5p2/2b3p1/8/8/1P3B2/P4PP1/6K1 w - - 0 1", 64},
    {"knight and rook pawn, king in the corner", "k7/P7/8/8/8/8/8/4K1N1 w - - 0 1", 0},
    {"rook pawns only, king in front", "8/8/1k6/8/P7/P7/8/4K3 w - - 0 1", 0},
    {"rook and rook pawn against bishop on the fifth", "8/8/k7/P7/8/2b5/4K3/7R w - - 0 1", 24},
};

TEST(Endgames, ScalingFunctionsShrinkDrawishEndings) {
    for (const ScalingCase& c : ScalingCases) {
        EvalTrace trace;
        const Value v = eval_of(c.fen, &trace);
        // The opposite of the exact cases: a specialised evaluation replaces the whole evaluation,
        // so these positions have to take the ordinary path for a scale factor to matter.
        ASSERT_FALSE(trace.specialised) << c.name;
        EXPECT_EQ(trace.scaleFactor, c.scaleFactor) << c.name << ": " << c.fen;
        // A drawn ending with no pieces left to weigh the middlegame half: only the tempo remains.
        if (c.scaleFactor == 0 && trace.phase == 0) {
            EXPECT_EQ(v, 20) << c.name;
        }
    }
}

// A position for calling a scaling function directly. In the row with the rook behind the pawn,
// the pawn on d5 is 3 steps from d8 and the king on e6 is 2 away, so 128 - 8 * 3 - 2 * 2 = 100: a
// verdict may exceed the normal 64 when the ending is easier to win than usual.
struct VerdictCase {
    const char* name;
    const char* fen;
    Color strongSide;
    int verdict;  // what the attached scaling function answers, whoever the evaluation favours
};

// In the row with the defending king on the next file, 5 is the distance between the kings on b1
// and e6 (three files, five ranks), which gives 24 - 2 * 5 = 14.
const VerdictCase VerdictCases[] = {
    {"rook and pawn: defending king right in front, attacker's king too far",
     "r7/8/8/3k4/3P4/8/5K2/3R4 b - - 0 1", WHITE, 0},
    {"rook and pawn: defending king on the pawn's file ahead", "r7/8/3k4/8/8/3P4/8/1K5R w - - 0 1", WHITE, 10},
    {"rook and pawn: defending king ahead on the next file", "r7/8/4k3/8/8/3P4/8/1K5R w - - 0 1", WHITE, 24 - 2 * 5},
    {"rook and pawn: rook behind the pawn, defending king cut off", "7k/r7/4K3/3P4/8/8/8/3R4 w - - 0 1", WHITE,
     128 - 8 * 3 - 2 * 2},
    {"rook and pawn: no rule applies", "8/8/8/7k/8/8/3PK3/r6R w - - 0 1", WHITE, SCALE_FACTOR_NONE},
    {"bishop and pawn against the other bishop, pawn not past the fifth", "4k3/8/8/8/3P4/8/2b5/2B1K3 w - - 0 1",
     WHITE, 0},
    {"bishop and pawn against the other bishop holding the path from afar", "8/8/3P4/8/7b/8/8/k3KB2 w - - 0 1",
     WHITE, 0},
    {"bishop and pawn against knight, king on the other colour in front", "8/3k4/8/3P4/8/8/8/n1B1K3 w - - 0 1",
     WHITE, 0},
    {"knight and pawn against bishop covering the path", "7k/5b2/8/8/3P4/8/8/2N1K3 w - - 0 1", WHITE, 4},
    {"bishop and two pawns: blockade on the adjacent files", "8/8/3k4/3Pb3/4P3/8/8/4KB2 w - - 0 1", WHITE, 0},
    {"rook and two pawns against rook and pawn, king in front", "8/6k1/6p1/5PP1/8/8/r7/4K2R w - - 0 1", WHITE, 21},
    {"queen against rook and pawn: rook on the third guarded next to the king", "6k1/6p1/5r2/8/8/4K3/8/Q7 w - - 0 1",
     WHITE, 0},
    {"one pawn each: the a-pawn alone would not win", "k7/8/K7/P7/8/7p/8/8 w - - 0 1", WHITE, 0},
    {"one pawn each: an advanced centre pawn", "4k3/8/4K3/4P3/8/8/p7/8 w - - 0 1", WHITE, SCALE_FACTOR_NONE},
};

TEST(Endgames, ScalingFunctionVerdicts) {
    test::init_eval_once();  // the registry is built from material keys
    EvalTables tables;
    for (const VerdictCase& c : VerdictCases) {
        EvalPosition p(c.fen);
        const MaterialHashEntry* e = material_probe(p.pos, tables);
        // A null pointer would mean that no function is attached for this material. That differs
        // from SCALE_FACTOR_NONE, which an attached function returns when none of its rules fits
        // the position.
        ASSERT_NE(e->scalingFunction[c.strongSide], nullptr) << c.name;
        EXPECT_EQ(e->scalingFunction[c.strongSide]->apply(p.pos), c.verdict) << c.name << ": " << c.fen;
    }
}

// The first position is the drawn wrong-bishop case with the bishop on e2 instead of d2, so that
// it runs on the light squares and controls the queening square a8.
TEST(Endgames, WinningVersionsOfTheDrawnSetUpsStayWinning) {
    // The right bishop for the rook pawn, and a rook ending with the defender's king far away.
    EXPECT_GT(eval_of("1k6/8/8/P7/8/2K5/4B3/8 w - - 0 1"), 300);
    // Same material as the Philidor row, but Black's king stands on a7, away from the pawn's path.
    // The limit of 100 is well above the 20 for the tempo that a fully drawn ending would leave.
    EXPECT_GT(eval_of("8/k7/8/4PK2/8/8/r7/7R w - - 0 1"), 100);
}

TEST(Endgames, MaterialProbeAttachesGenericFunctions) {
    // The three pointers expected in the material entry. A nullptr is checked as strictly as a
    // function: nothing may be attached there.
    struct Case {
        const char* fen;
        const EndgameEvaluation* evaluation;
        const EndgameScaling* white;
        const EndgameScaling* black;
    };
    // With one pawn each, either side may turn out to be the stronger, so both slots are filled.
    // With two pawns each no function applies and all three stay null.
    const Case cases[] = {
        {"8/8/8/3k4/8/8/8/R3K3 w - - 0 1", &LoneKingEvaluation[WHITE], nullptr, nullptr},
        {"8/8/8/3K4/8/8/8/r3k3 w - - 0 1", &LoneKingEvaluation[BLACK], nullptr, nullptr},
        {"4k3/8/8/8/8/8/PP6/2B1K3 w - - 0 1", nullptr, &BishopPawnsScaling[WHITE], nullptr},
        {"4k3/8/8/8/8/8/pp6/2b1K3 w - - 0 1", nullptr, nullptr, &BishopPawnsScaling[BLACK]},
        {"4k3/8/8/8/8/3p4/4r3/Q3K3 w - - 0 1", nullptr, &QueenVsRookPawnsScaling[WHITE], nullptr},
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", nullptr, &PawnsVsKingScaling[WHITE], nullptr},
        {"4k3/8/8/3p4/8/8/P7/4K3 w - - 0 1", nullptr, &OnePawnEachScaling[WHITE], &OnePawnEachScaling[BLACK]},
        {"4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", nullptr, nullptr, nullptr},
    };
    test::init_eval_once();  // the registry is built from material keys
    EvalTables tables;
    for (const Case& c : cases) {
        EvalPosition p(c.fen);
        const MaterialHashEntry* e = material_probe(p.pos, tables);
        // Comparing addresses also checks the colour, since each array holds a separate object for
        // WHITE and BLACK.
        EXPECT_EQ(e->evaluationFunction, c.evaluation) << c.fen;
        EXPECT_EQ(e->scalingFunction[WHITE], c.white) << c.fen;
        EXPECT_EQ(e->scalingFunction[BLACK], c.black) << c.fen;
    }
}

}  // namespace
}  // namespace zel
