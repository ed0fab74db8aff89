/*
 * Checks endgame table probing from the bottom up: index arithmetic, table names, file parsing,
 * raw lookups, full probes, root move filtering, scores, and finally the running engine. Expected
 * values are literals here or rows of the .tsv files beside the sample tables. init() replaces one
 * registry shared by the whole process, so the suites that load tables release them with
 * init("<empty>") when done. init_board_tables() has to run before positions are set up or
 * material keys computed. Registering a table does not open it; the first probe that needs it
 * does, and several tests depend on that delay.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "board/board.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "engine_process.h"
#include "protocol/uci.h"
#include "tablebases/syzygy.h"
#include "tablebases/tb_format.h"
#include "test_util.h"
#include "tb_test_util.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using namespace Tablebases;
using test::TestPosition;

// A hand-written position, checked to be one the engine would accept.
struct LegalPosition : TestPosition {
    // validate_fen returns a reason only when it refuses the position. The message that
    // dereferences it is built only on failure, so *why is never read while empty.
    explicit LegalPosition(const std::string& fen) : TestPosition(fen) {
        const auto why = validate_fen(fen, false);
        EXPECT_FALSE(why) << fen << ": " << *why;
    }
};

const std::string TableDir = ZEL_TEST_DATA "/syzygy";

// ---------------------------------------------------------------------------
// Fixed tables: compare with the tables printed in the format's description.

TEST(TbFormatTables, MatchPublishedValues) {
    using namespace format_tables;
    // Each array holds one rank, indexed by file.
    const int triangleRank1[8] = {6, 0, 1, 2, 2, 1, 0, 6};
    const int triangleRank3[8] = {1, 3, 8, 5, 5, 8, 3, 1};
    const int lowerRank4[8] = {2, 8, 13, 31, 18, 19, 20, 21};
    // Only the two long diagonals carry numbers: on rank 5 these are d5 with 12 and e5 with 4, and
    // other squares read 0.
    const int diagRank5[8] = {0, 0, 0, 12, 4, 0, 0, 0};
    const int flapRank7[8] = {5, 11, 17, 23, 23, 17, 11, 5};
    const int ptwistRank2[8] = {47, 35, 23, 11, 10, 22, 34, 46};
    const int ptwistRank6[8] = {39, 27, 15, 3, 2, 14, 26, 38};
    // Squares count from a1 = 0 with eight to a rank, so 16 + f walks along rank 3: triangle(18),
    // which is c3, gives 8.
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(triangle(f), triangleRank1[f]);
        EXPECT_EQ(triangle(16 + f), triangleRank3[f]);
        EXPECT_EQ(lower(24 + f), lowerRank4[f]);
        EXPECT_EQ(diag(32 + f), diagRank5[f]);
        EXPECT_EQ(flap(48 + f), flapRank7[f]);
        EXPECT_EQ(ptwist(8 + f), ptwistRank2[f]);
        EXPECT_EQ(ptwist(40 + f), ptwistRank6[f]);
    }
    // King pairs: first and last numbers of some rows, impossible placements, total.
    EXPECT_EQ(kk_index(0, 3), 0);
    // Row 0 stands for a king on b1. Its own square and the five around it are barred to the other
    // king, leaving 64 - 6 = 58 squares, numbered 0 for d1 to 57 for h8.
    EXPECT_EQ(kk_index(0, 63), 57);
    EXPECT_EQ(kk_index(5, 0), 284);
    EXPECT_EQ(kk_index(6, 2), 339);
    EXPECT_EQ(kk_index(6, 18), 441);
    EXPECT_EQ(kk_index(8, 0), 452);
    EXPECT_EQ(kk_index(9, 63), 461);
    EXPECT_EQ(kk_index(6, 16), -1);  // a3 lies above the diagonal
    EXPECT_EQ(kk_index(3, 10), -1);  // same square
    // Impossible pairs give -1, so counting the rest must find 462 pairs, in line with the last
    // number, 461, above.
    int valid = 0;
    for (int row = 0; row < 10; ++row)
        for (int s = 0; s < 64; ++s) valid += kk_index(row, s) >= 0;
    EXPECT_EQ(valid, 462);

    // Each group of six belongs to one file and restarts at 0. The entries are running sums of
    // binomials: C(47,2) = 1081, plus C(45,2) = 990, gives 2071. Adding the sixth term, C(37,2) =
    // 666, to 4535 gives 5201, the factor for that file below.
    const int pawnIdx2[24] = {0, 1081, 2071, 2974, 3794, 4535, 0, 595, 1123, 1588, 1994, 2345,
                              0, 253,  463,  634,  770,  875,  0, 55,  91,   112,  122,  125};
    const int pawnIdx4[24] = {0, 178365, 327360, 450770, 552040, 634291, 0, 52360, 93280, 124745, 148496, 166046,
                              0, 8855,   14840,  18716,  21096,  22461,  0, 330,   456,   491,    496,    496};
    for (int j = 0; j < 24; ++j) {
        EXPECT_EQ(pawn_index(2, j), pawnIdx2[j]) << j;
        EXPECT_EQ(pawn_index(4, j), pawnIdx4[j]) << j;
    }
    const int factors[5][4] = {
        {6, 6, 6, 6}, {252, 180, 108, 36}, {5201, 2645, 953, 125}, {70315, 25375, 5491, 295}, {700336, 178696, 23176, 496}};
    for (int t = 0; t < 5; ++t)
        for (int f = 0; f < 4; ++f) EXPECT_EQ(pawn_factor(t, f), factors[t][f]);
    EXPECT_EQ(binomial(63, 5), 7028847u);
    // Choosing more items than there are gives 0, not an error.
    EXPECT_EQ(binomial(4, 5), 0u);
}

TEST(TbNames, MaterialFromName) {
    struct Case {
        const char* name;
        int num;
        bool symmetric, pawns;
        int enc, leadSide, lead, other;
    };
    // In the pawnless rows enc is 0 when some piece besides the kings occurs once, as in KQvK, and
    // 2 when only the kings do, as in KBBvK. In the pawn rows the side with fewer pawns leads,
    // provided it has any: KPPvKP is led by side 1 with one pawn against two. On equal counts side
    // 0 leads.
    const Case cases[] = {
        {"KQvK", 3, false, false, 0, 0, 0, 0},   {"KBBvK", 4, false, false, 2, 0, 0, 0},
        {"KQvKQ", 4, true, false, 0, 0, 0, 0},   {"KQQvKQQ", 6, true, false, 2, 0, 0, 0},
        {"KPvK", 3, false, true, 0, 0, 1, 0},    {"KQvKP", 4, false, true, 0, 1, 1, 0},
        {"KPPvKP", 5, false, true, 0, 1, 1, 2},  {"KPvKP", 4, true, true, 0, 0, 1, 1},
        {"KRPPvKPP", 7, false, true, 0, 0, 0, 0},  // too many pieces: refused below
    };
    for (const Case& c : cases) {
        const auto m = parse_table_name(c.name);
        if (c.num > TB_PIECES) {
            EXPECT_FALSE(m) << c.name;
            continue;
        }
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->num, c.num) << c.name;
        EXPECT_EQ(m->symmetric, c.symmetric) << c.name;
        EXPECT_EQ(m->hasPawns, c.pawns) << c.name;
        // The pawn fields and enc are checked in turn, since a table is encoded by one scheme or
        // the other.
        if (c.pawns) {
            EXPECT_EQ(m->leadSide, c.leadSide) << c.name;
            EXPECT_EQ(m->lead, c.lead) << c.name;
            EXPECT_EQ(m->other, c.other) << c.name;
        } else
            EXPECT_EQ(m->enc, c.enc) << c.name;
    }
    // The refused names include a missing king, a missing or second 'v', an unknown letter, an
    // extra king and lower case. KvK is refused as well, because bare kings have no table.
    for (const char* bad : {"", "K", "KvK", "KQ", "QvK", "KQvKvK", "KXvK", "KQvKK", "kqvk"})
        EXPECT_FALSE(parse_table_name(bad)) << bad;
}

TEST(TbNames, CandidateListCoversEverySixPieceTableOnceAndFitsTheRegistry) {
    init_board_tables();
    const auto names = candidate_table_names();
    EXPECT_EQ(names.size(), 510u);
    // A set drops duplicates, so equal sizes prove that no table is listed twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    int pawnless = 0;
    std::map<uint64_t, int> buckets;
    for (const std::string& n : names) {
        const auto m = parse_table_name(n);
        ASSERT_TRUE(m) << n;
        pawnless += !m->hasPawns;
        const ZobristKey k0 = table_material_key(*m, false), k1 = table_material_key(*m, true);
        // The top ten bits of the key select one of 1024 buckets. A material has one key for each
        // colour assignment, and a symmetric one such as KQvKQ has the same key for both, so it is
        // counted once.
        ++buckets[k0 >> 54];
        if (k1 != k0) ++buckets[k1 >> 54];
    }
    EXPECT_EQ(pawnless, 254);
    // Every key of a full six-piece set must fit its hash bucket of five.
    for (const auto& [bucket, count] : buckets) EXPECT_LE(count, 5) << "bucket " << bucket;
}

// ---------------------------------------------------------------------------
// Parsing every real file and single lookups against their expected raw values.

TEST(TbFiles, EveryFileParsesWithTheExpectedSubtableSizes) {
    init_board_tables();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(TableDir)) {
        const std::string ext = entry.path().extension();
        if (ext != ".rtbw" && ext != ".rtbz") continue;
        const auto m = parse_table_name(entry.path().stem().string());
        ASSERT_TRUE(m) << entry.path();
        auto mapped = platform::map_file(entry.path().string());
        ASSERT_EQ(mapped.status, platform::MapStatus::Ok);
        TableFile t;
        // The mapping is moved into the table, which then owns the bytes that its subtables refer
        // to.
        EXPECT_TRUE(parse_table_file(std::move(mapped.file), *m, ext == ".rtbw", t)) << entry.path();
        ++files;
    }
    // 35 tables, each with a WDL and a DTZ file.
    EXPECT_EQ(files, 70);

    // Pawnless tables have one size, tables with pawns one for each file a to d of the leading
    // pawn. KBBvK has 462 king pairs times 62 * 61 / 2 = 1891 bishop pairs, which is 873642. KPvK
    // has 6 pawn squares * 63 * 62 = 23436 for each file. KPPvK on the a-file has 252 * 62 * 61 =
    // 953064.
    const std::map<std::string, std::vector<uint64_t>> sizes = {
        {"KQvK", {31332}}, {"KBBvK", {873642}}, {"KBNvK", {1911252}}, {"KQvKR", {1911252}},
        {"KPvK", {23436, 23436, 23436, 23436}}, {"KPPvK", {953064, 680760, 408456, 136152}},
        {"KPvKP", {1066524, 1066524, 1066524, 1066524}}, {"KRvKP", {1429596, 1429596, 1429596, 1429596}}};
    for (const auto& [name, expected] : sizes) {
        const auto m = parse_table_name(name);
        auto mapped = platform::map_file(TableDir + "/" + name + ".rtbw");
        TableFile t;
        ASSERT_TRUE(parse_table_file(std::move(mapped.file), *m, true, t));
        for (size_t f = 0; f < expected.size(); ++f) EXPECT_EQ(t.sub[f][0].size, expected[f]) << name << f;
    }
}

TEST(TbFiles, RawLookupsMatchTheReferenceRows) {
    init_board_tables();
    // Parsed tables are kept by file name, because many rows look into the same one.
    std::map<std::string, std::unique_ptr<TableFile>> files;
    int rows = 0;
    for (const auto& row : test::read_tsv(TableDir + "/raw-vectors.tsv")) {
        const std::string& fen = row.at("fen");
        const std::string& table = row.at("table");
        const std::string stem = table.substr(0, table.find('.'));
        const bool wdl = table.ends_with(".rtbw");
        const auto m = parse_table_name(stem);
        ASSERT_TRUE(m) << table;
        // The first row for a table creates an empty pointer here, which tells the code below to
        // parse the file.
        auto& file = files[table];
        if (!file) {
            file = std::make_unique<TableFile>();
            ASSERT_TRUE(parse_table_file(std::move(platform::map_file(TableDir + "/" + table).file), *m, wdl, *file));
        }
        LegalPosition tp(fen);
        const RawLookup r = lookup_raw(*file, *m, table_material_key(*m, false), tp.pos);
        SCOPED_TRACE(table + " " + fen);
        EXPECT_EQ(std::to_string(r.side), row.at("side"));
        // A negative pawnFile means the table has no pawns, written "-" in the rows.
        EXPECT_EQ(r.pawnFile < 0 ? std::string("-") : std::string(1, char('a' + r.pawnFile)), row.at("pawn_file"));
        // A row that is not stored still has its side and pawn file checked above, but has no
        // index or raw value to compare.
        if (row.at("value") == "not-stored") {
            EXPECT_EQ(r.status, LookupStatus::NotStored);
        } else {
            ASSERT_EQ(r.status, LookupStatus::Ok);
            EXPECT_EQ(std::to_string(r.index), row.at("index"));
            EXPECT_EQ(std::to_string(r.raw), row.at("raw"));
            // WDL values are stored as 0 to 4 and shifted by two: raw 4 is a win, 2, and raw 0 is
            // a loss, -2.
            if (wdl)
                EXPECT_EQ(std::to_string(r.raw - 2), row.at("value"));
            else {
                const std::string& cls = row.at("wdl_class");
                // A raw DTZ value can't be read alone: its meaning depends on the WDL class of the
                // position, which the row supplies.
                const auto d = dtz_stored_distance(*r.subtable, std::stoi(cls), r.raw);
                ASSERT_TRUE(d);
                EXPECT_EQ(std::to_string(*d), row.at("value"));
            }
        }
        ++rows;
    }
    EXPECT_EQ(rows, 134);
}

// ---------------------------------------------------------------------------
// Full probes: every vector, and its colour-mirrored twin.

class TbProbe : public ::testing::Test {
protected:
    // The tables are registered once for the suite. Tests that call init(TableDir) again leave the
    // same set registered, so their order does not matter.
    static void SetUpTestSuite() {
        init_board_tables();
        ASSERT_EQ(init(TableDir), 35);
    }
    static void TearDownTestSuite() { init("<empty>"); }
};

TEST_F(TbProbe, EveryVectorGivesItsWdlAndDtz) {
    int rows = 0;
    for (const auto& row : test::read_tsv(TableDir + "/vectors.tsv")) {
        const std::string& fen = row.at("fen");
        // Results are given from the side to move, so swapping the colours must leave both
        // expected values unchanged.
        for (bool mirrored : {false, true}) {
            const std::string f = mirrored ? test::mirror_fen(fen) : fen;
            SCOPED_TRACE(f + "  " + row.at("source"));
            LegalPosition tp(f);
            bool ok = false;
            EXPECT_EQ(probe_wdl(tp.pos, ok), std::stoi(row.at("wdl")));
            EXPECT_TRUE(ok);
            EXPECT_EQ(probe_dtz(tp.pos, ok), std::stoi(row.at("dtz")));
            EXPECT_TRUE(ok);
            EXPECT_EQ(tp.pos.fen(), TestPosition(f).pos.fen());  // every probe move undone
        }
        ++rows;
    }
    EXPECT_EQ(rows, 299);
}

TEST_F(TbProbe, ThreadsProbeAndOpenTablesConcurrently) {
    init(TableDir);  // every table unmapped: the threads race to open them
    const auto rows = test::read_tsv(TableDir + "/vectors.tsv");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread walks the rows from its own starting point.
            for (size_t i = 0; i < rows.size(); ++i) {
                // The starting points are a quarter of the list apart: with 299 rows they are 0,
                // 74, 149 and 224. The threads therefore open different tables at first and later
                // meet on ones already open.
                const auto& row = rows[(i + size_t(t) * rows.size() / 4) % rows.size()];
                PositionState st;
                // Each thread has its own position and state; what they share is the table
                // registry and the counter.
                Position pos;
                pos.set(row.at("fen"), false, &st, nullptr);
                bool ok1 = false, ok2 = false;
                const int wdl = probe_wdl(pos, ok1), dtz = probe_dtz(pos, ok2);
                // Mismatches go into an atomic counter, and the one expectation runs after all
                // threads have joined.
                if (!ok1 || !ok2 || wdl != std::stoi(row.at("wdl")) || dtz != std::stoi(row.at("dtz"))) ++wrong;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TbProbe, ColourSwappedMaterialResolvesToOneTable) {
    init(TableDir);  // nothing mapped yet
    // In both positions the side to move has the rook, once as White and once as Black, so both
    // must read as a win.
    LegalPosition krk("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), kkr("r3k3/8/8/8/4K3/8/8/8 b - - 0 1");
    bool ok1 = false, ok2 = false;
    EXPECT_EQ(probe_wdl(krk.pos, ok1), 2);
    EXPECT_EQ(probe_wdl(kkr.pos, ok2), 2);
    EXPECT_TRUE(ok1 && ok2);
    // The second probe has to find the file the first one opened, through its other material key.
    // WDL probes alone never open the DTZ file.
    EXPECT_EQ(tables_mapped(), 1);
}

TEST_F(TbProbe, MissingTablesFailAndBareKingsNeedNone) {
    // Starts as true, so the failing probe has to clear it itself.
    bool ok = true;
    // Five pieces, one more than the largest sample table holds.
    LegalPosition fivePieces("4k3/8/8/8/8/8/8/RQ2K2R w - - 0 1");
    probe_wdl(fivePieces.pos, ok);
    EXPECT_FALSE(ok);
    LegalPosition kings("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Two bare kings are a draw without any table, so the probe succeeds.
    EXPECT_EQ(probe_dtz(kings.pos, ok), 0);
    EXPECT_TRUE(ok);
}

// ---------------------------------------------------------------------------
// Root ranking and scores.

RootMoves all_root_moves(const Position& pos) {
    // Gives the root probes the full legal move list, which they then cut down in place.
    RootMoves rm;
    for (const ScoredMove& m : MoveList<LEGAL>(pos)) rm.emplace_back(Move(m));
    return rm;
}

TEST_F(TbProbe, DtzRootProbeKeepsOnlyMovesThatPreserveTheResult) {
    struct Case {
        const char* fen;
        Value score;
        int sign;  // of the kept ranks
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/5r2/K2Q4 w - - 0 1", 31946, 1},      // KQvKR, win
        {"7K/8/8/8/8/8/5R2/k2q4 b - - 0 1", 31946, 1},      // the same with colours exchanged
        {"4k3/8/8/8/8/8/2q5/4K3 w - - 0 1", -31946, -1},    // KvKQ, loss: every move kept
        {"8/8/4k3/8/8/3r4/8/R3K3 w - - 0 1", 0, 0},         // KRvKR, draw
        {"7k/8/8/8/8/8/5r2/K2Q4 w - - 60 1", 31946, 1},     // counter below the remaining distance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        LegalPosition tp(c.fen);
        RootMoves rm = all_root_moves(tp.pos);
        // The size has to be taken now, because root_probe removes moves from the list.
        const size_t before = rm.size();
        Value score = 0;
        ASSERT_TRUE(root_probe(tp.pos, rm, score));
        ASSERT_FALSE(rm.empty());
        bool ok = false;
        const int dtz = probe_dtz(tp.pos, ok);
        EXPECT_EQ(score, dtz_root_score(dtz, tp.pos.rule50_count()));
        // The listed score holds for a counter of zero; with a running counter only the agreement
        // with dtz_root_score above is checked.
        if (tp.pos.rule50_count() == 0) {
            EXPECT_EQ(score, c.score);
        }
        for (const RootMove& m : rm) {
            EXPECT_EQ(m.tbScore, score);
            EXPECT_EQ(m.tbRank > 0 ? 1 : m.tbRank < 0 ? -1 : 0, c.sign) << move_to_uci(m.pv[0], false);
        }
        // When lost, no move is better than another, so all stay. When winning, these positions
        // also have moves that throw the win away, and those must go. A draw may or may not lose
        // moves, so it is not checked.
        if (c.sign != 0) {
            EXPECT_TRUE(c.sign < 0 ? rm.size() == before : rm.size() < before);
        }
        // Each kept move really keeps the result.
        for (const RootMove& m : rm) {
            PositionState st;
            tp.pos.do_move(m.pv[0], st);
            // After the move the probe speaks for the opponent, hence the minus sign. The move is
            // taken back before the check, so the next move starts from the root again.
            const int v = -probe_wdl(tp.pos, ok);
            tp.pos.undo_move(m.pv[0]);
            EXPECT_EQ(v > 0 ? 1 : v < 0 ? -1 : 0, c.sign);
        }
    }
}

TEST_F(TbProbe, WdlRootProbeKeepsTheBestRank) {
    LegalPosition tp("7k/8/8/8/8/8/5r2/K2Q4 w - - 0 1");
    RootMoves rm = all_root_moves(tp.pos);
    Value score = 0;
    ASSERT_TRUE(root_probe_wdl(tp.pos, rm, score));
    EXPECT_EQ(score, 31946);
    // The position is a plain win, 2 on the WDL scale, so moves that only draw or lose must be
    // gone. The score equals wdl_root_score(2).
    for (const RootMove& m : rm) EXPECT_EQ(m.tbRank, 2);
}

// When no table covers the root, both probes must return false and leave every move in place, so
// the caller can still search them all.
TEST_F(TbProbe, RootProbeFailsOutsideTheTablesAndLeavesTheMoves) {
    LegalPosition tp("4k3/8/8/8/8/8/8/RQ2K2R w - - 0 1");
    RootMoves rm = all_root_moves(tp.pos);
    const size_t n = rm.size();
    Value score = 7;
    EXPECT_FALSE(root_probe(tp.pos, rm, score));
    EXPECT_FALSE(root_probe_wdl(tp.pos, rm, score));
    EXPECT_EQ(rm.size(), n);
}

TEST(TbScores, RootScoresIncludingFiftyMoveSpoiledResults) {
    struct Case {
        int dtz, rule50;
        Value score;
        const char* text;
    };
    // The full score is given while the distance and the fifty-move counter add up to at most 100:
    // 60 + 40 = 100 still wins, while 60 + 50 = 110 gives only 60. Beyond that the score stays
    // near zero but keeps its sign. Rows without text have the full score, whose printed form is
    // not checked.
    const Case cases[] = {
        {1, 0, 31946, nullptr},  {100, 0, 31946, nullptr}, {60, 40, 31946, nullptr},
        {60, 50, 60, "cp 44"},   {99, 99, 1, "cp 0"},      {101, 0, 2, "cp 1"},
        {250, 0, 2, "cp 1"},     {-1, 0, -31946, nullptr}, {-60, 50, -60, "cp -44"},
        {-101, 0, -2, "cp -1"},  {-250, 3, -2, "cp -1"},   {0, 0, 0, "cp 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dtz_root_score(c.dtz, c.rule50), c.score) << c.dtz << " " << c.rule50;
        if (c.text) {
            EXPECT_EQ(score_to_uci(c.score), c.text);
        }
    }
    // Indexed by v + 2. Results of 1 and -1, which the fifty-move rule turns into draws, score
    // just off zero to keep their direction.
    const Value wdl[] = {-31946, -2, 0, 2, 31946};
    for (int v = -2; v <= 2; ++v) EXPECT_EQ(wdl_root_score(v), wdl[v + 2]);
    EXPECT_EQ(score_to_uci(wdl_root_score(1)), "cp 1");
    EXPECT_EQ(score_to_uci(wdl_root_score(-1)), "cp -1");
}

TEST(TbScores, TreeValuesAndProbeDecisions) {
    struct Case {
        int wdl, ply;
        bool rule50;
        Value v;
    };
    // Full wins score 31947 minus the ply, so nearer ones are worth more: 31942 at ply 5, 31940 at
    // ply 7. With the fifty-move rule off, 1 and -1 count as full results instead of 2 and -2.
    const Case cases[] = {{2, 5, true, 31942},  {-2, 5, true, -31942}, {1, 5, true, 2},   {-1, 5, true, -2},
                          {0, 5, true, 0},      {1, 7, false, 31940},  {-1, 7, false, -31940}, {0, 7, false, 0}};
    for (const Case& c : cases) EXPECT_EQ(tree_value(c.wdl, c.ply, c.rule50), c.v) << c.wdl << c.rule50;

    // The settings are the piece limit, the probe depth and the fifty-move flag. The calls then
    // pass piece count, search depth and fifty-move counter.
    SearchSettings s{4, 3, true};
    EXPECT_TRUE(probe_in_tree(s, 3, 1, 0));   // below the limit: any depth
    EXPECT_FALSE(probe_in_tree(s, 4, 2, 0));  // at the limit: only from the probe depth on
    EXPECT_TRUE(probe_in_tree(s, 4, 3, 0));
    EXPECT_FALSE(probe_in_tree(s, 5, 9, 0));
    EXPECT_FALSE(probe_in_tree(s, 3, 9, 1));  // only right after a capture or pawn move
    // A piece limit of zero turns probing off, whatever the depth.
    EXPECT_FALSE(probe_in_tree(SearchSettings{0, 1, true}, 3, 9, 0));
}

TEST(TbSettings, ProbeLimitAgainstTheTablesFound) {
    init_board_tables();
    init(TableDir);
    EXPECT_EQ(MaxCardinality, 4);
    // A request for six pieces is cut to the four available, and the probe depth of 5 drops to 0
    // with it.
    SearchSettings s = search_settings(6, 5, true);  // above the largest table
    EXPECT_EQ(s.cardinality, 4);
    EXPECT_EQ(s.probeDepth, 0);
    // A request within the available tables keeps both its limit and its depth.
    s = search_settings(3, 5, false);  // a limit of 3 keeps four-piece positions out
    EXPECT_EQ(s.cardinality, 3);
    EXPECT_EQ(s.probeDepth, 5);
    EXPECT_FALSE(probe_in_tree(s, 4, 50, 0));
    EXPECT_TRUE(probe_in_tree(s, 3, 50, 0));
    init("<empty>");
    // Without tables the limit becomes zero, which disables probing in the search.
    EXPECT_EQ(search_settings(6, 1, true).cardinality, 0);
}

// ---------------------------------------------------------------------------
// Folders: search order, re-initialisation, damaged files.

class TbFolders : public ::testing::Test {
protected:
    void SetUp() override {
        init_board_tables();
        // The process id and test name keep runs side by side apart; anything left from an earlier
        // run is removed before the folders are made.
        root = fs::temp_directory_path() / ("zel_tb_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
    }
    // The tables are released first, so that no mapping is left open on files about to be deleted.
    void TearDown() override {
        init("<empty>");
        fs::remove_all(root);
    }
    void copy(const std::string& file, const char* folder) {
        fs::copy_file(TableDir + "/" + file, root / folder / file);
    }
    std::string dir(const char* folder) const { return (root / folder).string(); }
    fs::path root;
};

TEST_F(TbFolders, TablesComeFromEitherFolderAndTheFirstWins) {
    copy("KQvK.rtbw", "a");
    copy("KQvK.rtbz", "a");
    copy("KRvK.rtbw", "b");
    copy("KRvK.rtbz", "b");
    // A damaged KRvK in the first folder hides the good one in the second.
    test::write_file(root / "a" / "KRvK.rtbw", "not a table");
    LegalPosition kqk("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1"), krk("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    bool ok = false;

    // The result counts tables, not files: four sound files and a damaged one make two. The
    // damaged table is still counted, as its contents are not looked at here.
    EXPECT_EQ(init(dir("a") + ";" + dir("b")), 2);
    EXPECT_GT(probe_dtz(kqk.pos, ok), 0);
    EXPECT_TRUE(ok);
    probe_wdl(krk.pos, ok);
    EXPECT_FALSE(ok);  // the first folder's file was used, and is refused

    // With the folders exchanged the sound KRvK is found first, and the damaged copy is never
    // used.
    EXPECT_EQ(init(dir("b") + ";" + dir("a")), 2);
    EXPECT_EQ(probe_wdl(krk.pos, ok), 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(probe_wdl(kqk.pos, ok), 2);
    EXPECT_TRUE(ok);
}

TEST_F(TbFolders, EmptyPathFreesEveryTableAndLaterProbesFail) {
    for (const char* f : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz"}) copy(f, "a");
    EXPECT_EQ(init(dir("a")), 2);
    LegalPosition kqk("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1"), krk("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    bool ok = false;
    probe_dtz(kqk.pos, ok);
    EXPECT_TRUE(ok);
    probe_dtz(krk.pos, ok);
    EXPECT_TRUE(ok);
    // There are only two DTZ files, so three mappings show that the DTZ probes opened WDL tables
    // as well.
    EXPECT_GE(tables_mapped(), 3);
    // After each of these paths the counts, the mappings and MaxCardinality must all be zero, and
    // probes that worked a moment ago must fail.
    for (const char* empty : {"<empty>", ""}) {
        EXPECT_EQ(init(empty), 0);
        EXPECT_EQ(tables_found(), 0);
        EXPECT_EQ(tables_mapped(), 0);
        EXPECT_EQ(MaxCardinality, 0);
        probe_wdl(kqk.pos, ok);
        EXPECT_FALSE(ok);
        probe_dtz(krk.pos, ok);
        EXPECT_FALSE(ok);
    }
}

TEST_F(TbFolders, FoldersWithoutTablesFindNone) {
    // Empty entries, folders without tables and a folder that does not exist are passed over
    // without an error.
    EXPECT_EQ(init(dir("a") + ";;" + dir("b") + ";/no/such/folder"), 0);
    EXPECT_EQ(MaxCardinality, 0);
}

TEST_F(TbFolders, DamagedOrMissingFilesAreDroppedWithoutStoppingTheEngine) {
    // A WDL file that vanished after registration, an empty one, a bad magic and a
    // truncated table each fail their probes; the others keep working.
    copy("KQvK.rtbw", "a");
    copy("KRvK.rtbw", "a");
    copy("KBNvK.rtbw", "a");
    test::write_file(root / "a" / "KNNvK.rtbw", "");
    test::write_file(root / "a" / "KBBvK.rtbw", "\x71\xE8\x23\x5E" + std::string(100, '\0'));
    // Cut after copying, so its start is intact and the damage lies in what is missing behind it.
    fs::resize_file(root / "a" / "KBNvK.rtbw", 3000);
    // All five are counted, even the empty file, because registration goes by the file being there
    // and not by its contents.
    EXPECT_EQ(init(dir("a")), 5);
    // Removed only after registration, so the probe is what discovers the loss.
    fs::remove(root / "a" / "KRvK.rtbw");

    const char* failing[] = {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "4k3/8/8/8/8/8/8/NN2K3 w - - 0 1",
                             "4k3/8/8/8/8/8/8/BB2K3 w - - 0 1", "4k3/8/8/8/8/8/8/BN2K3 w - - 0 1"};
    bool ok = true;
    for (const char* fen : failing) {
        LegalPosition tp(fen);
        probe_wdl(tp.pos, ok);
        EXPECT_FALSE(ok) << fen;
        // A second probe must not find a half-opened table left behind by the first failure.
        probe_wdl(tp.pos, ok);  // and stays dropped
        EXPECT_FALSE(ok) << fen;
    }
    LegalPosition kqk("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");  // WDL there, no DTZ file
    EXPECT_EQ(probe_wdl(kqk.pos, ok), 2);
    EXPECT_TRUE(ok);
    // The WDL result alone is not enough here: without the DTZ file the distance can't be given,
    // and the probe reports failure.
    probe_dtz(kqk.pos, ok);
    EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------
// Through the real program: the option and its messages.

size_t count_of(const std::string& text, const std::string& what) {
    // The search resumes one character after each hit, so overlapping matches count too.
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(TbProgram, SyzygyPathOptionRegistersAndFreesTables) {
    // The option name is in lower case here, and this is the spelling that takes effect.
    const std::string setPath = "setoption name syzygypath value ";
    // Nothing at start-up (the default is "<empty>").
    auto r = test::run_engine("isready\n");
    EXPECT_EQ(r.out.find("tablebases"), std::string::npos) << r.out;

    r = test::run_engine(setPath + TableDir + "\nisready\n");
    EXPECT_NE(r.out.find("info string Found 35 tablebases.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);

    // The exact name is locked; "<empty>" frees the tables silently; a folder list.
    r = test::run_engine("setoption name SyzygyPath value " + TableDir + "\n" + setPath + TableDir + "\n" + setPath +
                         "<empty>\n" + setPath + "/no/such/folder;" + TableDir + "\nisready\n");
    // Of the four settings sent, the first is ignored and "<empty>" prints nothing, so two reports
    // remain: the plain folder, and the list whose first folder does not exist.
    EXPECT_EQ(count_of(r.out, "info string Found 35 tablebases.\n"), 2u) << r.out;
    // The shorter text would also match a report with another number, such as none found, so an
    // equal count rules those out.
    EXPECT_EQ(count_of(r.out, "info string Found"), 2u) << r.out;
    EXPECT_NE(r.out.find("readyok"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace zel
