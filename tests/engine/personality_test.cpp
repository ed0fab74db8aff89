/*
 * Checks how a personality text becomes a record, how that record sets the engine options and the
 * opening book, and which strength level its Elo leads to. The PersonalityTest cases call the
 * parser, the file reader, the name and level functions and apply_personality directly; they share
 * the global Options, the active personality and the loaded book, so a check can depend on what an
 * earlier apply left behind. The PersonalityProgram cases run the real engine in a scratch folder
 * and compare the lines it prints. The last test reads the shipped personality folder and plays
 * its book lines on a board.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <set>
#include <sstream>

#include "board/board.h"
#include "board/notation.h"
#include "personality_util.h"
#include "protocol/book.h"
#include "protocol/explorer.h"
#include "core/options.h"
#include "protocol/personality.h"

namespace zel {
namespace {

using test::ScratchDir;

// Set-up for the tests that work inside this process. The PersonalityProgram tests do without it,
// because the engine they start is a separate process with its own options.
class PersonalityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_board_tables();
        // Options is global to the test program and another test may have filled it already, so
        // the presence of "Hash" decides whether it still has to be set up.
        if (!Options.find("Hash")) init_options(Options, OptionHooks{});
    }
    static Personality parsed(const std::string& text) {
        Personality p;
        parse_personality(text, "personality/x.epr", p);
        return p;
    }
};

TEST_F(PersonalityTest, ReaderRules) {
    // Keys count only in their own section, spaces inside keys vanish, values are trimmed.
    const Personality p = parsed(
        "Name = Outside\n"          // before any section: ignored
        "[INFO]\r\n"
        "# Name = Comment\n"
        "   Name   =  \"Old Master\"  \t\r\n"
        "Elo = 2600 points\n"
        "ThinkingPace = 99\n"       // wrong section
        "[ info ]\n"                // not INFO: section names are exact
        "Author = Nobody\n"
        "[BOOK]\n"
        "Book File = books/old master.txt\n"
        "Book Depth=\t12\n"
        "ThinkingPace = 77\n"       // wrong section again
        "[POSITIONAL]\n"
        "ZEL_MobilityWeight = fast\n"
        "ZEL_SpaceWeight =   1.5xyz\n"
        "ZEL_HangingFear = nan\n"
        "ZEL_InitiativeWeight = 1e999\n"
        "ZEL_PawnStructureWeight = 0.8\n"
        "ZEL_PawnStructureWeight = 0.7\n"  // the later value wins
        "a line without an equals sign\n"
        "[TIME]\n"
        "MinimumReflection = 99999999999\n"
        "ThinkingPace = -3\n");
    // The quotes belong to the value: trimming removes only the white space around it, including
    // the tab and the carriage return at the line's end.
    EXPECT_EQ(p.Name, "\"Old Master\"");
    EXPECT_EQ(p.Author, "ZEL Team");
    // A number is read from the front of the value and the text after it is dropped, so "2600
    // points" gives 2600, just as "1.5xyz" gives 1.5 below.
    EXPECT_EQ(p.Elo, 2600);
    EXPECT_EQ(p.BookFile, "books/old master.txt");
    EXPECT_EQ(p.BookDepth, 12);
    // The 99 under [INFO] and the 77 under [BOOK] are ignored, and -3 from [TIME] is stored as it
    // stands. The parser does no range check here; a value an option cannot take is refused later,
    // when the personality is applied.
    EXPECT_EQ(p.ThinkingPace, -3);
    EXPECT_EQ(p.MinimumReflection, 0);  // out of 32-bit range: default
    // Text that is no number, "nan" and the overflowing "1e999" all leave a weight at its default
    // of 1.0, so no NaN or infinity gets into the record.
    EXPECT_EQ(p.ZEL_MobilityWeight, 1.0);
    EXPECT_EQ(p.ZEL_SpaceWeight, 1.5);
    EXPECT_EQ(p.ZEL_HangingFear, 1.0);
    EXPECT_EQ(p.ZEL_InitiativeWeight, 1.0);
    EXPECT_EQ(p.ZEL_PawnStructureWeight, 0.7);
    // This key does not occur in the text, so the check is on the default.
    EXPECT_EQ(p.ZEL_DrawAvoidance, 0.5);
}

TEST_F(PersonalityTest, BookEnabledValues) {
    // Only "false", "0" and "no" switch the book off, in upper or lower case. Other text counts as
    // true, even "off".
    const std::pair<const char*, bool> cases[] = {{"true", true},  {"TRUE", true},  {"1", true},   {"yes", true},
                                                  {"false", false}, {"False", false}, {"0", false}, {"no", false},
                                                  {"NO", false},   {"off", true},   {"maybe", true}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parsed(std::string("[BOOK]\nBookEnabled = ") + text).BookEnabled, expected) << text;
}

TEST_F(PersonalityTest, RelativeBookIsLookedForBesideThenInsideTheFolder) {
    ScratchDir dir;
    // The file sits two folders deep so that both places searched for the book, pers/ and
    // pers/sub/, lie inside the scratch folder.
    const std::string epr = dir.write("pers/sub/a.epr", "[BOOK]\nBookFile = b.txt\n");
    Personality p;
    ASSERT_TRUE(read_personality_file(epr, p));
    EXPECT_EQ(p.BookFile, "b.txt");  // found nowhere: kept as written
    dir.write("pers/sub/b.txt", "e2e4\n");
    ASSERT_TRUE(read_personality_file(epr, p));
    EXPECT_EQ(p.BookFile, dir.file("pers/sub/b.txt"));
    // The copy in pers/sub/ still exists, so this read shows the order of the search: the folder
    // above the personality file's own folder wins over that folder itself.
    dir.write("pers/b.txt", "d2d4\n");
    ASSERT_TRUE(read_personality_file(epr, p));
    EXPECT_EQ(p.BookFile, dir.file("pers/b.txt"));
    // An absolute path is kept as written, with no search, even though the book does not exist.
    const std::string abs = dir.write("pers/sub/c.epr", "[BOOK]\nBookFile = /no/such/book.txt\n");
    ASSERT_TRUE(read_personality_file(abs, p));
    EXPECT_EQ(p.BookFile, "/no/such/book.txt");
}

TEST_F(PersonalityTest, MissingFileLeavesTheRecordAndWarns) {
    Personality p;
    // The name is set beforehand so that a reader which reset the record before trying to open the
    // file would be noticed.
    p.Name = "Kept";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_personality_file("personality/does_not_exist.epr", p));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info string Warning: Could not open personality file: personality/does_not_exist.epr\n");
    EXPECT_EQ(p.Name, "Kept");
}

// What is no personality file is refused before a byte of it is read: a folder, a
// device that never ends, a pipe nobody writes to, a file far larger than any.
TEST(PersonalityProgram, FilesThatAreNoPersonalityLeaveTheActiveOne) {
    ScratchDir dir;
    dir.write("personality/ZEL_26.7_Tavrel.epr", "[INFO]\nName = Tavrel\nElo = 2900\n[BOOK]\nBookEnabled = false\n");
    const std::string custom = dir.write("elsewhere/custom.epr", "[INFO]\nName = Custom\nElo = 1000\n");
    const std::string folder = dir.file("elsewhere");
    const std::string pipe = dir.file("pipe.epr");
    // Opening a pipe for reading normally blocks until somebody opens it for writing. An engine
    // that opened this one without looking at its type first would hang, and the test with it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // 2 << 20 is 2 MiB of filler, twice the 1024 KiB limit. The text starts like a proper
    // personality, so its size is the only reason to refuse it.
    const std::string huge = dir.write("huge.epr", "[INFO]\nName = Huge\n" + std::string(2 << 20, '#') + "\n");
    const struct {
        std::string path, reason;
    } bad[] = {
        {folder, "a folder, not a file"},
        {"/dev/zero", "not a regular file"},
        {pipe, "not a regular file"},
        {huge, "larger than 1024 KiB"},
    };
    std::string input = "setoption name Personality File value " + custom + "\n";
    std::string expected = "info string Personality loaded: Tavrel (Elo 2900)\n"
                           "info string Personality loaded: Custom (Elo 1000)\n"
                           "info string Personality selected: " + custom + "\n";
    // Each refused path must give two warnings in this order: the first with the reason, the
    // second from the selection that failed because of it.
    for (const auto& b : bad) {
        input += "setoption name Personality File value " + b.path + "\n";
        expected += "info string Warning: Could not open personality file: " + b.path + " (" + b.reason + ")\n"
                    "info string Warning: Could not load personality file: " + b.path + "\n";
    }
    // The selected character still plays the timed move.
    input += "position fen 7k/8/8/8/8/8/8/K6R w - - 0 1\ngo wtime 100 btime 100\nisready\nquit\n";
    // The timed "go" loads Custom once more, which shows that the refused files did not replace
    // the selection. The "readyok" after it shows that the engine still answers commands.
    expected += "info string Personality loaded: Custom (Elo 1000)\nreadyok\n";

    const auto r = test::run_engine_in(dir.path.string(), input);
    std::string lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.find("Personality") != std::string::npos || line.find("Warning") != std::string::npos ||
            line == "readyok")
            lines += line + "\n";
    EXPECT_EQ(lines, expected) << r.out;
    // The move is looked for separately because the ordered comparison above leaves "bestmove"
    // lines out.
    EXPECT_NE(r.out.find("bestmove "), std::string::npos) << r.out;
    // The status comes from pclose and covers the shell that ran the engine. Both parts are
    // needed: a crash can show as a signal or as a nonzero exit code of the shell.
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status;
}

// The calibration file beside the personalities decides the level a personality's
// Elo plays: here a table that found level 1300 playing like 1800.
TEST(PersonalityProgram, TheCalibrationFileChoosesTheLevel) {
    for (const bool withTable : {false, true}) {
        ScratchDir dir;
        dir.write("personality/ZEL_26.7_Tavrel.epr", "[INFO]\nName = Tavrel\nElo = 1800\n[BOOK]\nBookEnabled = false\n");
        if (withTable) dir.write("personality/level_calibration.txt", "date = 2027-01-03\nlevel 1300 = 1800 50 100\n");
        // converse waits for "bestmove" before it sends "quit". With the whole input given at
        // once, "quit" could cut the search short and make the deepest depth depend on timing.
        const auto r = test::converse(dir.path.string(), {"position startpos", "go depth 20", "quit"});
        int deepest = 0;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);)
            if (line.rfind("info depth ", 0) == 0) deepest = std::max(deepest, std::stoi(line.substr(11)));
        // With the table, level 1300 measures 1800 and level 1800, which the table does not name,
        // keeps 1800. Both match the target exactly, and the tie goes to the lower level, so the
        // search stops at depth 6 instead of 8.
        EXPECT_EQ(deepest, withTable ? 6 : 8) << r.out;  // the depths of levels 1300 and 1800
    }
}

TEST_F(PersonalityTest, NamesAndStrengthLevels) {
    // A plain name gets the folder and the ".epr" ending, while a name with a slash or backslash
    // is taken as a path. The ending is matched in lower case only, so "Velmar.EPR" gets a second
    // one. Spaces stay here; the underscore in "Old_Master.epr" further down is not put in by this
    // function.
    const std::pair<const char*, const char*> names[] = {
        {"Velmar", "personality/Velmar.epr"},     {"Velmar.epr", "personality/Velmar.epr"},
        {"Velmar.EPR", "personality/Velmar.EPR.epr"}, {"Old Master", "personality/Old Master.epr"},
        {"dir/x.epr", "dir/x.epr"},               {"C:\\ZEL\\x.epr", "C:\\ZEL\\x.epr"}};
    for (const auto& [name, path] : names) EXPECT_EQ(resolve_personality_name(name), path);

    // The nearest level wins and a tie goes to the lower one: 2600 is 100 away from both 2500 and
    // 2700 and gives 2500. Targets beyond either end get the end level, and INT_MIN and INT_MAX
    // check that the distance does not overflow.
    const std::pair<int, int> levels[] = {{2600, 2500}, {2875, 2850}, {650, 500},   {2900, 2900}, {3500, 2900},
                                          {1250, 1300}, {1400, 1300}, {2775, 2700}, {0, 500},     {INT_MIN, 500},
                                          {INT_MAX, 2900}};
    for (const auto& [elo, level] : levels) EXPECT_EQ(snap_elo(elo), level) << elo;
}

// A calibration table moves a target Elo to the level that measured nearest to it;
// levels the table does not name keep their names' strength.
TEST_F(PersonalityTest, CalibrationTableMapsTargetsToMeasuredLevels) {
    const LevelCalibration table = parse_level_calibration(
        "# measured\ndate = 2027-01-03\ntime control = 10+0.1\n"
        "level 1300 = 1520 60 100 1350\nlevel 1500 = 1610\nlevel 1800 = 1850 70\n"
        "level 2300 = 1990\nlevel 2500 = 2160\nlevel 2700 = 2300\nlevel 2850 = 2510\n"
        "level 1300 = 9\n"         // a repeated level: the first line holds
        "level 1400 = 1400\n"      // no such level
        "level 2000 = x\n"         // no number
        "level 2000 1900\n"        // no '='
        "level 1000 = 99999\n");  // out of range
    // Only the level and the first number after '=' are kept; the further columns, such as "60 100
    // 1350", do not show up here. The malformed lines are skipped one by one without spoiling the
    // rest of the table.
    const std::vector<std::pair<int, int>> measured = {{1300, 1520}, {1500, 1610}, {1800, 1850}, {2300, 1990},
                                                       {2500, 2160}, {2700, 2300}, {2850, 2510}};
    EXPECT_EQ(table.measured, measured);
    EXPECT_EQ(table.timeControl, "10+0.1");

    // The distance is taken to the measured strength. For 1250, level 1000 is 250 away and level
    // 1300, measured at 1520, is 270 away, so 1000 wins. For 2400, level 2700 at 2300 is 100 away
    // and level 2850 at 2510 is 110 away, so 2700 wins.
    const std::pair<int, int> levels[] = {
        {1250, 1000}, {1400, 1300}, {1600, 1500}, {1800, 1800}, {2000, 2000}, {2200, 2500},
        {2400, 2700}, {2600, 2850}, {2800, 2900}, {500, 500},   {INT_MIN, 500}, {INT_MAX, 2900}};
    for (const auto& [elo, level] : levels) EXPECT_EQ(snap_elo(elo, table), level) << elo;

    // Full strength measured far above the strongest reduced level: a character asking
    // for 2900 or more still plays it, one just below gets the nearer reduced level.
    const LevelCalibration top = parse_level_calibration(
        "level 2300 = 2140\nlevel 2500 = 2280\nlevel 2700 = 2450\nlevel 2850 = 2400\nlevel 2900 = 3400\n");
    // For 2899, level 2700 at 2450 is 449 away, level 2850 at 2400 is 499 and level 2900 at 3400
    // is 501. For 2900 the nearest would still be 2700, 450 against 500, so the rule for full
    // strength must come before the search for the nearest level.
    const std::pair<int, int> topLevels[] = {{2899, 2700}, {2900, 2900}, {2950, 2900}, {INT_MAX, 2900}};
    for (const auto& [elo, level] : topLevels) EXPECT_EQ(snap_elo(elo, top), level) << elo;

    // Without a table (or with one that holds no level) the names decide, as before.
    for (const std::string_view text : {std::string_view(), std::string_view("date = today\nlevel x = 1\n")})
        for (const int elo : {650, 1250, 2600, 2875})
            EXPECT_EQ(snap_elo(elo, parse_level_calibration(text)), snap_elo(elo)) << elo;
}

TEST_F(PersonalityTest, ApplySetsTheOptionsAndDropsTheOldBook) {
    ScratchDir dir;
    const std::string book = dir.write("b.txt", "e2e4 e7e5\n");
    Personality p;
    p.Name = "\"Q\"";
    p.Elo = 2600;
    p.ThinkingPace = 70;
    p.MinimumReflection = 250;
    p.WillToWin = 20;
    p.BookFile = book;
    p.BookDepth = 8;
    p.BookVariety = 0;
    testing::internal::CaptureStdout();
    apply_personality(p);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Personality Book loaded: " + book +
                                                          "\ninfo string Personality loaded: \"Q\" (Elo 2600)\n");
    EXPECT_TRUE(g_personalityApplied);
    EXPECT_EQ(g_personality.Name, "\"Q\"");
    EXPECT_EQ(Options.as_int("Slow Mover"), 70);
    EXPECT_EQ(Options.as_int("Minimum Thinking Time"), 250);
    EXPECT_EQ(Options.as_int("Contempt"), 20);
    // The option holds the level the Elo snaps to, while the line printed above shows the
    // personality's own 2600.
    EXPECT_EQ(Options.as_int("ZEL Tavrel Elo"), 2500);
    EXPECT_EQ(Options.text("Book Enabled"), "true");
    EXPECT_EQ(Options.text("Book File"), book);
    EXPECT_EQ(Options.as_int("Book Depth"), 8);
    EXPECT_EQ(Options.as_int("Book Variety"), 0);
    EXPECT_TRUE(book_loaded());

    Personality missingBook = p;
    missingBook.BookFile = dir.file("none.txt");
    testing::internal::CaptureStdout();
    apply_personality(missingBook);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("info string Warning: Could not load book: " +
                                                          missingBook.BookFile + "\n"),
              std::string::npos);
    // The book loaded a moment ago is gone even though the new one could not be read, so a
    // character does not play from its predecessor's book.
    EXPECT_FALSE(book_loaded());

    // Loads a book again first; without this the check on the bookless character would pass for
    // nothing, since the failed load has already left no book.
    apply_personality(p);
    Personality bookless = p;
    bookless.BookFile.clear();
    testing::internal::CaptureStdout();
    apply_personality(bookless);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(book_loaded());  // the previous character's book is not played

    // Values the options refuse leave them as they were.
    Personality odd = p;
    // 5 is below what "Slow Mover" accepts and 500 is above the range of "Contempt". The 70 and 20
    // expected below are left from the earlier applies.
    odd.ThinkingPace = 5;
    odd.WillToWin = 500;
    testing::internal::CaptureStdout();
    apply_personality(odd);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Options.as_int("Slow Mover"), 70);
    EXPECT_EQ(Options.as_int("Contempt"), 20);
}

// The option handlers and the switching at "go", through the real program in a
// scratch working directory.
TEST(PersonalityProgram, SelectionAndSwitchingAtGo) {
    ScratchDir dir;
    dir.write("personality/ZEL_26.7_Tavrel.epr", "[INFO]\nName = Tavrel\nElo = 2900\n[BOOK]\nBookEnabled = false\n");
    dir.write("personality/Old_Master.epr",
              "[INFO]\nName = \"Old Master\"\nElo = 2600\n[BOOK]\nBook File = books/om.txt\n");
    dir.write("personality/books/om.txt", "e2e4 e7e5\n");
    const std::string custom = dir.write("elsewhere/My Custom.epr", "[INFO]\nName = Custom\nElo = 1000\n");

    // "go infinite" and "go depth 1" count as untimed and bring in the default character; a clock
    // or "movetime" brings back the selected one. The second "go wtime" in a row must print
    // nothing, as its character is already active, and "<empty>" prints nothing either.
    const auto r = test::run_engine_in(dir.path.string(),
                                       "setoption name Personality value Old Master\n"
                                       "go infinite\n"
                                       "stop\n"
                                       "go wtime 100 btime 100\n"
                                       "go wtime 100 btime 100\n"
                                       "setoption name Personality File value " + custom + "\n"
                                       "go depth 1\n"
                                       "go movetime 10\n"
                                       "setoption name Personality File value Nobody Here\n"
                                       "setoption name Personality File value <empty>\n"
                                       "quit\n");
    const std::string expected =
        "info string Personality loaded: Tavrel (Elo 2900)\n"                 // start-up
        "info string Personality Book loaded: personality/books/om.txt\n"     // the handler
        "info string Personality loaded: \"Old Master\" (Elo 2600)\n"
        "info string Personality selected: personality/Old_Master.epr\n"
        "info string Personality loaded: Tavrel (Elo 2900)\n"                 // analysis: the default
        "info string I'm analyzing the position... do you know how to do it?\n"
        "info string Personality Book loaded: personality/books/om.txt\n"     // timed: the selected one
        "info string Personality loaded: \"Old Master\" (Elo 2600)\n"
        "info string Personality loaded: Custom (Elo 1000)\n"                 // a path is used as is
        "info string Personality selected: " + custom + "\n"
        "info string Personality loaded: Tavrel (Elo 2900)\n"                 // untimed go: the default
        "info string Personality loaded: Custom (Elo 1000)\n"
        "info string Warning: Could not open personality file: personality/Nobody_Here.epr\n"
        "info string Warning: Could not load personality file: personality/Nobody_Here.epr\n";
    std::string infoLines;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        // Only the personality lines: searches may add book and search lines of their own.
        if (line.find("Personality") != std::string::npos || line.find("Warning") != std::string::npos ||
            line.find("analyzing") != std::string::npos)
            infoLines += line + "\n";
    EXPECT_EQ(infoLines, expected) << r.out;
}

// Every shipped character is complete, its values fit the options, its book is
// found and every book line is legal from the initial position.
TEST(ShippedCharacters, CompleteAndPlayable) {
    // This is a plain TEST without the fixture, so it sets up the board tables itself before it
    // plays any moves.
    init_board_tables();
    const std::string folder = ZEL_PERSONALITY_DIR;
    const std::vector<CatalogEntry> catalog = build_catalog(folder);
    // Without a lower bound an empty or misplaced folder would let the loop below pass without
    // checking anything.
    ASSERT_GE(catalog.size(), 31u);
    std::set<int> levels;
    std::set<std::string> names;
    for (const CatalogEntry& e : catalog) {
        SCOPED_TRACE(e.id);
        const std::string text = test::read_file(folder + "/" + e.id + ".epr");
        // The keys are looked for in the raw text because the parser fills in defaults, which
        // would hide a missing key.
        for (const char* key : {"Name = \"", "Author = \"", "Country = \"", "Resign = ", "Description = \"",
                                "Description_IT = \"", "Elo = ", "ThinkingPace = ", "WillToWin = ",
                                "MinimumReflection = ", "BookFile = "})
            EXPECT_NE(text.find(key), std::string::npos) << key;
        EXPECT_NE(e.name, "Unknown");
        EXPECT_NE(e.desc, "No description");
        EXPECT_NE(e.desc_it, "Nessuna descrizione");
        // insert reports false in second when the name is already in the set, which is how two
        // characters with the same name are caught.
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate name";

        Personality p;
        // The real path is passed because a relative BookFile is resolved against the
        // personality's folder; load_book and read_file below need the resolved path.
        parse_personality(text, folder + "/" + e.id + ".epr", p);
        levels.insert(snap_elo(p.Elo));
        // These limits matter because an option refuses a value outside its range and keeps the
        // old one, so the character would play with its predecessor's setting.
        EXPECT_GE(p.ThinkingPace, 10);
        EXPECT_LE(p.ThinkingPace, 1000);
        EXPECT_GE(p.MinimumReflection, 0);
        EXPECT_LE(p.MinimumReflection, 5000);
        EXPECT_GE(p.WillToWin, -100);
        EXPECT_LE(p.WillToWin, 100);
        EXPECT_GE(p.BookDepth, 0);
        EXPECT_LE(p.BookDepth, 100);
        EXPECT_GE(p.BookVariety, 0);
        EXPECT_LE(p.BookVariety, 100);
        ASSERT_TRUE(load_book(p.BookFile)) << p.BookFile;

        std::istringstream book(test::read_file(p.BookFile));
        for (std::string line; std::getline(book, line);) {
            if (line.empty() || line[0] == '#') continue;
            // The first record belongs to the starting position and one more is added before each
            // move. The records are linked to their predecessors, so they must all stay alive
            // while the line is played.
            StateStack states(1);
            Position pos;
            pos.set(StartFEN, false, &states.back(), nullptr);
            std::istringstream moves(line);
            for (std::string m; moves >> m;) {
                const Move move = uci_to_move(pos, m);
                // ASSERT rather than EXPECT, because the next lines would otherwise play MOVE_NONE
                // on the board.
                ASSERT_NE(move, MOVE_NONE) << line << " at " << m;
                states.emplace_back();
                pos.do_move(move, states.back());
            }
        }
    }
    // An exact comparison: each level must be reached by at least one shipped character, so
    // removing the only character of a level fails here.
    EXPECT_EQ(levels, (std::set<int>{500, 800, 1000, 1300, 1500, 1800, 2000, 2300, 2500, 2700, 2850, 2900}));

    Personality tavrel, velmar;
    parse_personality(test::read_file(folder + "/ZEL_26.7_Tavrel.epr"), "x", tavrel);
    parse_personality(test::read_file(folder + "/Velmar.epr"), "x", velmar);
    EXPECT_EQ(tavrel.Elo, 2900);
    // The record keeps the Elo as written; only snap_elo turns 1250 into level 1300.
    EXPECT_EQ(velmar.Elo, 1250);
    EXPECT_EQ(velmar.Name, "\"Velmar\"");
}

}  // namespace
}  // namespace zel
