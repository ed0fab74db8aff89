/*
 * Follows a personality from the text of its .epr file to the web page that the engine opens.
 * Entries are read from text, collected from a directory in sorted order, and written into one
 * page twice, as HTML list items and as a JSON array for its script, which is why two kinds of
 * escaping are tested. These stages are called directly, with scratch directories where files are
 * needed. The last test instead drives the real program through its options and inspects its
 * output, the page on disk and the calls made to the opener.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "personality_util.h"
#include "protocol/explorer.h"

namespace zel {
namespace {

using test::ScratchDir;

// Fields that the text lacks must come out as the fallback values, so a fresh entry is used for
// each case.
TEST(Explorer, CatalogEntryReading) {
    struct Case {
        const char* text;
        CatalogEntry expected;
    };
    // Elo, unlike the other fields, is written without quotes; the first case also shows that a
    // trailing blank and carriage return are dropped from it.
    const Case cases[] = {
        {"[INFO]\nName = \"Velmar\"\nDescription = \"Club player\"\nDescription_IT = \"Giocatore\"\nElo = 1250 \r\n",
         {"", "Velmar", "1250", "Club player", "Giocatore"}},
        // Reading stops at the Elo line.
        {"Name = \"Early\"\nElo = 2000\nDescription = \"too late\"\n",
         {"", "Early", "2000", "No description", "Nessuna descrizione"}},
        // Patterns need a quote and single spaces around "=".
        {"Name = Plain\nDescription=\"tight\"\n", {"", "Unknown", "?", "No description", "Nessuna descrizione"}},
        // Up to the last quote of the line.
        {"Name = \"A \"quoted\" B\" # note\n", {"", "A \"quoted\" B", "?", "No description", "Nessuna descrizione"}},
    };
    // The id is left out of the comparison: the reader sees only the text, and the id comes from
    // the file name.
    for (const Case& c : cases) {
        CatalogEntry e;
        read_catalog_entry(c.text, e);
        EXPECT_EQ(e.name, c.expected.name) << c.text;
        EXPECT_EQ(e.elo, c.expected.elo) << c.text;
        EXPECT_EQ(e.desc, c.expected.desc) << c.text;
        EXPECT_EQ(e.desc_it, c.expected.desc_it) << c.text;
    }
}

// Capitals come before small letters in byte order, so Beta and Gamma precede alpha. The extension
// matches in either case and is not part of the id.
TEST(Explorer, CatalogIsSortedByteWise) {
    ScratchDir dir;
    dir.write("alpha.epr", "Name = \"a\"\nElo = 1\n");
    dir.write("Beta.epr", "Name = \"b\"\nElo = 2\n");
    dir.write("notes.txt", "Name = \"n\"\n");
    dir.write("Gamma.EPR", "Name = \"g\"\n");
    // A directory with the right extension must not become an entry, just as notes.txt must not.
    mkdir(dir.file("folder.epr").c_str(), 0755);
    const auto catalog = build_catalog(dir.path.string());
    ASSERT_EQ(catalog.size(), 3u);
    EXPECT_EQ(catalog[0].id, "Beta");
    EXPECT_EQ(catalog[1].id, "Gamma");
    EXPECT_EQ(catalog[2].id, "alpha");
    EXPECT_EQ(catalog[2].elo, "1");
    // A directory that does not exist gives an empty catalog, not an error.
    EXPECT_TRUE(build_catalog(dir.file("missing")).empty());
}

TEST(Explorer, Escaping) {
    // The JSON text sits inside a script element, where "</" could end the element early, so it is
    // written as "<\/". A slash that does not follow "<" stays as it is, as in "/x".
    EXPECT_EQ(json_string("a\"b\\c\n\t\x01</script></b>/x"), "\"a\\\"b\\\\c\\n\\t\\u0001<\\/script><\\/b>/x\"");
    EXPECT_EQ(json_string("Personalit\u00e0"), "\"Personalit\u00e0\"");
    EXPECT_EQ(html_escape("<b>\"Tom\" & 'Jerry'</b>"), "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;");
}

TEST(Explorer, PageHoldsTheCatalogSafely) {
    // Description and Elo are left unset, so the page also has to show the entry's default texts.
    CatalogEntry nasty;
    nasty.id = "nasty";
    nasty.name = "Evil \"</script><script>alert(1)</script>";
    CatalogEntry plain;
    plain.id = "plain";
    plain.name = "Plain";
    plain.elo = "1500";
    const std::string page = explorer_page({nasty, plain});
    // The name appears in both the list and the script data, so an unescaped copy in either place
    // would raise this count.
    EXPECT_EQ(test::count_of(page, "</script>"), 1u);  // only the page's own closing tag
    EXPECT_NE(page.find("<title>ZEL 26.7e - Personality Explorer</title>"), std::string::npos);
    EXPECT_NE(page.find("<html lang=\"it\">"), std::string::npos);
    // The argument is the zero-based index into the script's array, so list items and array must
    // keep the same order.
    EXPECT_NE(page.find("onclick=\"selectPersonality(1)\"><div class=\"name\">Plain</div><div class=\"elo\">Elo "
                        "1500</div>"),
              std::string::npos);
    EXPECT_NE(page.find("Evil &quot;&lt;/script&gt;&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page.find("[\n  {\n    \"id\": \"nasty\",\n    \"name\": \"Evil \\\"<\\/script><script>alert(1)<\\/script>\",\n"
                        "    \"elo\": \"?\",\n    \"desc\": \"No description\",\n    \"desc_it\": \"Nessuna "
                        "descrizione\"\n  },\n  {\n    \"id\": \"plain\",\n"),
              std::string::npos);
    // No comma follows the last entry, and an empty catalog still yields a complete array.
    EXPECT_NE(page.find("\"desc_it\": \"Nessuna descrizione\"\n  }\n]"), std::string::npos);
    EXPECT_NE(explorer_page({}).find("const personalities = [\n]"), std::string::npos);
}

// The buttons through the real program: the page is written and handed, as one
// argument, to the desktop opener found on PATH (a stand-in that records it).
TEST(ExplorerProgram, ButtonsWriteAndOpenPages) {
    ScratchDir dir;
    dir.write("personality/ZEL_26.7_Tavrel.epr", "Name = \"Tavrel\"\nElo = 2900\n");
    dir.write("personality/Velmar.epr", "Name = \"Velmar\"\nDescription = \"Club\"\nElo = 1250\n");
    // The script records how many arguments it got and the first of them, so "1:" proves that the
    // path arrived whole. Its second echo goes to standard output, to show whether that leaks into
    // the engine's replies.
    const std::string opener =
        dir.write("bin/xdg-open", "#!/bin/sh\necho \"$#:$1\" >> \"" + dir.file("opened") + "\"\necho noise\n");
    // Without the execute bit the script could not be run as a program from PATH.
    chmod(opener.c_str(), 0755);

    // The scratch bin directory comes first, so the script is found before an opener installed on
    // the machine.
    const auto r = test::run_engine_in(dir.path.string(),
                                       "setoption name Explore Personalities\nsetoption name Create Personality\nquit\n",
                                       "PATH='" + dir.file("bin") + ":/usr/bin:/bin' ");
    EXPECT_NE(r.out.find("info string Scanning personality directory and generating explorer...\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("info string Opening Personality Creator...\n"), std::string::npos);
    EXPECT_EQ(r.out.find("noise"), std::string::npos);  // the opener's output stays off the protocol

    const std::string page = test::read_file(dir.file("personality/ZEL_Personality_Explorer.html"));
    EXPECT_NE(page.find("\"id\": \"Velmar\""), std::string::npos);
    // The generated page keeps the byte order of the catalog: "V" before "Z".
    EXPECT_LT(page.find("\"id\": \"Velmar\""), page.find("\"id\": \"ZEL_26.7_Tavrel\""));

    // The opener runs detached; wait for both records (bounded).
    std::string opened;
    // At most 500 waits of 10 ms, about five seconds. The loop counts line ends and the checks
    // search for each line, so the two openers may finish in either order.
    for (int i = 0; i < 500 && test::count_of(opened, "\n") < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opened = test::read_file(dir.file("opened"));
    }
    EXPECT_NE(opened.find("1:personality/ZEL_Personality_Explorer.html\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("1:personality/ZEL_Personality_Creator.html\n"), std::string::npos) << opened;

    // This PATH names only a directory that was never created, so no opener can be found and the
    // user must be told which page to open by hand.
    const auto none = test::run_engine_in(dir.path.string(), "setoption name Create Personality\nquit\n",
                                          "PATH='" + dir.file("nothing") + "' ");
    EXPECT_NE(none.out.find("info string Opening Personality Creator...\ninfo string No program to open web pages "
                            "was found (xdg-open); open personality/ZEL_Personality_Creator.html yourself\n"),
              std::string::npos)
        << none.out;
}

}  // namespace
}  // namespace zel
