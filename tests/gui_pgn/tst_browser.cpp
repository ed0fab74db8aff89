// Browsing a loaded game: navigation, playback on the fake clock, comments, the move list.
#include "persistence/pgnbrowser.h"
#include "persistence/pgnreader.h"
#include "fakeclocksource.h"
#include "movelistsupport.h"

#include <QTest>

// Drives a PgnBrowser over short games given as PGN text and compares what it reports through its
// hooks, and what it returns, with expected values. Time moves only when a test advances the fake
// clock, so playback steps fall on exact milliseconds. Variables captured by the hooks are
// declared ahead of the browser, so they outlive it. Two tests need no browser object: the sounds
// come from a static function, and the nested move list from pgn::moveListSegments.
class TestBrowser : public QObject {
    Q_OBJECT
private slots:
    void navigation();
    void playbackOnTheFakeClock();
    void soundsOfMoves_data();
    void soundsOfMoves();
    void commentEditing();
    void moveListFormats();
    void nestedVariationsInTheMoveList();
    void studyMovesFollowOrAddVariations();
};

// The recorded plies tell a repeated report from a silent step. back() at the start reports ply 0
// once more, while forward() at the end of a variation reports nothing, so ten calls leave nine
// entries.
void TestBrowser::navigation()
{
    FakeClockSource clock;
    QList<int> shown;
    PgnBrowser b(clock, {[&](const PgnNode *n) { shown << n->ply(); }, {}, {}, {}, {}, {}});
    b.setGame(readOne("1. e4 e5 (1... c5 2. Nf3) 2. Nf3 Nc6 *"));
    b.end();
    b.back();
    b.back();
    b.forward();
    b.start();
    b.back();  // at the start: stays
    b.forward();
    // Index 0 is the main continuation e5, so index 1 is 1... c5. Its Nf3 is ply 3, the last entry
    // expected below.
    const PgnNode *c5 = b.game().root()->mainContinuation()->variations()[1];
    b.select(c5->mainContinuation());
    b.forward();  // end of the variation: stays
    QCOMPARE(shown, QList<int>({0, 4, 3, 2, 3, 0, 0, 1, 3}));
    QCOMPARE(b.current(), c5->mainContinuation());
}

void TestBrowser::playbackOnTheFakeClock()
{
    FakeClockSource clock;
    QStringList sounds, spoken;
    QList<bool> states;
    bool allowed = true;
    PgnBrowserHooks hooks;
    hooks.playback_allowed = [&] { return allowed; };
    // Three seconds a move put the first step at 3000 ms: nothing is spoken at 2999, e4 at 3000,
    // and another 6000 ms bring d5 and exd5.
    hooks.playback_seconds = [] { return 3; };
    hooks.play_sound = [&](const QString &s) { sounds << s; };
    hooks.speak = [&](const QString &s) { spoken << s; };
    hooks.playback_changed = [&](bool on) { states << on; };
    PgnBrowser b(clock, hooks);
    b.setGame(readOne("1. e4 d5 2. exd5 Qxd5 3. Nc3 *"));
    b.end();
    b.togglePlayback();  // at the end: starts from the beginning
    QVERIFY(b.playing());
    // The jump back to the root happens at once, before the first interval has passed.
    QCOMPARE(b.current(), b.game().root());
    clock.advance(2999);
    QVERIFY(spoken.isEmpty());
    clock.advance(1);
    QCOMPARE(spoken, QStringList({"e4"}));
    clock.advance(6000);
    QCOMPARE(spoken, QStringList({"e4", "d5", "exd5"}));
    QCOMPARE(sounds, QStringList({"move-self", "move-self", "capture"}));
    b.back();  // any navigation stops playback
    QVERIFY(!b.playing());
    clock.advance(10000);
    QCOMPARE(spoken.size(), 3);
    // Playback resumes at ply 2, because back() left exd5. The three remaining moves take 9000 of
    // the 15000 ms, and the rest gives playback time to stop by itself.
    b.togglePlayback();
    clock.advance(3000 * 5);
    QCOMPARE(spoken.last(), QStringLiteral("Nc3"));
    QVERIFY(!b.playing());  // stopped at the end
    // Each run gives one true and one false: the first false comes from back(), the second from
    // running out of moves.
    QCOMPARE(states, QList<bool>({true, false, true, false}));
    allowed = false;  // a game started meanwhile
    b.start();
    // The permission hook is asked when playback is started, so changing the captured variable is
    // enough to refuse it.
    b.togglePlayback();
    QVERIFY(!b.playing());
}

// Qt Test runs soundsOfMoves() once for each row added here. A row needs a FEN and a UCI move that
// parse, because the test dereferences both optionals directly.
void TestBrowser::soundsOfMoves_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("uci");
    QTest::addColumn<QStringList>("sounds");
    QTest::newRow("quiet") << ChessBoard::StartFen << "g1f3" << QStringList{"move-self"};
    QTest::newRow("castle") << "4k3/8/8/8/8/8/8/4K2R w K - 0 1" << "e1g1" << QStringList{"castle"};
    QTest::newRow("check") << "4k3/8/8/8/8/8/8/4K2R w - - 0 1" << "h1h8" << QStringList{"move-check"};
    // The new queen on b8 also checks the king on e8 across the empty c8 and d8, yet no check
    // sound is expected: the capture takes precedence, and the promotion adds a second sound.
    QTest::newRow("capture promotion") << "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1" << "a7b8q"
                                       << QStringList{"capture", "promote"};
    QTest::newRow("promotion") << "4k3/P7/8/8/8/8/8/4K3 w - - 0 1" << "a7a8n" << QStringList{"move-self", "promote"};
}

void TestBrowser::soundsOfMoves()
{
    QFETCH(QString, fen);
    QFETCH(QString, uci);
    QFETCH(QStringList, sounds);
    const ChessBoard b = *ChessBoard::fromFen(fen);
    QCOMPARE(PgnBrowser::soundsFor(b, *b.parseUci(uci)), sounds);
}

void TestBrowser::commentEditing()
{
    FakeClockSource clock;
    // Hooks may be left empty; loading and stepping must work without callbacks.
    PgnBrowser b(clock, {});
    QVERIFY(!b.editComment(QStringLiteral("x")));  // no game
    b.setGame(readOne("1. e4 e5 *"));
    QVERIFY(!b.editComment(QStringLiteral("x")));  // the start is no move
    b.forward();
    QVERIFY(b.editComment(QStringLiteral("  the king's pawn  ")));
    QCOMPARE(b.game().root()->mainContinuation()->comment, QStringLiteral("the king's pawn"));
}

void TestBrowser::moveListFormats()
{
    FakeClockSource clock;
    PgnBrowser b(clock, {});
    b.setGame(readOne("[Result \"1/2-1/2\"]\n\n1. e4 {best   by\ntest} e5 (1... c5 2. Nf3) 2. Nf3 1/2-1/2"));
    b.forward();
    // The run of blanks and the line break inside the comment become single spaces. No path line
    // appears although the second argument allows it, because e4 is on the main line.
    const auto plain = b.moveList(false, true, QStringLiteral("Draw agreed"));
    // The variation follows the move it replaces, in parentheses.
    QCOMPARE(joined(plain), QStringLiteral("1. e4 {best by test} e5 (1... c5 2. Nf3) 2. Nf3  1/2-1/2 {Draw agreed}"));
    const auto current = std::count_if(plain.begin(), plain.end(), [](const MoveListSegment &s) { return s.current; });
    QCOMPARE(current, 1);
    // The fixed layout puts main-line moves on lines of their own. The termination "Normal" adds
    // no braces after the result.
    QCOMPARE(joined(b.moveList(true, true, QStringLiteral("Normal"))),
             QStringLiteral("1. e4 {best by test}\n   ... e5\n    (1... c5 2. Nf3)\n------------------------\n2. Nf3\n 1/2-1/2"));
    const PgnNode *c5 = b.game().root()->mainContinuation()->variations()[1];
    b.select(c5->mainContinuation());
    const auto withPath = b.moveList(false, true, QStringLiteral("Normal"));
    // Off the main line, a line starting with -> spells out the moves from the start to the shown
    // node, ahead of the result.
    QCOMPARE(joined(withPath),
             QStringLiteral("1. e4 {best by test} e5 (1... c5 2. Nf3) 2. Nf3 \n-> 1.e4 1...c5 2.Nf3 1/2-1/2"));
    // The variation's moves select their nodes; the shown one is marked.
    std::vector<const MoveListSegment *> sideMoves;
    // The main line has depth 0 and the variation depth 1, so the filter leaves c5 and its Nf3.
    // The path line must add no Move segment of depth 1, or the count would exceed two.
    for (const MoveListSegment &seg : withPath)
        if (seg.kind == MoveListSegment::Move && seg.depth == 1)
            sideMoves.push_back(&seg);
    QCOMPARE(sideMoves.size(), size_t(2));
    QCOMPARE(sideMoves[0]->node, c5);
    QVERIFY(!sideMoves[0]->current);
    QCOMPARE(sideMoves[1]->node, c5->mainContinuation());
    QVERIFY(sideMoves[1]->current);
    QVERIFY(!joined(b.moveList(false, false, QStringLiteral("Normal"))).contains(QStringLiteral("->")));
}

void TestBrowser::nestedVariationsInTheMoveList()
{
    // A variation inside a variation, a comment opening a variation, Black's move numbered
    // again after a variation and after a comment inside one, alternatives of White's move.
    const PgnGame game = readOne("1. e4 (1. d4 {queen} d5 (1... Nf6 2. c4) 2. c4) 1... e5 "
                                 "(1... c5 2. Nf3 ({sharp} 2. c3 d5) 2... d6) 2. Nf3 *");
    QCOMPARE(joined(pgn::moveListSegments(game, nullptr, false, false, QStringLiteral("Normal"))),
             QStringLiteral("1. e4 (1. d4 {queen} 1... d5 (1... Nf6 2. c4) 2. c4) 1... e5 "
                            "(1... c5 2. Nf3 ({sharp} 2. c3 d5) 2... d6) 2. Nf3 "));
    // Here the variations of main-line moves get indented lines, while nested ones stay inside the
    // line of their parent.
    const auto fixed = pgn::moveListSegments(game, nullptr, true, false, QStringLiteral("Normal"));
    QCOMPARE(joined(fixed), QStringLiteral("1. e4\n    (1. d4 {queen} 1... d5 (1... Nf6 2. c4) 2. c4)\n   ... e5\n"
                                           "    (1... c5 2. Nf3 ({sharp} 2. c3 d5) 2... d6)\n"
                                           "------------------------\n2. Nf3\n"));
    // Depth counts the nesting: the main line is 0, d4 and c5 are 1, Nf6 and c3 are 2.
    int deepest = 0;
    for (const MoveListSegment &seg : fixed)
        deepest = std::max(deepest, seg.depth);
    QCOMPARE(deepest, 2);
}

// play() returns the node it shows: the existing continuation if the move is already there,
// otherwise a new variation. A null result means that nothing was changed.
void TestBrowser::studyMovesFollowOrAddVariations()
{
    FakeClockSource clock;
    int shown = 0;
    PgnBrowserHooks hooks;
    hooks.show_node = [&shown](const PgnNode *) { ++shown; };
    PgnBrowser b(clock, hooks);
    const ChessBoard start;
    QVERIFY(!b.play(*start.parseUci(QStringLiteral("e2e4"))));  // no game
    b.setGame(readOne("1. e4 e5 2. Nf3 *"));
    const PgnNode *root = b.game().root();
    const PgnNode *e4 = root->mainContinuation();
    // The main line's move is followed, not added again.
    QCOMPARE(b.play(*start.parseUci(QStringLiteral("e2e4"))), e4);
    QCOMPARE(b.current(), e4);
    QCOMPARE(root->variations().size(), size_t(1));
    // Another move adds a variation and shows it.
    const PgnNode *c5 = b.play(*b.game().board(e4).parseUci(QStringLiteral("c7c5")));
    QVERIFY(c5);
    QCOMPARE(b.current(), c5);
    QCOMPARE(e4->variations().size(), size_t(2));
    QVERIFY(!c5->isMainLine());
    QCOMPARE(b.game().mainLineUci(), (QStringList{"e2e4", "e7e5", "g1f3"}));  // the main line stays
    // An illegal move changes nothing.
    const int before = shown;
    // The move is parsed on the start board, where it is legal, so the optional holds a value and
    // the refusal comes from play() itself: at c5 the e2 pawn has already moved.
    QVERIFY(!b.play(*start.parseUci(QStringLiteral("e2e4"))));
    QCOMPARE(b.current(), c5);
    QCOMPARE(shown, before);
    // The same variation is followed the second time.
    b.select(e4);
    QCOMPARE(b.play(*b.game().board(e4).parseUci(QStringLiteral("c7c5"))), c5);
    QCOMPARE(e4->variations().size(), size_t(2));
    // A node of another tree is refused.
    PgnGame other = readOne("1. d4 *");
    QVERIFY(!other.playMove(b.game().root(), *start.parseUci(QStringLiteral("e2e4"))));
    QVERIFY(!other.playMove(nullptr, *start.parseUci(QStringLiteral("e2e4"))));
}

// Runs the slots without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestBrowser)
#include "tst_browser.moc"
