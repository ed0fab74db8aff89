// Where the engine finds its personalities and writes its talk memory and explorer
// page: the working directory, an installed program's folder, the user's folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "personality_util.h"
#include "protocol/datafolders.h"

namespace zel {
namespace {

using test::ScratchDir;
namespace fs = std::filesystem;

// Runs `body` with the working directory set to `dir`.
template <class F>
void inside(const fs::path& dir, F body) {
    // The working directory belongs to the whole process, so it is put back for the code that runs
    // afterwards.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    body();
    fs::current_path(before);
}

// Runs the folder search over combinations of working directory, program folder and user folder,
// then checks the paths built from a chosen result.
TEST(DataFolders, WorkingDirectoryFirstThenTheInstalledProgramsFolderAndTheUserFolder) {
    ScratchDir dir;
    dir.write("work_with/personality/A.epr", "");
    dir.write("prog/personality/A.epr", "");
    dir.write("installed/personality/A.epr", "");
    // Only the marker file sets "installed" apart from "prog"; both hold the same personality, so
    // differing results come from the marker.
    dir.write(std::string("installed/") + SystemInstallMarker, "");
    fs::create_directories(dir.path / "work_without");
    const std::string prog = dir.file("prog"), installed = dir.file("installed"), home = dir.file("home");
    // Each row gives the inputs and the expected result. With the working directory "work_without"
    // and the installed program, personalities come from the program's folder and writing goes to
    // the user's folder; with an empty home, writing falls back to the program's folder and
    // userFolder is false. In the last row the personalities are found in the working directory,
    // yet writing still goes to the user's folder.
    struct Case {
        const char* cwd;
        std::string program, home;
        std::string personality, writable;
        bool userFolder;
    } cases[] = {
        {"work_with", prog, home, "personality/", "", false},
        {"work_with", "", home, "personality/", "", false},
        // Data beside an uninstalled program is not looked for: its users start it in its folder.
        {"work_without", prog, home, "personality/", "", false},
        {"work_without", installed, home, installed + "/personality/", home + "/ZEL_26.7/", true},
        {"work_without", installed, "", installed + "/personality/", installed + "/", false},
        {"work_without", "", home, "personality/", "", false},
        {"work_without", dir.file("nowhere"), home, "personality/", "", false},
        {"installed", installed, home, "personality/", home + "/ZEL_26.7/", true},
    };
    for (const Case& c : cases)
        inside(dir.path / c.cwd, [&] {
            const DataFolders f = find_data_folders(c.program, c.home);
            EXPECT_EQ(f.personality, c.personality) << c.cwd << " " << c.program;
            EXPECT_EQ(f.writable, c.writable) << c.cwd << " " << c.program;
            EXPECT_EQ(f.userFolder, c.userFolder) << c.cwd << " " << c.program;
        });

    // The chosen folders are global state, so they are saved here and restored at the end of the
    // test.
    const DataFolders saved = data_folders();
    // The test never creates the home folder itself, so the directory check below shows that
    // setting the folders creates the writable one.
    set_data_folders({installed + "/personality/", home + "/ZEL_26.7/", true});
    EXPECT_TRUE(fs::is_directory(home + "/ZEL_26.7"));
    EXPECT_EQ(talk_memory_path(), home + "/ZEL_26.7/zelconf.zel");
    EXPECT_EQ(explorer_page_path(), home + "/ZEL_26.7/ZEL_Personality_Explorer.html");
    EXPECT_EQ(personality_file_path("B.epr"), installed + "/personality/B.epr");
    // With empty folders the paths become relative to the working directory, and the explorer page
    // moves into the personality folder while the talk memory does not.
    set_data_folders({});
    EXPECT_EQ(talk_memory_path(), "zelconf.zel");
    EXPECT_EQ(explorer_page_path(), "personality/ZEL_Personality_Explorer.html");
    set_data_folders(saved);
}

// An installed engine run by another GUI from its own folder: it loads its personalities
// from beside the program and keeps its talk memory in the user's folder, never beside
// the program.
TEST(DataFolders, InstalledProgramRunFromAnotherFolder) {
    // Runs the real engine as a separate process, with program, working directory and user data in
    // three separate scratch folders, so each file it writes shows which folder was chosen.
    ScratchDir dir;
    dir.write("lib/personality/ZEL_26.7_Tavrel.epr",
              "[INFO]\nName = \"Tavrel\"\nElo = 2900\n[BOOK]\nBookEnabled = false\n");
    dir.write("lib/personality/Velmar.epr", "[INFO]\nName = \"Velmar\"\nElo = 1250\n[BOOK]\nBookEnabled = false\n");
    dir.write(std::string("lib/") + SystemInstallMarker, "");
    fs::create_directories(dir.path / "work");
    const std::string program = dir.file("lib/ZEL_26.7");
    // The engine is copied so that its own folder is the prepared one with the marker and
    // personalities.
    fs::copy_file(ZEL_ENGINE_PATH, program);
    const std::string input = dir.write("input.txt",
                                        "setoption name Personality File value Velmar\n"
                                        "setoption name Talk value true\nposition startpos\n"
                                        "go wtime 1000 btime 1000\nisready\nquit\n");
    const std::string output = dir.file("output.txt");
    // XDG_DATA_HOME points into the scratch folder, which keeps the run out of the real user's
    // data. The quotes allow spaces in paths, and error output joins the same file so that a
    // failure message can show it.
    const std::string command = "cd '" + dir.file("work") + "' && XDG_DATA_HOME='" + dir.file("data") + "' '" +
                                program + "' < '" + input + "' > '" + output + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = test::read_file(output);
    // Tavrel is loaded without being asked for in the input; Velmar is then selected by the
    // option, with its full path beside the program.
    EXPECT_NE(out.find("Personality loaded: \"Tavrel\""), std::string::npos) << out;
    EXPECT_NE(out.find("Personality selected: " + dir.file("lib/personality/Velmar.epr")), std::string::npos) << out;
    EXPECT_NE(out.find("bestmove"), std::string::npos) << out;
    EXPECT_NE(test::read_file(dir.file("data/ZEL_26.7/zelconf.zel")).find("wel_en_"), std::string::npos) << out;

    // The listing is recursive and includes folders, but keeps only the last part of each path. It
    // is sorted because directory iteration has no fixed order. Comparing the whole list makes any
    // extra file beside the program fail the test.
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(dir.path / "lib")) written.push_back(e.path().filename());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Velmar.epr", "ZEL_26.7", "ZEL_26.7_Tavrel.epr", "personality",
                                                  SystemInstallMarker}));
    // Nothing may be left in the folder the engine was started from either.
    EXPECT_TRUE(fs::is_empty(dir.path / "work"));
}

}  // namespace
}  // namespace zel
