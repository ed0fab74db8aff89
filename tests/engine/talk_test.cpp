/*
 * These tests drive the talk module through its public calls and check which line comes back and
 * what is left in the memory file. The fixture gives each test its own scratch folder, a fixed
 * random seed and a fresh game, so state carries over only where a test means it to. The first
 * search of a game yields the greeting, so tests that look at later comments spend that call
 * first. Since lines are picked at random, most checks ask whether the text belongs to a group
 * instead of naming it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "personality_util.h"
#include "core/options.h"
#include "protocol/talk.h"

namespace zel {
namespace {

using test::ScratchDir;

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Splits at the first '=' and lets a later duplicate key win. A line without '=' fails the
// expectation but parsing goes on: npos + 1 wraps to 0, so the whole line ends up as both key and
// value.
std::map<std::string, std::string> memory_file(const std::string& path) {
    std::map<std::string, std::string> m;
    std::istringstream in(test::read_file(path));
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << line;
        m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

class TalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The option table is global and outlives a single suite, so it is filled only if "Hash"
        // is not yet registered.
        if (!Options.find("Hash")) init_options(Options, OptionHooks{});
    }
    void SetUp() override {
        talk_set_memory_file(dir.file("zelconf.zel"));
        talk_seed_random(0x1234567ULL, 0x7654321ULL);
        talk_new_game();
        // Options persist between tests, and some tests flip these two without restoring them, so
        // both are set again here.
        Options.find("Talk")->set("true");
        Options.find("Italian Talk")->set("false");
    }
    ScratchDir dir;
};

TEST_F(TalkTest, GroupsAreCompleteInBothLanguages) {
    const std::pair<const char*, size_t> sizes[] = {{"wel", 7},  {"dra", 5},  {"far", 5},  {"mat", 44}, {"win", 46},
                                                    {"adv", 41}, {"eq", 42},  {"dis", 42}, {"los", 43}, {"gmq", 20}};
    for (const auto& [group, size] : sizes)
        for (const bool italian : {false, true}) {
            const auto& lines = talk_group_lines(group, italian);
            EXPECT_EQ(lines.size(), size) << group;
            std::set<std::string> distinct(lines.begin(), lines.end());
            // Up to four entries may be duplicates: "win" with 46 lines needs at least 42 distinct
            // ones.
            EXPECT_GE(distinct.size() + 4, size) << group;  // only the repeated channel line may recur
            for (const auto& l : lines) EXPECT_FALSE(l.empty()) << group;
        }
    // Flavour lines follow the band's own lines, after the band heading.
    EXPECT_EQ(talk_group_lines("win", false)[16], "Clear advantage: the open file has just asked permission to enter.");
    EXPECT_EQ(talk_group_lines("eq", true)[12],
              "Parita' dinamica: la colonna aperta ha appena chiesto il permesso di entrare.");
    EXPECT_EQ(talk_group_lines("mat", false)[0], "Checkmate is inevitable.");
    EXPECT_EQ(talk_group_lines("gmq", false)[12],
              "The Italian Game is one of the oldest openings, dating back to the 16th century.'");
}

// Seven games greet seven different ways; the eighth starts a new round. The
// memory is a file of sorted key=value lines that a new process picks up.
TEST_F(TalkTest, GreetingsDoNotRepeatWithinARoundAndSurviveARestart) {
    std::set<std::string> greetings;
    for (int game = 0; game < 5; ++game) {
        talk_new_game();
        const auto lines = talk_after_search({0, false, false, 1, 0});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(contains(talk_group_lines("wel", false), lines[0]));
        greetings.insert(lines[0]);
    }
    // A restart: the process memory is gone, the file is not.
    talk_set_memory_file(dir.file("zelconf.zel"));
    for (int game = 0; game < 2; ++game) {
        talk_new_game();
        greetings.insert(talk_after_search({0, false, false, 1, 0}).at(0));
    }
    // Five greetings before the reload and two after it give seven distinct texts only if the
    // reloaded marks kept the first five from being picked again.
    EXPECT_EQ(greetings.size(), 7u);

    auto memory = memory_file(dir.file("zelconf.zel"));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(memory["wel_en_" + std::to_string(i)], "1");
    const std::string text = test::read_file(dir.file("zelconf.zel"));
    // Ten characters cover exactly the first key, the separator and its value, so nothing may
    // precede them in the file.
    EXPECT_EQ(text.substr(0, 10), "wel_en_0=1");
    EXPECT_TRUE(std::is_sorted(memory.begin(), memory.end()));

    // All seven marks are set by now, so this pick has to clear them and leave only its own.
    talk_new_game();
    talk_after_search({0, false, false, 1, 0});
    memory = memory_file(dir.file("zelconf.zel"));
    int used = 0;
    for (int i = 0; i < 7; ++i) used += memory["wel_en_" + std::to_string(i)] == "1";
    EXPECT_EQ(used, 1);  // a new round
}

TEST_F(TalkTest, MalformedMemoryLinesAreSkipped) {
    test::ScratchDir other;
    other.write("zelconf.zel", "wel_en_0=1\ngarbage line\nwel_en_1=x\nwel_en_2=1\r\nfar_en_0=0\n");
    talk_set_memory_file(other.file("zelconf.zel"));
    std::set<int> chosen;
    for (int i = 0; i < 5; ++i) chosen.insert(talk_choose_line("wel", 7, false));
    EXPECT_EQ(chosen, (std::set<int>{1, 3, 4, 5, 6}));
}

TEST_F(TalkTest, CommentsByBandMateAndDraw) {
    // The scores sit on both sides of each limit, and a limit belongs to the band below it. So 50
    // is still "eq" but -50 is already "dis", and 200 is "adv" while -200 is "los".
    const std::pair<Value, const char*> bands[] = {{201, "win"}, {200, "adv"},  {51, "adv"},   {50, "eq"},
                                                   {-49, "eq"},  {-50, "dis"},  {-199, "dis"}, {-200, "los"}};
    const auto& quotes = talk_group_lines("gmq", false);
    for (const auto& [score, group] : bands)
        for (int i = 0; i < 6; ++i) {
            const std::string c = talk_band_comment(score, false, false, 99);
            EXPECT_TRUE(contains(talk_group_lines(group, false), c) || contains(quotes, c)) << score << ": " << c;
        }
    // Score 0 alone would give an "eq" line; the first flag overrides the band.
    const std::string m = talk_band_comment(0, true, false, 99);
    EXPECT_TRUE(contains(talk_group_lines("mat", false), m) || contains(quotes, m));

    talk_after_search({0, false, false, 1, 0});  // greeting
    // A mate found far away is announced once; at one or two plies the same
    // comment returns with a farewell.
    const auto first = talk_after_search({32000 - 9, false, false, 1, 30});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(talk_after_search({32000 - 7, false, false, 1, 32}).empty());
    const auto last = talk_after_search({32000 - 1, false, false, 1, 34});
    ASSERT_EQ(last.size(), 1u);
    // rfind with position 0 is a prefix test. What remains after the comment and one space must be
    // a complete farewell.
    EXPECT_EQ(last[0].rfind(first[0] + " ", 0), 0u) << last[0];
    EXPECT_TRUE(contains(talk_group_lines("far", false), last[0].substr(first[0].size() + 1)));

    const auto drawn = talk_after_search({0, true, false, 1, 40});
    ASSERT_EQ(drawn.size(), 1u);
    bool drawThenFarewell = false;
    // The chosen draw line is not returned separately, so each one is tried as the prefix.
    for (const auto& d : talk_group_lines("dra", false))
        if (drawn[0].rfind(d + " ", 0) == 0) drawThenFarewell = contains(talk_group_lines("far", false), drawn[0].substr(d.size() + 1));
    EXPECT_TRUE(drawThenFarewell) << drawn[0];
}

TEST_F(TalkTest, PeriodicCommentsOpeningSilenceAndAnalysis) {
    EXPECT_EQ(talk_after_search({0, false, true, 1, 0}).size(), 1u);  // analysis: greeting only
    EXPECT_TRUE(talk_after_search({0, false, true, 1, 20}).empty());
    for (int ply = 0; ply < 7; ++ply) EXPECT_TRUE(talk_after_search({0, false, false, 1, ply}).empty());
    std::vector<int> commentAt;
    for (int search = 1; search <= 60; ++search)
        if (!talk_after_search({0, false, false, 1, 7 + search}).empty()) commentAt.push_back(search);
    // With gaps of at most 14, comments come no later than searches 14, 28, 42 and 56, hence at
    // least four in 60. The first gap is counted from 0, so the first comment must also fall
    // between searches 7 and 14.
    ASSERT_GE(commentAt.size(), 4u);
    int previous = 0;
    for (const int at : commentAt) {
        EXPECT_GE(at - previous, 7);
        EXPECT_LE(at - previous, 14);
        previous = at;
    }
    // Scores just short of a mate score comment every time.
    EXPECT_EQ(talk_after_search({31890, false, false, 1, 70}).size(), 1u);
    // This call directly follows another that commented, well inside the minimum gap of seven, so
    // the score alone must trigger it.
    EXPECT_EQ(talk_after_search({-31890, false, false, 1, 71}).size(), 1u);

    // A search stopped before its first iteration leaves no score: no comment.
    talk_new_game();
    EXPECT_EQ(talk_after_search({-32001, false, false, 1, 30}).size(), 1u);  // the greeting only

    Options.find("Talk")->set("false");
    // Both a greeting and a mate comment would be due in this new game, and switching talk off
    // must silence both.
    talk_new_game();
    EXPECT_TRUE(talk_after_search({32000 - 1, false, false, 1, 30}).empty());
}

TEST_F(TalkTest, ItalianSwitchesEveryLine) {
    Options.find("Italian Talk")->set("true");
    const auto greet = talk_after_search({0, false, false, 1, 0});
    EXPECT_TRUE(contains(talk_group_lines("wel", true), greet.at(0)));
    const auto drawn = talk_after_search({0, true, false, 1, 30});
    // A farewell may follow the draw text, so only its opening words are compared.
    EXPECT_EQ(drawn.at(0).find("Patta") == 0 || drawn.at(0).find("Partita") == 0 || drawn.at(0).find("Un ") == 0 ||
                  drawn.at(0).find("La ") == 0 || drawn.at(0).find("Pareggio") == 0,
              true)
        << drawn[0];
    for (int i = 0; i < 20; ++i) {
        const std::string c = talk_band_comment(300, false, true, 5);
        EXPECT_TRUE(contains(talk_group_lines("win", true), c) || contains(talk_group_lines("gmq", true), c)) << c;
    }
    const auto memory = memory_file(dir.file("zelconf.zel"));
    // Greeting, draw, farewell and band picks all leave keys here, so a single English pick would
    // show up as "_en_".
    for (const auto& [key, value] : memory) EXPECT_NE(key.find("_it_"), std::string::npos) << key;
}

// Two engine processes choosing lines at the same moment share one memory: no
// line is handed out twice and every mark reaches the file, which stays readable.
TEST_F(TalkTest, TwoProcessesShareTheMemoryFile) {
    // 200 picks out of 1000 lines never exhaust the group, so no new round can begin and any
    // repeat is an error.
    const int perProcess = 100, count = 1000;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            talk_set_memory_file(dir.file("zelconf.zel"));
            // Both children inherit the same generator state from the fork; separate seeds give
            // them different sequences.
            talk_seed_random(1000 + uint64_t(c) * 7919, 5);
            std::string out;
            for (int i = 0; i < perProcess; ++i) out += std::to_string(talk_choose_line("tst", count, false)) + "\n";
            // The temporary stream is closed at the end of this statement, which matters because
            // _exit runs no destructors. Leaving that way also keeps the child out of the parent's
            // checks and fixture cleanup.
            std::ofstream(dir.file("chosen" + std::to_string(c)), std::ios::binary) << out;
            ::_exit(0);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> chosen;
    for (int c = 0; c < 2; ++c) {
        std::istringstream in(test::read_file(dir.file("chosen" + std::to_string(c))));
        for (std::string line; std::getline(in, line);) EXPECT_TRUE(chosen.insert(line).second) << "twice: " << line;
    }
    EXPECT_EQ(chosen.size(), size_t(2 * perProcess));
    const auto memory = memory_file(dir.file("zelconf.zel"));
    // The file lists unused lines too, with value 0, so it has one entry per line of the group.
    EXPECT_EQ(memory.size(), size_t(count));
    int marked = 0;
    for (const auto& [key, value] : memory) {
        EXPECT_TRUE(value == "0" || value == "1") << key;
        if (value == "1") {
            ++marked;
            // Seven characters are skipped for "tst_en_", so "tst_en_412" gives "412". Every mark
            // must match a pick, and the equal totals below then show that no pick lost its mark
            // when the other process wrote the file.
            EXPECT_TRUE(chosen.count(key.substr(7))) << key;
        }
    }
    EXPECT_EQ(marked, 2 * perProcess);
}

}  // namespace
}  // namespace zel
