// The search's tables, move ordering and time budget, in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "eval/evaluate.h"
#include "core/options.h"
#include "search/movepick.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace zel {
namespace {

// The engine's start-up, once for the whole test program.
class SearchEnvironment : public ::testing::Environment {
public:
    // GoogleTest calls this before the first test and TearDown after the last, so the tests share
    // one set of tables, options and threads. A test that changes any of these has to put back
    // what later tests rely on.
    void SetUp() override {
        // The hooks make an option change take effect at once: setting "Threads" in a test resizes
        // the real pool.
        OptionHooks hooks;
        hooks.threads = [](const EngineOption& o) { Threads.set(size_t(o.as_int())); };
        hooks.hash = [](const EngineOption& o) { TT.resize(size_t(o.as_int())); };
        init_options(Options, hooks);
        init_board_tables();
        init_eval();
        Search::init();
        Threads.init();
        TT.resize(16);
    }
    // The search threads are ended here, while the globals they use still exist.
    void TearDown() override { Threads.exit(); }
};
// Registered during static initialization, hence before the tests run. GoogleTest takes ownership
// of the object, so it must not be deleted here.
const auto* const env = ::testing::AddGlobalTestEnvironment(new SearchEnvironment);

// st is declared before pos, so it exists before pos and is destroyed after it. pos.set receives
// its address, so a copied TestPos could refer to the state of another object.
struct TestPos {
    explicit TestPos(const std::string& fen) { pos.set(fen, false, &st, Threads.main()); }
    Move move(std::string text) const { return uci_to_move(pos, text); }
    PositionState st{};
    Position pos;
};

// ---- Transposition table ---------------------------------------------------

TEST(TranspositionTable, SizesArePowersOfTwoAndResizingToTheSameSizeKeepsEntries) {
    TT.resize(16);
    // 524288 is 2^19 and the 4194304 expected for 100 MB is 2^22: the size grows by 6.25 but the
    // count by 8, as it moves in powers of two.
    EXPECT_EQ(TT.cluster_count(), 524288u);
    bool found;
    const ZobristKey key = 0xABCD000000001234ULL;
    TT.probe(key, found)->save(key, 42, BOUND_EXACT, 7, make_move(12, 28), 5, TT.generation());
    TT.resize(16);
    // The left side of && is evaluated first, so found already holds the result of this probe when
    // it is read.
    EXPECT_TRUE(TT.probe(key, found)->value() == 42 && found);

    TT.resize(100);
    EXPECT_EQ(TT.cluster_count(), 4194304u);
    TT.probe(key, found);
    EXPECT_FALSE(found);  // a new size starts empty
    // Back to the size chosen at start-up, so the tests that follow do not depend on this one.
    TT.resize(16);
}

// Both ways of clearing (zeros written on a small table, pages given back on a large
// one) leave no entry anywhere, first or last cluster.
TEST(TranspositionTable, ClearEmptiesTablesOfEverySize) {
    for (const size_t mb : {16, 32, 64, 128}) {
        TT.resize(mb);
        const size_t clusters = TT.cluster_count();
        const size_t at[] = {0, 1, clusters / 3, clusters / 2, clusters - 1};
        bool found;
        for (const size_t i : at) {
            const ZobristKey key = 0xABCD000000000000ULL | i;
            TT.probe(key, found)->save(key, 42, BOUND_EXACT, 7, make_move(12, 28), 5, TT.generation());
            ASSERT_TRUE(TT.probe(key, found) && found) << mb;
        }
        TT.clear();
        for (const size_t i : at) {
            TT.probe(0xABCD000000000000ULL | i, found);
            EXPECT_FALSE(found) << mb << " MB, cluster " << i;
        }
        TT.clear();  // clearing a clean table again changes nothing
        EXPECT_EQ(TT.hashfull(), 0);
    }
    TT.resize(16);
}

TEST(TranspositionTable, SaveKeepsDeeperResultsOfTheSamePosition) {
    TT.clear();
    bool found;
    const ZobristKey key = 0x1111000000000777ULL;
    const Move m1 = make_move(12, 28), m2 = make_move(6, 21);
    TT.probe(key, found)->save(key, 100, BOUND_LOWER, 10, m1, 3, TT.generation());

    // The entry is probed once and then written in place, so the checks after each save read what
    // is stored in the table.
    HashEntry* e = TT.probe(key, found);
    ASSERT_TRUE(found);
    // Depth 3 against a stored depth 10, with a bound that is not exact: value and depth must
    // survive.
    e->save(key, 50, BOUND_LOWER, 3, m2, 3, TT.generation());
    EXPECT_EQ(e->value(), 100);
    EXPECT_EQ(e->depth(), 10);
    EXPECT_EQ(e->move(), m2);  // only the move changes

    e->save(key, 60, BOUND_UPPER, 2, MOVE_NONE, 3, TT.generation());
    EXPECT_EQ(e->move(), m2);  // no new move: the old one stays

    e->save(key, 70, BOUND_EXACT, 1, MOVE_NONE, 3, TT.generation());
    EXPECT_EQ(e->value(), 70);  // an exact bound always overwrites
    EXPECT_EQ(e->depth(), 1);
    EXPECT_EQ(e->bound(), BOUND_EXACT);
}

TEST(TranspositionTable, EmptyFirstEntryIsReturnedFirstAndOldShallowEntriesAreReplaced) {
    TT.clear();
    bool found;
    // Four keys of the same cluster (same low bits), different upper 16 bits.
    const ZobristKey k[4] = {0x0001000000000010ULL, 0x0002000000000010ULL, 0x0003000000000010ULL,
                             0x0004000000000010ULL};
    // A probe that misses returns the entry to write to. In an empty cluster that is its first
    // entry, which the pointer comparisons below rely on.
    HashEntry* first = TT.probe(k[0], found);
    EXPECT_FALSE(found);
    first->save(k[0], 1, BOUND_EXACT, 20, MOVE_NONE, 0, TT.generation());
    TT.probe(k[1], found)->save(k[1], 2, BOUND_EXACT, 5, MOVE_NONE, 0, TT.generation());
    TT.probe(k[2], found)->save(k[2], 3, BOUND_EXACT, 9, MOVE_NONE, 0, TT.generation());

    // Full cluster: the shallowest entry goes.
    HashEntry* victim = TT.probe(k[3], found);
    EXPECT_FALSE(found);
    // The stored depths are 20, 5 and 9 in this order, so the second entry is the one to go.
    EXPECT_EQ(victim, first + 1);

    // Three searches later (age 12 = 24 points of worth) the deep entry is older
    // than a fresh shallow one.
    for (int i = 0; i < 3; ++i) TT.new_search();
    // Saving the two shallow entries again gives them the current generation. The deep entry is
    // now worth 20 - 24 = -4, less than 5 and 9, and so becomes the one to replace.
    TT.probe(k[1], found)->save(k[1], 2, BOUND_EXACT, 5, MOVE_NONE, 0, TT.generation());
    TT.probe(k[2], found)->save(k[2], 3, BOUND_EXACT, 9, MOVE_NONE, 0, TT.generation());
    EXPECT_EQ(TT.probe(k[3], found), first);
}

TEST(TranspositionTable, HashfullCountsOnlyTheCurrentSearch) {
    TT.clear();
    TT.new_search();
    EXPECT_EQ(TT.hashfull(), 0);
    bool found;
    for (uint64_t i = 0; i < 100; ++i) {
        // The low bits pick the cluster, so the hundred keys fall into a hundred different
        // clusters and none pushes out another. The upper bits are the same for all.
        const ZobristKey key = (0x1234ULL << 48) | i;
        TT.probe(key, found)->save(key, 0, BOUND_UPPER, 1, MOVE_NONE, 0, TT.generation());
    }
    EXPECT_EQ(TT.hashfull(), 100);
    TT.new_search();
    // The entries are still stored, but they belong to the previous generation and no longer
    // count.
    EXPECT_EQ(TT.hashfull(), 0);
}

TEST(TranspositionTableDeathTest, MemoryThatCannotBeHadEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer stops the program at such a request itself";
#endif
    // The search threads are running, and a forked child would inherit their locks but not the
    // threads. This style starts the test program afresh for the child instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 2^40 MB are 2^60 bytes, which still fits into 64 bits, so the request fails in the
    // allocation and not by wrapping round to a small size.
    const size_t absurd = size_t(1) << 40;  // a million terabytes
    EXPECT_EXIT(TT.resize(absurd), ::testing::ExitedWithCode(1),
                "Failed to allocate " + std::to_string(absurd) + "MB for transposition table.");
}

TEST(TranspositionTable, ValueConversionKeepsMatesRelativeToTheNode) {
    // A mate score found 5 plies below the root is stored 5 higher, as seen from the node itself,
    // and the way back subtracts the plies of the node that reads it. Scores for being mated
    // mirror this, while ordinary scores and VALUE_NONE pass unchanged.
    EXPECT_EQ(Search::value_to_tt(31990, 5), 31995);
    EXPECT_EQ(Search::value_from_tt(31995, 5), 31990);
    EXPECT_EQ(Search::value_to_tt(-31990, 5), -31995);
    EXPECT_EQ(Search::value_from_tt(VALUE_NONE, 5), VALUE_NONE);
    EXPECT_EQ(Search::value_to_tt(300, 5), 300);
}

// ---- Move ordering ---------------------------------------------------------

struct OrderingFixture : ::testing::Test {
    // cmh is the global table that real searches also fill, so it has to be cleared before each
    // test. The zeroed stack means that no killers are set unless a test sets them.
    void SetUp() override {
        history.clear();
        cmh.clear();
        std::memset(static_cast<void*>(stack), 0, sizeof(stack));
    }
    // Runs the orderer to its end, which MOVE_NONE marks. An orderer can therefore be read only
    // once, and tests that need a second pass build a new one.
    std::vector<Move> all(MoveOrderer& mp) {
        std::vector<Move> out;
        for (Move m; (m = mp.next_move()) != MOVE_NONE;) out.push_back(m);
        return out;
    }
    // A move that is not in the list gives v.size(), which is larger than any valid index.
    static size_t index_of(const std::vector<Move>& v, Move m) { return size_t(std::find(v.begin(), v.end(), m) - v.begin()); }

    HistoryStats history;
    CounterMoveHistoryStats& cmh = CounterMoveHistory;
    Stack stack[4];
};

constexpr const char* Middlegame = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 1";

TEST_F(OrderingFixture, MainSearchReturnsEveryPseudoLegalMoveOnceWithTheHashMoveFirst) {
    TestPos t(Middlegame);
    const Move hash = t.move("c1g5");
    stack[1].killers[0] = t.move("a2a3");
    stack[1].killers[1] = hash;  // a killer equal to the hash move is not repeated
    MoveOrderer mp(t.pos, hash, 5, history, cmh.slice(0, 0), t.move("h2h3"), &stack[1]);
    const std::vector<Move> moves = all(mp);

    EXPECT_EQ(moves.front(), hash);
    // Sorting brings equal moves next to each other, so adjacent_find detects a repetition
    // anywhere in the list.
    std::vector<Move> sorted = moves;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a move came twice";

    size_t legal = 0;
    // With repetitions ruled out above, a total equal to the number of legal moves means that each
    // of them was returned. The list itself may be longer, since pseudo-legal moves can leave the
    // king in check.
    for (const ScoredMove& m : MoveList<LEGAL>(t.pos)) legal += std::count(moves.begin(), moves.end(), Move(m));
    EXPECT_EQ(legal, MoveList<LEGAL>(t.pos).size());
    // Both captures here lose material: the killer and the counter move come next,
    // the losing captures last.
    ASSERT_GE(moves.size(), 3u);
    EXPECT_EQ(moves[1], t.move("a2a3"));
    EXPECT_EQ(moves[2], t.move("h2h3"));
    // Greater than size() - 3 means one of the last two places. A missing move would also pass
    // here, but the legal count above has already shown that it is present.
    EXPECT_GT(index_of(moves, t.move("f3e5")), moves.size() - 3);
    EXPECT_GT(index_of(moves, t.move("c4f7")), moves.size() - 3);
}

TEST_F(OrderingFixture, StaleHashMovesAndCaptureKillersAreDropped) {
    TestPos t(Middlegame);
    // Squares count from a1 = 0 along the ranks, so 20 is e3 and 36 is e5.
    const Move stale = make_move(20, 36);  // e3e5: no piece there
    const Move captureKiller = t.move("f3e5");
    stack[1].killers[0] = captureKiller;
    MoveOrderer mp(t.pos, stale, 5, history, cmh.slice(0, 0), MOVE_NONE, &stack[1]);
    const std::vector<Move> moves = all(mp);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), stale), 0);
    // The capture still comes once, from the capture stages; as a killer it would have come a
    // second time.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), captureKiller), 1);
}

TEST_F(OrderingFixture, CounterMoveEqualToAKillerIsNotAThirdKiller) {
    // No captures in this position: the first moves are the killer stage.
    TestPos quiet("4k3/8/8/8/8/8/PP4PP/4K3 w - - 0 1");
    stack[1].killers[0] = quiet.move("a2a3");
    stack[1].killers[1] = quiet.move("h2h3");
    // The counter move repeats the second killer on purpose.
    MoveOrderer mp(quiet.pos, MOVE_NONE, 5, history, cmh.slice(0, 0), quiet.move("h2h3"), &stack[1]);
    const std::vector<Move> moves = all(mp);
    EXPECT_EQ(moves[0], quiet.move("a2a3"));
    EXPECT_EQ(moves[1], quiet.move("h2h3"));
    EXPECT_EQ(std::count(moves.begin(), moves.end(), quiet.move("h2h3")), 1);
}

TEST_F(OrderingFixture, NonPositiveQuietsAreSortedOnlyFromDepthThree) {
    TestPos t("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");  // no pawn pushes: every score is 0 or below
    const Move worst = t.move("a1a2");
    // A bonus is stored times 32, so the rook move gets -640 and the king move -160, while the
    // other moves stay at 0.
    history.update(t.pos.moved_piece(worst), to_sq(worst), -20);
    history.update(t.pos.moved_piece(t.move("e1d1")), 3, -5);
    MoveList<QUIETS> generated(t.pos);
    const std::vector<Move> genOrder(generated.begin(), generated.end());
    // If the worst move were generated last anyway, the shallow and the deep order could not be
    // told apart by it.
    ASSERT_NE(genOrder.back(), worst);

    MoveOrderer shallow(t.pos, MOVE_NONE, 2, history, cmh.slice(0, 0), MOVE_NONE, &stack[1]);
    // At depth 2 the moves come exactly as generated, the bad ones included; at depth 3 the two
    // punished moves sink to the end, the worst one last.
    EXPECT_EQ(all(shallow), genOrder);
    MoveOrderer deep(t.pos, MOVE_NONE, 3, history, cmh.slice(0, 0), MOVE_NONE, &stack[1]);
    const std::vector<Move> sorted = all(deep);
    EXPECT_EQ(sorted.back(), worst);
    EXPECT_EQ(sorted[sorted.size() - 2], t.move("e1d1"));
}

TEST_F(OrderingFixture, LosingCapturesComeAfterAllQuiets) {
    TestPos t("4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1");  // Qxd5 loses the queen
    MoveOrderer mp(t.pos, MOVE_NONE, 5, history, cmh.slice(0, 0), MOVE_NONE, &stack[1]);
    const std::vector<Move> moves = all(mp);
    // The pawn on c6 guards d5. This is the only capture on the board, and it still has to wait
    // for all the quiet moves.
    EXPECT_EQ(moves.back(), t.move("d2d5"));
}

TEST_F(OrderingFixture, DeepQuiescenceOnlyRecaptures) {
    TestPos t("4k3/8/2p5/3p1p2/4P3/2N5/8/4K3 w - - 0 1");
    // The last argument limits the moves to captures on that square, at this depth of -5. The
    // quiet c3b5 is given as hash move to show that it gets no exception, and e4f5 is the capture
    // elsewhere.
    MoveOrderer mp(t.pos, t.move("c3b5"), -5, history, Square(35) /* d5 */);
    // Both captures on d5, never the hash move nor the capture elsewhere.
    EXPECT_EQ(all(mp), (std::vector<Move>{t.move("e4d5"), t.move("c3d5")}));
}

TEST_F(OrderingFixture, ProbcutReturnsOnlyCapturesAboveTheThreshold) {
    TestPos t("4k3/8/2p5/3p4/4P3/2N5/8/4K3 w - - 0 1");
    // After e4d5, c6d5 and c3d5 White is a pawn up, so the pawn capture passes 0. Taking with the
    // knight first loses a knight for two pawns and is left out.
    MoveOrderer winsAPawn(t.pos, MOVE_NONE, history, 0);
    EXPECT_EQ(all(winsAPawn), std::vector<Move>{t.move("e4d5")});
    // The exchange gains exactly one pawn and the threshold has to be exceeded, so equality is not
    // enough. Being the hash move does not help e4d5 either.
    MoveOrderer needsMore(t.pos, t.move("e4d5"), history, PawnValueMg);
    EXPECT_TRUE(all(needsMore).empty());
}

TEST(History, UpdatesSaturateAndIgnoreHugeBonuses) {
    HistoryStats h;
    h.clear();
    h.update(1, 10, 8);
    EXPECT_EQ(h.get(1, 10), 8 * 32);
    h.update(1, 10, 8);
    // The pull back towards zero grows with the stored value: 8 * 256 / 324 is 6 in whole numbers,
    // so the second update gives 506 and not 512.
    EXPECT_EQ(h.get(1, 10), 256 + 256 - 8 * 256 / 324);
    const int before = h.get(1, 10);
    h.update(1, 10, 18 * 18 + 18 - 1);  // 341: too big, ignored
    EXPECT_EQ(h.get(1, 10), before);

    // The reference stays valid across the clear, which empties the table in place.
    CounterMoveHistorySlice& s = CounterMoveHistory.slice(2, 3);
    CounterMoveHistory.clear();
    s.update(1, 10, -10);
    EXPECT_EQ(s.get(1, 10), -640);
    s.update(1, 10, -10);
    // Here the factor is 64 and the divisor 512: 10 * -640 / 512 is -12, so the second update ends
    // at -1268 instead of -1280.
    EXPECT_EQ(s.get(1, 10), -640 - 640 - 10 * -640 / 512);
}

// ---- Time budget -----------------------------------------------------------

TEST(TimeBudget, OpeningMovesAreCapped) {
    SearchLimits limits;
    limits.time[WHITE] = limits.time[BLACK] = 60000;
    SearchOptions opts;
    TimeBudget tb;
    // Ply 0 with a full minute left: the caps hold although the clock would allow far more.
    tb.init(limits, WHITE, 0, opts);
    EXPECT_LE(tb.optimum(), 1000);
    EXPECT_LE(tb.maximum(), 3000);
    EXPECT_GT(tb.optimum(), 0);
    EXPECT_LE(tb.optimum(), tb.maximum());
}

TEST(TimeBudget, MoreTimeLeftNeverGivesLessAndPonderAddsAQuarter) {
    SearchOptions opts;
    opts.slowMover = 35;
    int64_t last = 0;
    // The times must rise, because each optimum is compared with the one before.
    for (int t : {1000, 5000, 30000, 120000}) {
        SearchLimits limits;
        limits.time[BLACK] = t;
        TimeBudget tb;
        tb.init(limits, BLACK, 41, opts);
        EXPECT_GE(tb.optimum(), last);
        EXPECT_LT(tb.maximum(), t);
        last = tb.optimum();
    }
    SearchLimits limits;
    limits.time[WHITE] = 30000;
    TimeBudget plain, ponder;
    plain.init(limits, WHITE, 40, opts);
    opts.ponder = true;
    SearchLimits limits2 = limits;
    ponder.init(limits2, WHITE, 40, opts);
    // The quarter is a whole-number division, so the expected value is built the same way: 1001
    // would give 1001 + 250 = 1251.
    EXPECT_EQ(ponder.optimum(), plain.optimum() + plain.optimum() / 4);
}

TEST(TimeBudget, TheMinimumThinkingTimeNeverPassesTheClock) {
    struct Case {
        int timeLeft, minimum, ply;
    };
    // The cases set a minimum equal to the clock, minimums above it, and a clock of 20 ms below
    // the overhead of 30. In that last case the limit is max(20 - 30, 0) = 0, so maximum and
    // optimum must both be 0 or less, and the maximum not negative.
    for (const Case c : {Case{300, 300, 40}, Case{300, 1000, 0}, Case{2000, 5000, 60}, Case{20, 0, 80}}) {
        SearchLimits limits;
        limits.time[WHITE] = c.timeLeft;
        SearchOptions opts;
        opts.minThinkingTime = c.minimum;
        opts.moveOverhead = 30;
        opts.ponder = true;  // the ponder bonus must not lift the optimum past the maximum either
        TimeBudget tb;
        tb.init(limits, WHITE, c.ply, opts);
        EXPECT_LE(tb.maximum(), std::max(c.timeLeft - 30, 0)) << c.timeLeft << " " << c.minimum;
        EXPECT_GE(tb.maximum(), 0);
        EXPECT_LE(tb.optimum(), tb.maximum()) << c.timeLeft << " " << c.minimum;
    }
    // With room on the clock the minimum still counts in full.
    SearchLimits limits;
    limits.time[WHITE] = 60000;
    SearchOptions opts;
    TimeBudget plain, reflective;
    plain.init(limits, WHITE, 60, opts);
    opts.minThinkingTime = 800;
    SearchLimits limits2 = limits;
    reflective.init(limits2, WHITE, 60, opts);
    // The minimum is added to the optimum, so it does not act as a mere lower limit.
    EXPECT_EQ(reflective.optimum(), plain.optimum() + 800);
}

TEST(TimeBudget, AReducedLevelNeverPausesPastItsClock) {
    // Nearly no time left: the optimum is 0, and the pause must not reach past the maximum.
    for (int64_t maximum : {0, 20, 150}) {
        const Search::ReflectionBounds r = Search::reflection_bounds(0, maximum, 1.0, 95, true);
        EXPECT_LE(r.cap, maximum);
    }
    // Without a clock (a depth search) the short fallback pause stays.
    const Search::ReflectionBounds depthOnly = Search::reflection_bounds(0, 0, 1.0, 60, false);
    EXPECT_EQ(depthOnly.wait, 100);
    EXPECT_EQ(depthOnly.cap, 100);
    // With time to spare: a share of the optimum, 300 ms before the maximum at most.
    const Search::ReflectionBounds roomy = Search::reflection_bounds(1000, 5000, 1.0, 80, true);
    EXPECT_EQ(roomy.wait, 80 * 1016 / 100);
    EXPECT_EQ(roomy.cap, 4700);
}

// A weak level's pause takes a small share of the clock, so it neither keeps a player
// waiting nor spends the time a long game needs.
TEST(Reflection, ThePauseIsAShareOfTheClock) {
    const struct {
        int64_t timeLeft, increment;
        int movesToGo;
        int64_t share;
    } shares[] = {
        {600000, 0, 0, 6000},     // 10+0: a hundredth of the time left
        {300000, 3000, 0, 5250},  // 5+3: and most of the increment
        {60000, 0, 10, 3000},     // ten moves to the next control
        {60000, 0, 1, 30000},     // the last move before it
        {-50, -10, 0, 0},         // over the time: nothing
    };
    for (const auto& c : shares)
        EXPECT_EQ(Search::clock_share(c.timeLeft, c.increment, c.movesToGo), c.share) << c.timeLeft;

    // 10+0 with an optimum of 8 s: the pause stops at the share, far before the optimum.
    const Search::ReflectionBounds bounds = Search::reflection_bounds(8000, 30000, 1.0, 95, true, 6000);
    EXPECT_EQ(bounds.cap, 6000);
    EXPECT_EQ(bounds.wait, 6000);
    // Without a clock there is no share to respect.
    EXPECT_EQ(Search::reflection_bounds(0, 0, 1.0, 60, false, 5).cap, 100);
    // Forty such moves leave about two thirds of a 10+0 clock.
    double left = 600000;
    for (int move = 0; move < 40; ++move) left -= double(Search::clock_share(int64_t(left), 0, 0));
    EXPECT_GT(left, 0.66 * 600000);
}

TEST(TimeBudget, ASearchOnTheClockLooksAtItMoreOften) {
    SearchOptions opts;
    SearchLimits clock, moveTime, depth, nodes;
    clock.time[WHITE] = 1000;
    moveTime.moveTime = 500;
    depth.depth = 10;
    nodes.nodes = 10000;
    // Each pair holds its own copy of the limits, which init needs because it can rewrite them.
    for (auto [limits, interval] : {std::pair{clock, TimeBudget::TimedCheckInterval},
                                    std::pair{moveTime, TimeBudget::TimedCheckInterval},
                                    std::pair{depth, TimeBudget::DefaultCheckInterval},
                                    std::pair{nodes, TimeBudget::DefaultCheckInterval}}) {
        TimeBudget tb;
        tb.init(limits, WHITE, 20, opts);
        EXPECT_EQ(tb.checkInterval, interval);
    }
}

TEST(TimeBudget, NodesAsTimeStartsFromTheClock) {
    SearchLimits limits;
    limits.time[WHITE] = 1000;
    limits.inc[WHITE] = 10;
    SearchOptions opts;
    opts.nodestime = 100;
    TimeBudget tb;
    tb.init(limits, WHITE, 30, opts);
    // With 100 nodes counted as one millisecond, 1000 ms become 100000 nodes and the increment of
    // 10 ms becomes 1000. The limits are converted in place, so later code reads them in nodes.
    EXPECT_EQ(tb.availableNodes, 100000);
    EXPECT_EQ(limits.time[WHITE], 100000);
    EXPECT_EQ(limits.inc[WHITE], 1000);
    EXPECT_EQ(limits.npmsec, 100);
}

// ---- Thread pool and think procedure ---------------------------------------

void search_to_depth(const std::string& fen, int depth) {
    TestPos t(fen);
    SearchLimits limits;
    limits.depth = depth;
    StateStackPtr none;
    Threads.start_thinking(t.pos, none, limits, "");
    // start_thinking returns while the search is still running. Waiting here keeps t and its state
    // alive until the threads have finished with them, and makes the results ready for the caller.
    Threads.main()->wait_for_search_finished();
}

TEST(ThinkProcedure, ReducedStrengthFallsBackToOneThread) {
    Options.find("Threads")->set("4");
    // Confirms that the option hook really built four threads; without that, the later check for
    // one would prove nothing.
    ASSERT_EQ(Threads.size(), 4u);
    Options.find("ZEL Tavrel Elo")->set("1800 Expert");
    search_to_depth(StartFEN, 3);
    EXPECT_EQ(Threads.size(), 1u);
    // The option is written back as well, so it agrees with the size of the pool.
    EXPECT_EQ(Options.as_int("Threads"), 1);
    // The options are shared by the whole test program, and a reduced level would cap the depth of
    // the searches in later tests.
    Options.find("ZEL Tavrel Elo")->set("2900 World Elite");
}

TEST(ThinkProcedure, ContemptSetsTheDrawValues) {
    Options.find("Contempt")->set("20");
    search_to_depth(StartFEN, 1);
    // White is to move in the start position, so a draw counts against White and equally in favour
    // of Black.
    EXPECT_EQ(DrawValue[WHITE], -27);
    EXPECT_EQ(DrawValue[BLACK], 27);
    Options.find("Contempt")->set("0");
}

TEST(ThinkProcedure, MateInOneAtTheRootScoresMateInOne) {
    search_to_depth("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3);
    const RootMove& rm = Threads.main()->rootMoves[0];
    // This is the internal score, before it is turned into the "mate 1" that the protocol writes.
    EXPECT_EQ(rm.score, 31998);
    EXPECT_EQ(move_to_uci(rm.pv[0], false), "d1d8");
}

TEST(SearchTables, DepthCapsOfTheStrengthLevels) {
    // 1234 is not one of the levels and gets the same 53 as 2900, so an unknown number is not
    // weakened.
    const int levels[][2] = {{500, 3},   {800, 4},   {1000, 5},  {1300, 6},  {1500, 7},  {1800, 8},  {2000, 10},
                             {2300, 11}, {2500, 13}, {2700, 15}, {2850, 18}, {2900, 53}, {1234, 53}};
    for (const auto& l : levels) EXPECT_EQ(Search::depth_cap(l[0]), l[1]) << l[0];
}

}  // namespace
}  // namespace zel
