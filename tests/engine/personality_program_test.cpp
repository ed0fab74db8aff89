// Book, talk and personalities through the real program during play. These need
// an engine that answers "go"; without one they are skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <set>
#include <sstream>
#include <thread>

#include "personality_util.h"
#include "protocol/talk.h"

namespace zel {
namespace {

using test::ScratchDir;

std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// A working folder whose default personality has no book, plus `extra` files.
ScratchDir engine_folder() {
    ScratchDir dir;
    dir.write("personality/ZEL_26.7_Tavrel.epr", "[INFO]\nName = \"Tavrel\"\nElo = 2900\n[BOOK]\nBookEnabled = false\n");
    return dir;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on.
#define SKIP_WITHOUT_SEARCH()                                    \
    do {                                                         \
        if (!test::engine_searches()) {                          \
            GTEST_SKIP() << "the engine does not search yet";    \
        }                                                        \
    } while (false)

TEST(PlayProgram, BookMoveIsPlayedWithoutSearching) {
    ScratchDir dir = engine_folder();
    dir.write("personality/Booky.epr",
              "[INFO]\nName = \"Booky\"\nElo = 2900\n[BOOK]\nBookFile = books/b.txt\nBookVariety = 0\n");
    // After e2e4 both lines still match, offering e7e5 and c7c5; with BookVariety 0 the test
    // counts on the first line's e7e5. No line begins with d2d4, so the second position is out of
    // book.
    dir.write("personality/books/b.txt", "e2e4 e7e5 g1f3\ne2e4 c7c5\n");
    SKIP_WITHOUT_SEARCH();
    // converse() holds back the second position until the first "bestmove" has arrived, so the
    // output can be cut at that word.
    const test::ProcessOutput r = test::converse(dir.path.string(), {"setoption name Personality value Booky", "position startpos moves e2e4",
                                           "go wtime 5000 btime 5000", "position startpos moves d2d4",
                                           "go wtime 5000 btime 5000", "quit"});
    // The first answer: the two book lines and the move, with no search line before it.
    const size_t firstAnswer = r.out.find("bestmove");
    const std::string expected = "info string Personality loaded: \"Booky\" (Elo 2900)\n"
                                 "info string Book move played at ply 1 (Depth: 0)\n"
                                 "info string Book Move: e7e5\n"
                                 "bestmove e7e5\n";
    // The expected text has 142 characters, 14 of them the answer line, so its "bestmove" lies 128
    // after its start and must be the first in the output. If the text is missing, find() gives
    // npos and the sum wraps round to 127 instead of pointing at an answer.
    EXPECT_EQ(r.out.find(expected) + expected.size() - std::string("bestmove e7e5\n").size(), firstAnswer) << r.out;
    EXPECT_EQ(r.out.substr(0, firstAnswer).find("info depth"), std::string::npos) << r.out;
    // Out of book the search answers as usual.
    const std::string after = r.out.substr(firstAnswer + 1);
    EXPECT_NE(after.find("info depth"), std::string::npos) << after;
    EXPECT_EQ(after.find("Book Move"), std::string::npos);
}

// The book answers game moves only: an analysis, a depth, node or mate search and a
// ponder search always search and show their line, and the book never answers
// outside the searchmoves. The default character (the one analysis uses) has a book.
TEST(PlayProgram, TheBookAnswersGameMovesOnly) {
    ScratchDir dir;
    dir.write("personality/ZEL_26.7_Tavrel.epr",
              "[INFO]\nName = Tavrel\nElo = 2900\n[BOOK]\nBookFile = books/t.txt\nBookVariety = 0\n");
    dir.write("personality/books/t.txt", "e2e4 e7e5 g1f3\n");
    SKIP_WITHOUT_SEARCH();
    const struct {
        const char* go;
        bool book;
        std::set<std::string> answers;  // when the answer is restricted
    } cases[] = {
        {"go wtime 60000 btime 60000", true, {"e2e4"}},
        {"go movetime 1000", true, {"e2e4"}},
        {"go depth 6", false, {}},
        {"go nodes 20000", false, {}},
        {"go mate 2\nstop", false, {}},
        {"go infinite\nstop", false, {}},
        {"go ponder wtime 60000 btime 60000\nstop", false, {}},
        {"go depth 8 searchmoves a2a3 h2h3", false, {"a2a3", "h2h3"}},
        {"go wtime 600000 btime 600000 searchmoves a2a3 h2h3", false, {"a2a3", "h2h3"}},
    };
    for (const auto& c : cases) {
        // "quit" at once: a timed search ends after its first iteration.
        const auto r = test::run_engine_in(dir.path.string(), std::string("position startpos\n") + c.go + "\nquit\n");
        const std::vector<std::string> lines = lines_of(r.out);
        EXPECT_EQ(contains(lines, "info string Book Move: e2e4"), c.book) << c.go << "\n" << r.out;
        const auto pv = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("info depth ", 0) == 0 && l.find(" score ") != std::string::npos &&
                   l.find(" pv ") != std::string::npos;
        });
        EXPECT_EQ(pv != lines.end(), !c.book) << c.go << "\n" << r.out;
        const size_t at = r.out.find("bestmove ");
        ASSERT_NE(at, std::string::npos) << c.go;
        if (!c.answers.empty()) {
            EXPECT_TRUE(c.answers.count(r.out.substr(at + 9, 4))) << c.go << "\n" << r.out;
        }
    }
}

// Book lines are move sequences from the start position: a game set up from any
// other position never takes its moves from the book, even when one is legal there.
TEST(PlayProgram, BookIsNotUsedAfterAnotherStartPosition) {
    ScratchDir dir = engine_folder();
    dir.write("personality/Booky.epr",
              "[INFO]\nName = \"Booky\"\nElo = 2900\n[BOOK]\nBookFile = books/b.txt\nBookVariety = 0\n");
    // No moves follow the FEN below, so a lookup that went by the move list alone would be at the
    // start of this line and offer e2e4, which is legal there.
    dir.write("personality/books/b.txt", "e2e4 e7e5 g1f3\n");
    SKIP_WITHOUT_SEARCH();
    const test::ProcessOutput r = test::converse(
        dir.path.string(), {"setoption name Personality value Booky",
                            "position fen rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2",
                            "go wtime 5000 btime 5000", "quit"});
    EXPECT_EQ(r.out.find("Book Move"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("info depth"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bestmove"), std::string::npos) << r.out;
}

// A character's will to win becomes the contempt of the draw values: with every
// move drawing by the fifty-move rule, the score is the draw value.
TEST(PlayProgram, WillToWinSetsTheDrawValues) {
    SKIP_WITHOUT_SEARCH();
    ScratchDir dir = engine_folder();
    // The draw value is the negated will, seen from the side to move: 20 gives -20. The space
    // after the number ends it, so "score cp 20 " matches neither -20 nor 200.
    const std::pair<const char*, const char*> cases[] = {{"20", "score cp -20 "}, {"0", "score cp 0 "},
                                                         {"-20", "score cp 20 "}};
    for (const auto& [will, score] : cases) {
        dir.write("personality/Will.epr", std::string("[INFO]\nName = \"Will\"\n[PSYCHOLOGICAL]\nWillToWin = ") + will +
                                              "\n[BOOK]\nBookEnabled = false\n");
        // The "go" must be a timed one: "go depth" would switch to the default character and its
        // own will to win. The move counter stands at 99 and White has no pawns and no captures,
        // so each move brings it to 100.
        const auto r = test::converse(dir.path.string(), {"setoption name Personality value Will",
                                                          "position fen 8/8/8/4k3/8/8/8/R3K3 w - - 99 80",
                                                          "go movetime 200", "quit"});
        // Only the last search line is judged; scores from earlier iterations cannot satisfy the
        // check.
        const size_t last = r.out.rfind("info depth");
        ASSERT_NE(last, std::string::npos) << r.out;
        EXPECT_NE(r.out.substr(last, r.out.find('\n', last) - last).find(score), std::string::npos)
            << "WillToWin " << will << ": " << r.out.substr(last);
    }
}

// Seven games, seven greetings; a restarted engine remembers them and starts a
// new round; Italian switches every line.
TEST(PlayProgram, GreetingsAcrossGamesAndRestarts) {
    SKIP_WITHOUT_SEARCH();
    ScratchDir dir = engine_folder();
    std::vector<std::string> games = {"setoption name Talk value true"};
    // Four games in each of two runs give the eight greetings counted below. Both runs use the
    // same folder, which is how the second one finds the memory of the first.
    for (int i = 0; i < 4; ++i) games.insert(games.end(), {"ucinewgame", "position startpos", "go depth 2"});
    games.push_back("quit");
    const test::ProcessOutput first = test::converse(dir.path.string(), games);
    const test::ProcessOutput second = test::converse(dir.path.string(), games);

    const auto& english = talk_group_lines("wel", false);
    std::vector<std::string> greetings;
    for (const auto* run : {&first, &second})
        for (const std::string& line : lines_of(run->out))
            if (line.rfind("info string ", 0) == 0 && contains(english, line.substr(12))) greetings.push_back(line);
    ASSERT_EQ(greetings.size(), 8u) << first.out << second.out;
    // The first run gives four greetings and the second the next three, so marks lost at the
    // restart could show up as a repeat here. The eighth opens a new round and may repeat an
    // earlier one, so it is left out. The size check above keeps begin() + 7 inside the list.
    EXPECT_EQ(std::set<std::string>(greetings.begin(), greetings.begin() + 7).size(), 7u);

    // Rd1-d8 is mate at once, which calls for a mate comment. After "go infinite" converse() does
    // not wait for an answer, so "stop" follows directly.
    const test::ProcessOutput italian = test::converse(
        dir.path.string(), {"setoption name Talk value true", "setoption name Italian Talk value true",
                            "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 30", "go depth 3",
                            "position startpos", "go infinite", "stop", "quit"});
    const auto& it = talk_group_lines("wel", true);
    const auto& mat = talk_group_lines("mat", true);
    const auto& far = talk_group_lines("far", true);
    int talk = 0;
    for (const std::string& line : lines_of(italian.out)) {
        if (line.rfind("info string ", 0) != 0 || line.find("Personality") != std::string::npos) continue;
        const std::string text = line.substr(12);
        ++talk;
        // A line passes as a greeting, as the analysing sentence, or as a mat or gmq line, alone
        // or followed by one far line. An English line would match none of these and fail.
        bool known = contains(it, text) || text == "Sto analizzando la posizione... tu sai farlo???";
        for (const auto& m : mat)
            for (const auto& f : far) known |= text == m + " " + f;
        known |= contains(mat, text);
        for (const auto& q : talk_group_lines("gmq", true)) {
            known |= text == q;
            for (const auto& f : far) known |= text == q + " " + f;
        }
        EXPECT_TRUE(known) << text;
    }
    EXPECT_GE(talk, 3) << italian.out;  // greeting, mate comment, analysing line
}

// Two engines talking at the same time share the memory file without losing a mark.
TEST(PlayProgram, TwoEnginesShareTheTalkMemory) {
    SKIP_WITHOUT_SEARCH();
    ScratchDir dir = engine_folder();
    std::vector<std::string> games = {"setoption name Talk value true"};
    for (int i = 0; i < 3; ++i) games.insert(games.end(), {"ucinewgame", "position startpos", "go depth 2"});
    games.push_back("quit");
    test::ProcessOutput a, b;
    std::thread other([&] { b = test::converse(dir.path.string(), games); });
    a = test::converse(dir.path.string(), games);
    other.join();
    const auto& english = talk_group_lines("wel", false);
    std::set<std::string> greetings;
    for (const auto* run : {&a, &b})
        for (const std::string& line : lines_of(run->out))
            if (line.rfind("info string ", 0) == 0 && contains(english, line.substr(12))) {
                // Six greetings are fewer than the seven of a round, so no line may come twice,
                // not even once from each engine.
                EXPECT_TRUE(greetings.insert(line).second) << "repeated: " << line;
            }
    EXPECT_EQ(greetings.size(), 6u);
    int used = 0;
    for (const std::string& line : lines_of(test::read_file(dir.file("zelconf.zel")))) {
        // An empty line fails here too, so back() below has a character to read.
        ASSERT_NE(line.find('='), std::string::npos) << line;
        // Each greeting used leaves one wel_en_ entry ending in 1. Two engines with three games
        // each must leave six; a mark overwritten by the other engine would leave fewer, and a
        // missing file reads as empty and counts 0.
        used += line.rfind("wel_en_", 0) == 0 && line.back() == '1';
    }
    EXPECT_EQ(used, 6);
}

}  // namespace
}  // namespace zel
