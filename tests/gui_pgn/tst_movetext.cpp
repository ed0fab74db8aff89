// The move list as a player reads it: comments without their commands, NAG symbols,
// figurines, the compact and the fixed layout, and a comment edited through its text only.
#include "persistence/movetext.h"
#include "persistence/pgnbrowser.h"
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"
#include "fakeclocksource.h"
#include "movelistsupport.h"

#include <QTest>

#include <functional>

// Checks how a PGN comment is divided into words and bracketed commands, how the words can be
// replaced while the commands stay, and how a game tree becomes the segments of a move list. Qt
// Test calls each _data function first and then runs the slot of the same name once per row. The
// last slot joins these paths: it edits comments through a browser, writes the game as PGN, reads
// it again and renders the result.
class TestMoveText : public QObject {
    Q_OBJECT
private slots:
    void commentsSplitIntoTextAndCommands_data();
    void commentsSplitIntoTextAndCommands();
    void editedTextKeepsTheCommands_data();
    void editedTextKeepsTheCommands();
    void nagSymbolsAndFigurines();
    void compactAndFixedLists_data();
    void compactAndFixedLists();
    void editAndSaveKeepsTheCommands();
};

void TestMoveText::commentsSplitIntoTextAndCommands_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("clock only") << "[%clk 0:00:55]" << "" << QStringList{"[%clk 0:00:55]"};
    QTest::newRow("own review commands") << "[%eval 0.30] [%zelclass review_best] [%zelbest e2e4] ZEL best: e4"
                                         << "ZEL best: e4"
                                         << QStringList{"[%eval 0.30]", "[%zelclass review_best]", "[%zelbest e2e4]"};
    // Taking out the three commands leaves two pieces of text. Their runs of blanks and the line
    // break shrink to single blanks, and the commands keep the order in which they stood.
    QTest::newRow("other programs' commands around the text")
        << "[%csl Ge4,Rd5]Strong   centre\n[%cal Gg1f3] move [%emt 0:00:03]" << "Strong centre move"
        << QStringList{"[%csl Ge4,Rd5]", "[%cal Gg1f3]", "[%emt 0:00:03]"};
    QTest::newRow("text only") << "  a quiet   move " << "a quiet move" << QStringList{};
    // A command needs its closing bracket. Without one the characters stay visible as text, so
    // nothing the comment holds is lost.
    QTest::newRow("unclosed command stays text") << "see [%clk 0:00" << "see [%clk 0:00" << QStringList{};
    QTest::newRow("square brackets without %") << "[plan] Nd5" << "[plan] Nd5" << QStringList{};
    QTest::newRow("empty") << "" << "" << QStringList{};
}

void TestMoveText::commentsSplitIntoTextAndCommands()
{
    QFETCH(QString, comment);
    const pgn::CommentParts parts = pgn::splitComment(comment);
    QTEST(parts.text, "text");
    QTEST(parts.commands, "commands");
}

void TestMoveText::editedTextKeepsTheCommands_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("commands after the text") << "Good. [%clk 0:09:58] [%zelclass review_good]" << "Very good."
                                             << "Very good. [%clk 0:09:58] [%zelclass review_good]";
    // The new text is trimmed and takes the place of the old text, so here it lands after the
    // command.
    QTest::newRow("commands before the text") << "[%clk 0:09:58] Good." << " Better " << "[%clk 0:09:58] Better";
    QTest::newRow("both sides") << "[%clk 0:01:00] old [%cal Ge2e4]" << "new" << "[%clk 0:01:00] new [%cal Ge2e4]";
    QTest::newRow("text added to commands only") << "[%clk 0:00:55]" << "Time trouble" << "[%clk 0:00:55] Time trouble";
    // A text of blanks only counts as removal. The command is left alone, without the blank that
    // had separated it from the text.
    QTest::newRow("text removed") << "Oops [%eval -1.20]" << "   " << "[%eval -1.20]";
    QTest::newRow("no commands") << "old" << "new" << "new";
    // The new text equals what splitting the old comment shows, so the comment comes back
    // character for character, double blanks included.
    QTest::newRow("unchanged text keeps the comment as written")
        << "[%clk 0:00:55]  two   blanks" << "two blanks" << "[%clk 0:00:55]  two   blanks";
}

void TestMoveText::editedTextKeepsTheCommands()
{
    QFETCH(QString, comment);
    QFETCH(QString, text);
    QTEST(pgn::replaceCommentText(comment, text), "result");
}

// Codes 1 to 7 are marks on the move itself. The other known codes have a symbol but are no move
// mark, and unknown or negative codes give an empty string instead of failing.
void TestMoveText::nagSymbolsAndFigurines()
{
    const struct {
        int nag;
        const char *symbol;
        bool mark;
    } nags[] = {{1, "!", true},  {2, "?", true},   {3, "!!", true},  {4, "??", true},     {5, "!?", true},
                {6, "?!", true}, {7, "□", true},   {10, "=", false}, {13, "∞", false},    {14, "+=", false},
                {15, "=+", false}, {16, "±", false}, {17, "∓", false}, {18, "+-", false}, {19, "-+", false},
                {146, "N", false}, {0, "", false},  {9, "", false},   {255, "", false},    {-3, "", false}};
    for (const auto &n : nags) {
        QCOMPARE(pgn::nagSymbol(n.nag), QString::fromUtf8(n.symbol));
        QCOMPARE(pgn::nagIsMoveMark(n.nag), n.mark);
    }
    // Only upper-case piece letters change, the promotion piece included, so the file letter in
    // bxa1=N stays a "b". SAN does not name the side to move, which is why one set of glyphs
    // serves both colours.
    const struct {
        const char *san, *figurine;
    } moves[] = {{"Nf3", "♞f3"}, {"exd5", "exd5"}, {"O-O-O+", "O-O-O+"}, {"e8=Q#", "e8=♛#"},
                 {"Rad1", "♜ad1"}, {"Bxb7", "♝xb7"}, {"Kh1", "♚h1"}, {"bxa1=N", "bxa1=♞"}};
    for (const auto &m : moves)
        QCOMPARE(pgn::figurineSan(QString::fromLatin1(m.san)), QString::fromUtf8(m.figurine));
}

void TestMoveText::compactAndFixedLists_data()
{
    QTest::addColumn<QByteArray>("pgn");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("figurines");
    QTest::addColumn<QString>("list");
    // Three rows share this game, so the differences between their expected lists come from the
    // style alone.
    const QByteArray annotated = "[Result \"1-0\"]\n\n1. e4 {[%clk 0:09:58]} e5 {Solid. [%clk 0:09:57] [%zelclass review_good]} "
                                 "2. Nf3 $1 {[%evp 10,20]} Nc6 $6 $14 3. Bb5 {Spanish [%eval 0.25]} (3. Bc4 Bc5) a6 1-0";
    // $6 is a move mark and sticks to the move, while $14 follows after a blank: "Nc6?! +=". The
    // variation interrupts the pair, so Black's move gets its number again as "3... a6".
    QTest::newRow("compact: pairs, commands hidden, NAGs")
        << annotated << false << false
        << "1. e4 e5 Solid.\n2. Nf3! Nc6?! +=\n3. Bb5 Spanish (3. Bc4 Bc5) 3... a6  1-0";
    QTest::newRow("compact with figurines")
        << annotated << false << true << "1. e4 e5 Solid.\n2. ♞f3! ♞c6?! +=\n3. ♝b5 Spanish (3. ♝c4 ♝c5) 3... a6  1-0";
    // Every White move here is followed by a comment, so each Black move starts a line of its own
    // with "...". Commands stay visible inside the braces.
    QTest::newRow("fixed keeps the comments whole")
        << annotated << true << false
        << "1. e4 {[%clk 0:09:58]}\n   ... e5 {Solid. [%clk 0:09:57] [%zelclass review_good]}\n"
           "------------------------\n2. Nf3! {[%evp 10,20]}\n   ... Nc6?! +=\n"
           "------------------------\n3. Bb5 {Spanish [%eval 0.25]}\n    (3. Bc4 Bc5)\n   ... a6\n 1-0";
    // A hidden comment must not count as an interruption, otherwise Black's reply would read "1...
    // d5". The result "*" is not printed either.
    QTest::newRow("compact: a comment of commands only leaves no trace")
        << QByteArray("1. d4 {[%clk 0:10:00]} d5 {[%clk 0:10:00]} 2. c4 {[%clk 0:09:59]} *") << false << false
        << "1. d4 d5\n2. c4 ";
    // The numbering starts from the FEN's move number, 30. Black's first move closes that line,
    // and 31 opens the next pair.
    QTest::newRow("compact from a position with Black to move")
        << QByteArray("[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 30\"]\n\n30... Kd7 31. e4 Ke6 *") << false << false
        << "30... Kd7\n31. e4 Ke6 ";
}

void TestMoveText::compactAndFixedLists()
{
    QFETCH(QByteArray, pgn);
    QFETCH(bool, fixed);
    QFETCH(bool, figurines);
    const PgnGame game = readOne(pgn);
    const MoveListStyle style = fixed ? MoveListStyle::fixedFormat(figurines) : MoveListStyle::compact(figurines);
    const auto segments = pgn::moveListSegments(game, nullptr, style, false, QStringLiteral("Normal"));
    QTEST(joined(segments), "list");
    // Every move stays a clickable segment of its node, whatever the layout.
    int moves = 0;
    for (const MoveListSegment &s : segments)
        if (s.kind == MoveListSegment::Move) {
            // The node is what ties a segment to its place in the game tree, so a move without one
            // fails at once.
            QVERIFY(s.node);
            ++moves;
        }
    // The lambda calls itself through the std::function. It must capture it by reference, because
    // count has no value yet when the capture is made.
    const std::function<int(const PgnNode *)> count = [&count](const PgnNode *n) {
        int below = 0;
        for (const PgnNode *child : n->variations())
            below += 1 + count(child);
        return below;
    };
    // The root holds no move and is not counted. The annotated game gives 6 main-line moves plus 2
    // in the variation, 8 in all, so a lost or doubled segment shows up here.
    const int nodes = count(game.root());
    QCOMPARE(moves, nodes);
}

void TestMoveText::editAndSaveKeepsTheCommands()
{
    // Loaded from another program: its commands and ours beside a few words.
    FakeClockSource clock;
    PgnBrowser b(clock, {});
    b.setGame(readOne("1. e4 {[%clk 0:00:55] Fine [%cal Ge2e4]} e5 {[%eval 0.20] [%zelclass review_best]} *"));
    b.forward();
    const PgnNode *e4 = b.current();
    QCOMPARE(pgn::splitComment(e4->comment).text, QStringLiteral("Fine"));  // what the editor shows
    // A closing brace would end a PGN comment early, so this text also tests what the writer does
    // with braces. That is why only the beginning of the text is compared below.
    QVERIFY(b.editComment(pgn::replaceCommentText(e4->comment, QStringLiteral("The best first move {by test}"))));
    b.forward();
    QVERIFY(b.editComment(pgn::replaceCommentText(b.current()->comment, QStringLiteral("Symmetry"))));

    // Going through written text shows that the edits survive in the file format and not just in
    // the tree in memory.
    const PgnGame again = readOne(pgn::writeGame(b.game()).toUtf8());
    const auto line = again.mainLine();
    QCOMPARE(line.size(), size_t(2));
    const pgn::CommentParts first = pgn::splitComment(line[0]->comment);
    QVERIFY2(first.text.startsWith(QStringLiteral("The best first move")), qPrintable(line[0]->comment));
    QCOMPARE(first.commands, (QStringList{"[%clk 0:00:55]", "[%cal Ge2e4]"}));
    const pgn::CommentParts second = pgn::splitComment(line[1]->comment);
    QCOMPARE(second.text, QStringLiteral("Symmetry"));
    QCOMPARE(second.commands, (QStringList{"[%eval 0.20]", "[%zelclass review_best]"}));
    // The compact list reads only the words.
    QCOMPARE(joined(pgn::moveListSegments(again, nullptr, MoveListStyle::compact(false), false, QStringLiteral("Normal"))),
             QStringLiteral("1. e4 ") + first.text + QStringLiteral(" 1... e5 Symmetry "));
}

QTEST_GUILESS_MAIN(TestMoveText)
#include "tst_movetext.moc"
