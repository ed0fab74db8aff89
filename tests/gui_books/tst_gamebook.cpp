// The GUI book inside real games of the game controller (scripted engines, fake clock),
// and the study board's tree and book view.

#include "../gui_game/gametestsupport.h"
#include "game/gamebook.h"
#include "game/studyboard.h"

#include <QTest>

namespace {
// Plays real games on the game controller with a small opening book hooked in, an engine that
// gives no answer and a clock that moves only when told, so a reply on the board can only be the
// book's. The game tests start a game, play the person's move, advance the clock past the book's
// delay and then look at the move history and the number of engine requests. The last two tests
// need no controller: they walk a study board through a move tree and check the candidates and
// arrows it draws from a book.
const QByteArray kBook = "e2e4 e7e5\ne2e4 c7c5\ne2e4 e7e5 g1f3\n# comment\ne2e4 e7e5 junk\n";

// An empty optional means no reply, so a move request stays unanswered and can be counted while
// the game waits.
ScriptedEngineClient::Responder silent()
{
    return [](const ScriptedEngineClient::Request &) { return std::optional<ScriptedEngineClient::Reply>(); };
}

// The fixture and the book are declared before gameBook, which is built over them, so they exist
// first and are destroyed after it.
struct BookGame {
    GameFixture f;
    GuiBook book;
    std::unique_ptr<GameBook> gameBook;
    QStringList log;

    explicit BookGame(int depth = 16, int variety = 0)
    {
        // The line ending in junk adds nothing to the counts: e2e4 comes out at 3 and e7e5 at 2,
        // where counting that line would give 4 and 3.
        book.loadText(kBook);
        f.session->settings().gui_book_enabled = true;
        f.session->settings().gui_book_depth = depth;
        f.session->settings().gui_book_variety = variety;
        f.engine->setResponder(silent());
        gameBook = std::make_unique<GameBook>(*f.game, book, f.clock, [this](const QString &l) { log << l; });
        // A fixed draw of 0 makes each game repeatable; tests that need other rolls replace this
        // function after construction.
        gameBook->randomBelow = [](int) { return 0; };
        gameBook->installInto(f.game->hooks());
    }
    // Cancelled requests and those of other kinds are left out, so the result is the number of
    // times the engine was really given the turn. Each comparison adds 0 or 1.
    int moveRequests() const
    {
        int n = 0;
        for (const auto &r : f.engine->requests())
            n += r.kind == ScriptedEngineClient::Request::Move && !r.cancelled;
        return n;
    }
};
}  // namespace

class TestGameBook : public QObject {
    Q_OBJECT
private slots:
    void bookAnswersAfter160MsThenHandsOff()
    {
        BookGame g;
        g.f.game->start_new_game();
        QVERIFY(g.f.play("e2e4"));
        // The book holds the turn: the engine is not asked, the clock stands.
        QCOMPARE(g.moveRequests(), 0);
        QVERIFY(g.f.game->state().is_engine_thinking);
        QVERIFY(!g.f.game->clock().running());
        // One millisecond short of the delay: only the person's move may be there, and the next
        // single step to 160 brings the reply.
        g.f.clock.advance(159);
        QCOMPARE(g.f.game->state().move_history.size(), 1);
        g.f.clock.advance(1);
        QCOMPARE(g.f.game->state().move_history, (QStringList{"e2e4", "e7e5"}));  // the main move (count 2)
        QVERIFY(!g.f.game->state().is_engine_thinking);
        QVERIFY(g.gameBook->player().handoffPending());
        // Out of book: the engine gets the turn with the whole history.
        QVERIFY(g.f.play("d2d4"));
        QCOMPARE(g.moveRequests(), 1);
        QCOMPARE(g.f.engine->lastMoveRequest()->moves, (QStringList{"e2e4", "e7e5", "d2d4"}));
        // The hand-off check finds the engine's request running and does nothing more.
        g.f.clock.advance(1300);
        QCOMPARE(g.moveRequests(), 1);
    }

    // The person takes black, so the book must answer the empty history at the start of the game,
    // with no move by the person to trigger it.
    void bookOpensForTheEngineWithWhite()
    {
        BookGame g;
        g.f.game->on_color_changed("black");
        g.f.game->start_new_game();
        QCOMPARE(g.moveRequests(), 0);
        g.f.clock.advance(160);
        QCOMPARE(g.f.game->state().move_history, QStringList{"e2e4"});
    }

    // Depth is compared with the half-moves already played. After e2e4 that is 1, so depth 2 still
    // allows a reply and depth 1 does not. Variety is a percentage the first draw must stay below:
    // 0 is below 100 and picks c7c5, while 50 is not below 30 and keeps the main move e7e5.
    void depthVarietyAndSwitch_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("variety");
        QTest::addColumn<int>("random");
        QTest::addColumn<QString>("reply");  // empty: the engine was asked
        QTest::newRow("main move") << true << 16 << 0 << 0 << "e7e5";
        QTest::newRow("variety draws the alternative") << true << 16 << 100 << 0 << "c7c5";
        QTest::newRow("variety roll above the percentage") << true << 16 << 30 << 50 << "e7e5";
        QTest::newRow("inside the depth") << true << 2 << 0 << 0 << "e7e5";
        QTest::newRow("at the depth") << true << 1 << 0 << 0 << "";
        QTest::newRow("book switched off") << false << 16 << 0 << 0 << "";
    }
    void depthVarietyAndSwitch()
    {
        QFETCH(bool, enabled);
        QFETCH(int, depth);
        QFETCH(int, variety);
        QFETCH(int, random);
        QFETCH(QString, reply);
        BookGame g(depth, variety);
        // Set after construction because the fixture's constructor switches the book on.
        g.f.session->settings().gui_book_enabled = enabled;
        // The first draw decides "alternative or not", the next one picks among the others.
        auto draws = std::make_shared<QList<int>>(QList<int>{random, 0});
        // The list is shared through a pointer because the lambda's own captures are const, yet
        // each call has to take a value off the list. Once it is empty, further draws give 0.
        g.gameBook->randomBelow = [draws](int) { return draws->isEmpty() ? 0 : draws->takeFirst(); };
        g.f.game->start_new_game();
        QVERIFY(g.f.play("e2e4"));
        // Past the 160 ms delay, so a book move that was going to come has been played by now.
        g.f.clock.advance(200);
        if (reply.isEmpty()) {
            QCOMPARE(g.moveRequests(), 1);
            QCOMPARE(g.f.game->state().move_history.size(), 1);
        } else {
            QCOMPARE(g.moveRequests(), 0);
            QCOMPARE(g.f.game->state().move_history.last(), reply);
        }
    }

    void chess960AndTwoPeopleNeverUseTheBook()
    {
        BookGame g;
        g.f.game->on_mode_changed("human_vs_human");
        g.f.game->start_new_game();
        QVERIFY(g.f.play("e2e4"));
        g.f.clock.advance(500);
        QCOMPARE(g.f.game->state().move_history.size(), 1);
        QVERIFY(!g.gameBook->controlsTurn());

        BookGame c;
        QVERIFY(c.f.game->on_chess960_changed(true));
        // With the person as black the engine side is to move at once, so the request shows up
        // without a move being played first.
        c.f.game->on_color_changed("black");
        c.f.game->start_new_game();
        QVERIFY(c.f.game->state().current_chess960_active);
        c.f.clock.run_due();
        QCOMPARE(c.moveRequests(), 1);  // the engine, not the book
    }

    void newGameDropsTheQueuedMove()
    {
        BookGame g;
        g.f.game->start_new_game();
        QVERIFY(g.f.play("e2e4"));
        QVERIFY(g.gameBook->player().movePending());
        g.f.game->start_new_game();  // cancels the game's engine activity, the book included
        QVERIFY(!g.gameBook->player().movePending());
        // Far beyond the 160 ms at which the old reply was due; a surviving timer would put e7e5
        // into the new, empty game.
        g.f.clock.advance(2000);
        QVERIFY(g.f.game->state().move_history.isEmpty());
    }

    // The book is asked again when the delay ends, not only when the move is queued. A refusal at
    // that point must pass the turn on, or the game would wait for a move that nobody is going to
    // make.
    void queuedMoveThatNoLongerFitsReturnsTheTurnToTheEngine()
    {
        BookGame g;
        g.f.game->start_new_game();
        QVERIFY(g.f.play("e2e4"));
        // The book stops answering for this side before the move is due (switched off).
        g.f.session->settings().gui_book_enabled = false;
        g.f.clock.advance(160);
        QVERIFY(g.log.contains(" [Book] queued continuation unavailable; returning control to engine"));
        QCOMPARE(g.moveRequests(), 1);
        QVERIFY(g.f.game->state().is_engine_thinking);
        QCOMPARE(g.f.game->state().move_history.size(), 1);
    }

    void handoffFinishesAStuckAnimation()
    {
        BookGame g;
        g.f.view.holdAnimations = true;
        g.f.game->start_new_game();
        QVERIFY(g.f.play("e2e4"));
        // Dropping the held callback and completing the transition directly leaves only the book
        // move's animation stuck.
        g.f.view.heldAnimations.clear();  // the person's own move: finished by hand below
        g.f.game->complete_move_transition();
        QCOMPARE(g.f.game->state().move_history.size(), 1);
        g.f.clock.advance(160);
        QCOMPARE(g.f.game->state().move_history.size(), 2);
        QVERIFY(g.f.game->state().move_transition_pending);  // the book move's animation never ends
        // The hand-off check comes 1200 ms after the book move and completes the transition
        // itself; without that the person could not move again.
        g.f.clock.advance(1200);
        QVERIFY(!g.f.game->state().move_transition_pending);
        QVERIFY(g.log.contains(" [Book] move transition watchdog completed hand-off"));
        QVERIFY(g.f.game->is_person_turn());
        QVERIFY(g.f.play("g1f3"));  // the person can go on
    }

    // The general switch is off here, so the reply depends on the callback accepting this
    // opponent's id.
    void externalEngineThatAskedForTheBook()
    {
        BookGame g;
        g.f.session->settings().gui_book_enabled = false;
        g.f.game->set_external_opponent(QStringLiteral("ext_1"));
        g.gameBook->externalUsesMainBook = [](const QString &id) { return id == QLatin1String("ext_1"); };
        g.f.game->start_new_game();
        QVERIFY(g.f.play("e2e4"));
        g.f.clock.advance(160);
        QCOMPARE(g.f.game->state().move_history.last(), QStringLiteral("e7e5"));
    }

    void studyTreeFollowsOrAddsVariations()
    {
        StudyBoard s;
        s.begin(QString(), true, QDate(2026, 1, 2));
        QCOMPARE(s.game().header("Event"), QStringLiteral("ZEL Opening Book Study"));
        QCOMPARE(s.game().header("Date"), QStringLiteral("2026.01.02"));
        QCOMPARE(s.game().header("White"), QStringLiteral("Book Study"));
        // Parses against the board as it stands at each call and dereferences the result
        // unchecked, so the text must be a valid move in the current position.
        auto play = [&s](const char *uci) { return s.play(*s.board().parseUci(QString::fromLatin1(uci))); };
        QVERIFY(play("e2e4"));
        QVERIFY(play("e7e5"));
        QVERIFY(s.back());
        QVERIFY(play("c7c5"));  // a variation beside e7e5
        // The root's main continuation is the e2e4 node, and its two children are e7e5 and c7c5.
        QCOMPARE(s.game().root()->mainContinuation()->variations().size(), size_t(2));
        QVERIFY(s.back());
        QVERIFY(play("e7e5"));  // follows the existing node
        QCOMPARE(s.game().root()->mainContinuation()->variations().size(), size_t(2));
        QCOMPARE(s.history(), (QStringList{"e2e4", "e7e5"}));
        QCOMPARE(s.sanHistory(), (QStringList{"e4", "e5"}));
        // Parsed on a fresh starting board, where the move is valid, so that the refusal comes
        // from play() and not from the parser.
        QVERIFY(!s.play(*ChessBoard().parseUci("e2e4")));  // not legal here (the pawn has gone)
        s.reset();
        QVERIFY(s.history().isEmpty());
        // At the root there is no move to take back, and back() reports that with false.
        QVERIFY(!s.back());
    }

    void studyBookViewCandidatesArrowsAndLimit()
    {
        GuiBook book;
        book.loadText(kBook);
        StudyBoard s;
        s.begin(QString(), true);
        auto v = s.bookView(book, 16);
        QCOMPARE(v.candidates.size(), 1);
        QCOMPARE(StudyBoard::buttonText(v.candidates[0]), QStringLiteral("e4   (3)"));
        QVERIFY(s.play(*s.board().parseUci("e2e4")));
        v = s.bookView(book, 16);
        QCOMPARE(v.candidates.size(), 2);
        QCOMPARE(v.candidates[0].uci, QStringLiteral("e7e5"));
        QCOMPARE(v.candidates[0].count, 2);
        QCOMPARE(v.candidates[1].san, QStringLiteral("c5"));
        QCOMPARE(v.halfMoves, 1);
        const auto arrows = StudyBoard::arrows(s.board(), v.candidates);
        QCOMPARE(arrows.size(), 2);
        // Squares count from a1 = 0 along the ranks: e7 is 6 * 8 + 4 = 52 and e5 is 4 * 8 + 4 =
        // 36.
        QCOMPARE(arrows[0], (BoardArrow{52, 36, "#147fc4", 0}));  // e7 -> e5
        QCOMPARE(arrows[1].color, QStringLiteral("#4c9ed1"));
        // At the depth: no candidates, the limit message.
        v = s.bookView(book, 1);
        // One half-move has been played and the limit is 1, so the same position that gave two
        // candidates at depth 16 now gives none.
        QVERIFY(v.candidates.isEmpty());
        QCOMPARE(v.statusKey, QStringLiteral("opening_study_limit"));
        // Out of book.
        QVERIFY(s.play(*s.board().parseUci("a7a6")));
        v = s.bookView(book, 16);
        QVERIFY(v.candidates.isEmpty());
        QCOMPARE(v.statusKey, QStringLiteral("opening_study_out_of_book"));
        // Castling arrows show the king's two-square step; at most ten arrows.
        GuiBook wide;
        QByteArray text;
        // Twelve different first moves, two more than the arrow limit, so the cap has something to
        // cut.
        for (const char *m : {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "d2d4"})
            text += QByteArray(m) + '\n';
        wide.loadText(text);
        StudyBoard w;
        w.begin(QString(), true);
        QCOMPARE(StudyBoard::arrows(w.board(), w.bookView(wide, 16).candidates).size(), 10);
        const ChessBoard castle = *ChessBoard::fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        // The same castling move in both spellings, king to g1 and king onto its own rook on h1.
        // Both arrows must end on g1, which is square 6, and not on h1, which is 7.
        const auto ks = StudyBoard::arrows(castle, {{"e1g1", "O-O", 1}, {"e1h1", "O-O", 1}});
        QCOMPARE(ks[0].to, 6);
        QCOMPARE(ks[1].to, 6);
    }
};

// Runs with a core application only, which is enough because no widget or window is created here.
QTEST_GUILESS_MAIN(TestGameBook)
#include "tst_gamebook.moc"
