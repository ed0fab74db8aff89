// The game controller's flows against scripted engines on the fake clock. The archive,
// ratings, tournaments and review are not built into these games: the hooks stay empty
// except the archive recorder, and no rating is ever recorded here.

#include "gametestsupport.h"

#include "game/timecontrolform.h"
#include "persistence/savedgame.h"

#include <QJsonDocument>

#include <QFile>
#include <QTest>

namespace {
// Builds an engine snapshot the way the controller receives one: each value is text, so cp(-20)
// carries score_val "-20" and depth "10". Tests also compare whole snapshots with it, so a changed
// key or default depth reaches both the input and the expected value.
AnalysisInfo cp(int v, int depth = 10)
{
    return AnalysisInfo{{"score_type", "cp"}, {"score_val", QString::number(v)}, {"depth", QString::number(depth)}};
}

// Gives the same reply to every request. Even with delayMs at 0 the reply does not arrive inside
// the call that asked for it: the test has to move the fake clock with run_due() or advance()
// first.
ScriptedEngineClient::Responder always(const QString &move, const AnalysisInfo &info = {}, int delayMs = 0)
{
    // Captures by copy, because the responder is called long after the arguments of always() are
    // gone.
    return [=](const ScriptedEngineClient::Request &) {
        return std::optional<ScriptedEngineClient::Reply>(ScriptedEngineClient::Reply{move, info, delayMs, {}});
    };
}

// Replies with the next move of a list on each request.
ScriptedEngineClient::Responder sequence(QStringList moves, AnalysisInfo info = {})
{
    // The list sits behind a shared pointer so that copies of the responder use up one common
    // list. The lambda's call operator is const, so a list captured by value could not be
    // shortened here.
    auto list = std::make_shared<QStringList>(std::move(moves));
    return [list, info](const ScriptedEngineClient::Request &) -> std::optional<ScriptedEngineClient::Reply> {
        // A used-up list gives no reply at all, which leaves the engine thinking. Tests rely on
        // this to stop a game at a known move, and sequence({}) is an engine that stays silent
        // from the start.
        if (list->isEmpty())
            return std::nullopt;
        return ScriptedEngineClient::Reply{list->takeFirst(), info, 0, {}};
    };
}
}  // namespace

// Qt Test runs each private slot as a test of its own and feeds a slot from its "_data" twin where
// there is one. Each test builds its own GameFixture, often several, so that no game, clock or
// scripted engine carries over between cases. The usual path is to set the responder and the mode,
// start a game, play the person's move, let the fake clock deliver the engine's answer, and then
// check the state, the fake view and the archive recorder.
class TestGameController : public QObject {
    Q_OBJECT
private slots:
    void threefoldEndsTheGameFiftyMovesDoNot()
    {
        GameFixture f;
        f.game->on_mode_changed("human_vs_human");
        f.game->start_new_game();
        // Knights out and back: the start position stands at ply 0, again at ply 4 and for the
        // third time at ply 8. After these seven plies no position has occurred more than twice,
        // so the game must still be running.
        for (const char *m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"})
            QVERIFY(f.play(m));
        QVERIFY(!f.game->state().game_finished);
        QVERIFY(f.play("f6g8"));  // the start position for the third time
        QVERIFY(f.game->state().game_finished);
        QCOMPARE(f.game->state().last_game_result, QStringLiteral("1/2-1/2"));
        QCOMPARE(f.game->state().last_game_termination, QStringLiteral("threefold repetition"));
        // Comparing the whole list also proves that the ending reached the archive exactly once.
        QCOMPARE(f.archived, QStringList{"1/2-1/2 threefold repetition"});
        QCOMPARE(f.view.results.size(), size_t(1));

        // A hundred quiet half-moves do not end a game.
        GameFixture g;
        g.game->on_mode_changed("human_vs_human");
        // The half-move counter in this FEN is 99, so the quiet rook move makes it 100. The claim
        // then becomes possible, but the controller must not end the game by itself. No
        // start_new_game() is needed: the setup and its first move give an active game.
        QVERIFY(g.game->activate_setup_position("7k/8/8/8/8/8/8/K5R1 w - - 99 80"));
        QVERIFY(g.play("g1g2"));
        QVERIFY(g.game->state().game_active);
        QVERIFY(!g.game->state().game_finished);
        QVERIFY(g.game->board().canClaimFiftyMoves());
    }

    void engineAnswersAndJobNumbers()
    {
        GameFixture f;
        f.engine->setResponder(sequence({"e7e5"}));
        f.game->start_new_game();
        QVERIFY(f.play("e2e4"));
        // The request goes out during play(), but the scripted reply waits for the fake clock.
        // This gap is where the test can slip in an answer of its own.
        QVERIFY(f.game->state().is_engine_thinking);
        const auto req = f.engine->lastMoveRequest();
        QVERIFY(req);
        QCOMPARE(req->moves, QStringList{"e2e4"});
        QVERIFY(req->wtime >= 100 && req->btime >= 100);
        // A late answer with a stale number is ignored.
        f.game->on_engine_move_ready(req->job + 100, QStringLiteral("d7d5"), {});
        QCOMPARE(f.game->state().move_history.size(), 1);
        f.clock.run_due();
        QCOMPARE(f.game->state().move_history, (QStringList{"e2e4", "e7e5"}));
        QVERIFY(!f.game->state().is_engine_thinking);
        QCOMPARE(f.engine->optionValue("Personality"), f.game->state().current_personality.name);
    }

    void eachTurnAsksWhoPlaysTheSideAtThatMoment()
    {
        // Under a simple delay the engine is told the clock's own times (no delay added)
        // and the increment in force.
        GameFixture f;
        // The form is filled from the clock's present control, and then only the fields that
        // matter are changed. They hold text, as typed: "1" minute becomes 60000 ms below.
        TimeControlFields fields = TimeControlForm::from_clock(f.game->clock(), false);
        fields.phases = false;
        fields.simpleKind = "delay";
        fields.minutes = "1";
        fields.increment = "2";
        fields.tolerance = "0";
        QVERIFY(f.game->apply_time_control(fields));
        f.game->start_new_game();
        QVERIFY(f.play("e2e4"));
        const auto first = f.engine->lastMoveRequest();
        QVERIFY(first);
        // White moved without any fake time passing, so both sides still have the full minute. Had
        // the two-second delay been added to the time sent, this would read 62000.
        QCOMPARE(first->wtime, 60000);
        QCOMPARE(first->btime, 60000);
        QCOMPARE(first->winc, f.game->clock().increment_ms());
        QCOMPARE(first->binc, f.game->clock().increment_ms());
        // No responder is set in this game, so the test answers by hand under the job number of
        // the request. The answer still needs run_due() to arrive.
        f.engine->answer(first->job, QStringLiteral("e7e5"));
        f.clock.run_due();
        QCOMPARE(f.game->state().move_history, (QStringList{"e2e4", "e7e5"}));

        // A mode changed during the game: Black's next turn is the person's, no engine asked.
        const size_t asked = f.engine->requests().size();
        // set_game_mode() takes effect in the middle of a game, whereas on_mode_changed() is
        // refused while one runs.
        f.game->set_game_mode("human_vs_human");
        QVERIFY(f.play("d2d4"));
        QVERIFY(!f.game->state().is_engine_thinking);
        QVERIFY(f.play("d7d5"));
        QCOMPARE(f.engine->requests().size(), asked);

        // The playing engine swapped mid-game and the engine's mode back: the new client is
        // asked; an answer is taken by the job number awaited, a stale one is not.
        auto swapped = std::make_unique<ScriptedEngineClient>(&f.clock, QStringLiteral("Other"));
        // The session takes ownership of the client below, so a plain pointer is kept to read its
        // requests afterwards.
        ScriptedEngineClient *other = swapped.get();
        other->start();
        // This client is made by hand, so its answers have to be passed on to the controller here.
        // The lambda holds the fixture by reference and must not be called after the fixture is
        // gone.
        other->setGuiCallback([&f](int job, std::optional<QString> move, AnalysisInfo snap) {
            f.game->on_engine_move_ready(job, std::move(move), snap);
        });
        f.session->setPlaying(std::move(swapped));
        // This pointer still names the client that was just replaced, so it is cleared to keep the
        // rest of the test from using it.
        f.engine = nullptr;
        f.game->set_game_mode("human_vs_zel");
        QVERIFY(f.play("c2c4"));
        const auto asks = other->lastMoveRequest();
        QVERIFY(asks);
        // The request carries every move from the start of the game, not just the last one, so a
        // client that joins late can still build the position.
        QCOMPARE(asks->moves, (QStringList{"e2e4", "e7e5", "d2d4", "d7d5", "c2c4"}));
        QVERIFY(f.game->state().is_engine_thinking);
        // Moves the awaited number on by 50, which turns the number of the real request into the
        // stale one. e5d4 would be a legal capture, so its refusal rests on the number alone.
        f.game->await_engine_move(asks->job + 50);
        f.game->on_engine_move_ready(asks->job, QStringLiteral("e5d4"), {});
        QCOMPARE(f.game->state().move_history.size(), 5);
        f.game->on_engine_move_ready(asks->job + 50, QStringLiteral("c7c6"), cp(-20));
        QCOMPARE(f.game->state().move_history.last(), QStringLiteral("c7c6"));
        // Engine snapshots are stored by ply, counted from 1: c7c6 is the sixth half-move, so its
        // score is found under 6.
        QCOMPARE(f.game->state().move_uci_info.value(6), cp(-20));
        // The runner keeps its own list of moves, which has to stay in step with the one in the
        // state.
        QCOMPARE(f.game->runner().moves(), f.game->state().move_history);
        QVERIFY(!f.game->state().is_engine_thinking);
    }

    void engineOpensWhenThePersonHasBlack()
    {
        GameFixture f;
        f.engine->setResponder(sequence({"d2d4"}));
        // The colour is chosen before the game starts. The engine then has White and is asked at
        // once, without any move by the person.
        f.game->on_color_changed("black");
        f.game->start_new_game();
        QVERIFY(f.model.flipped());
        QVERIFY(f.game->clock().running());  // no grace for the engine's first move
        f.clock.run_due();
        QCOMPARE(f.game->state().move_history, QStringList{"d2d4"});
    }

    // Feeds bad answers straight into the controller under the right job number, so that the check
    // of the move itself is reached and not the check of the number.
    void illegalOrMissingEngineMovesNeverBreakTheGame()
    {
        GameFixture f;
        f.game->start_new_game();
        f.play("e2e4");
        const int job = f.engine->lastMoveRequest()->job;
        // After e2e4 it is Black's turn and e2 is empty, so the same move cannot be played again.
        f.game->on_engine_move_ready(job, QStringLiteral("e2e4"), {});  // illegal: game waits
        QCOMPARE(f.game->state().move_history.size(), 1);
        QVERIFY(f.game->state().game_active);
        QVERIFY(!f.game->state().game_finished);
        f.game->start_new_game();
        f.play("d2d4");
        // Text that names no move must leave a message for the person and the history at one ply.
        // The unreadable "zz99" below is sent under the same request number and must not add a ply
        // either.
        f.game->on_engine_move_ready(f.engine->lastMoveRequest()->job, QStringLiteral("(none)"), {});
        QVERIFY(f.view.talk.last().size() > 0);
        QCOMPARE(f.game->state().move_history.size(), 1);
        f.game->on_engine_move_ready(f.engine->lastMoveRequest()->job, QStringLiteral("zz99"), {});
        QCOMPARE(f.game->state().move_history.size(), 1);
    }

    void takebackRemovesTwoOnThePersonsTurnAndOneOnTheEngines()
    {
        GameFixture f;
        f.engine->setResponder(sequence({"e7e5"}));
        f.game->start_new_game();
        f.play("e2e4");
        f.clock.run_due();
        QCOMPARE(f.game->state().move_history.size(), 2);
        // It is the person's turn again, so taking back only the engine's e7e5 would leave the
        // engine to move. Both plies go, and the person is back before e2e4.
        f.game->takeback_move();
        QCOMPARE(f.game->state().move_history.size(), 0);
        // The FEN includes the castling rights and the move counters, so this checks that those
        // are restored too and not just the pieces.
        QCOMPARE(f.game->board().fen(), ChessBoard().fen());
        f.game->redo_move();
        QCOMPARE(f.game->state().move_history.size(), 2);
        QVERIFY(!f.game->state().is_engine_thinking);  // redo starts no search

        // On the engine's turn: one move, and its search is cancelled.
        GameFixture g;
        g.game->start_new_game();
        g.play("d2d4");
        // Fetched before the takeback, because its job number is needed afterwards to play the
        // part of a late answer.
        const auto searching = g.engine->lastMoveRequest();
        g.game->takeback_move();
        QCOMPARE(g.game->state().move_history.size(), 0);
        QVERIFY(!g.game->state().is_engine_thinking);
        // A cancelled request stays in the engine's log and is only marked there, so it can still
        // be looked up.
        QVERIFY(g.engine->requests().back().cancelled);
        g.game->on_engine_move_ready(searching->job, QStringLiteral("d7d5"), {});  // late answer ignored
        QCOMPARE(g.game->state().move_history.size(), 0);
    }

    void theClockRunsAfterTakebackAndRedoAndRedoKeepsThePliesClocks()
    {
        GameFixture f;
        f.game->on_mode_changed("human_vs_human");
        // The arguments are minutes and seconds: one minute with an increment of two seconds.
        f.game->clock().set_simple_time_control(1, 2);
        f.game->start_new_game();
        QVERIFY(f.play("e2e4"));
        f.clock.advance(3000);
        QVERIFY(f.play("e7e5"));
        f.clock.advance(1000);
        QVERIFY(f.play("g1f3"));
        const QMap<int, qint64> played = f.game->state().move_clock_history;
        // Clocks are stored by ply after the increment. Ply 1: 60000 + 2000 = 62000. Ply 2: 60000
        // - 3000 + 2000 = 59000. Ply 3: 62000 - 1000 + 2000 = 63000.
        QCOMPARE(played, (QMap<int, qint64>{{1, 62000}, {2, 59000}, {3, 63000}}));

        // Takebacks give the times as they stood when the move was made, and the side to
        // move's clock runs at once.
        f.game->takeback_move();
        QCOMPARE(f.game->state().move_history.size(), 2);
        // White had 62000 and thought for 1000 before g1f3, so the takeback gives 61000. The
        // thinking time stays spent and only the increment earned by the move is withdrawn.
        QCOMPARE(f.game->clock().time_ms(Side::White), 61000);
        f.clock.advance(500);
        QVERIFY(f.game->clock().running());
        QCOMPARE(f.game->clock().time_ms(Side::White), 60500);
        f.game->takeback_move();
        // The same rule for Black: 60000 less the 3000 used before e7e5, without the increment of
        // 2000.
        QCOMPARE(f.game->clock().time_ms(Side::Black), 57000);
        f.clock.advance(700);
        QCOMPARE(f.game->clock().time_ms(Side::Black), 56300);

        // In a game between two people each takeback or redo moves a single ply, so two calls are
        // needed to get back to three plies.
        f.game->redo_move();
        f.game->redo_move();
        QCOMPARE(f.game->state().move_history.size(), 3);
        QCOMPARE(f.game->state().move_clock_history, played);  // every redone ply keeps its clock
        // The 500 ms and 700 ms that ran after the takebacks leave no trace: redo brings back the
        // recorded times and does not count on from the running clock.
        QCOMPARE(f.game->clock().time_ms(Side::White), 63000);
        QCOMPARE(f.game->clock().time_ms(Side::Black), 59000);
        f.clock.advance(1000);  // Black to move: its clock runs
        QCOMPARE(f.game->clock().time_ms(Side::Black), 58000);
    }

    void aShownMoveHoldsTheGameAndAPremoveFollowsTheEnginesMoveFree()
    {
        GameFixture f;
        f.engine->setResponder(always(QStringLiteral("e7e5"), cp(0), 500));
        // Unlike set_simple_time_control(), this call takes milliseconds: one minute without
        // increment.
        f.game->clock().choose_simple_control(60000, 0);
        f.game->start_new_game();
        BoardInput input(&f.model, f.game.get());
        f.game->setBoardInput(&input);
        // The view now keeps the callback that marks the end of each move's animation, and the
        // test decides when the move has been shown.
        f.view.holdAnimations = true;
        // Presses and releases on each square in turn, so the move is made by two clicks and not
        // by dragging.
        auto click = [&](int from, int to) {
            for (int sq : {from, to}) {
                input.left_press(sq);
                input.left_release(sq);
            }
        };
        // File and rank both count from zero, so makeSquare(4, 1) is e2.
        const int e2 = makeSquare(4, 1), e4 = makeSquare(4, 3), g1 = makeSquare(6, 0), f3 = makeSquare(5, 2);
        click(e2, e4);
        // While the move is shown nobody is asked and no clock runs.
        QCOMPARE(f.game->state().move_history, QStringList{"e2e4"});
        QVERIFY(!f.engine->lastMoveRequest());
        QVERIFY(!f.game->clock().running());
        QCOMPARE(f.view.heldAnimations.size(), size_t(1));
        // The callback is taken off the queue before it is called, so anything that it queues
        // itself is not mixed up with the entry being removed.
        auto shown = std::move(f.view.heldAnimations.front());
        f.view.heldAnimations.pop_front();
        shown();
        QVERIFY(f.engine->lastMoveRequest());
        QVERIFY(f.game->clock().running());
        click(g1, f3);  // the engine's turn: a premove
        QVERIFY(f.model.premove());
        // Exactly the engine's delay, so the answer arrives now and Black has paid for it: 60000 -
        // 500 = 59500.
        f.clock.advance(500);
        QCOMPARE(f.game->state().move_history, QStringList({"e2e4", "e7e5"}));
        QCOMPARE(f.game->clock().time_ms(Side::Black), 59500);
        // The engine's move is on the board but still being shown, and the premove waits for the
        // end of that animation just as the engine's request did.
        auto answerShown = std::move(f.view.heldAnimations.front());
        f.view.heldAnimations.pop_front();
        answerShown();
        // The premove is played at once and costs the person nothing.
        QCOMPARE(f.game->state().move_history, QStringList({"e2e4", "e7e5", "g1f3"}));
        // No fake time passes between the end of the animation and the premove, so White keeps the
        // full minute.
        QCOMPARE(f.game->clock().time_ms(Side::White), 60000);
        QCOMPARE(f.game->runner().moves(), f.game->state().move_history);
    }

    void ratedGamesHaveNoUndoAndTwoPlayerGamesAreNeverRated()
    {
        GameFixture f;
        QVERIFY(f.game->on_rated_changed(true));
        f.engine->setResponder(sequence({"e7e5"}));
        f.game->start_new_game();
        QVERIFY(!f.game->on_rated_changed(false));  // locked while the game runs
        f.play("e2e4");
        f.clock.run_due();
        QVERIFY(!f.game->undo_allowed());
        // The call itself is harmless in a rated game: it leaves both plies where they are instead
        // of failing.
        f.game->takeback_move();
        QCOMPARE(f.game->state().move_history.size(), 2);
        f.game->resign_game();
        QVERIFY(f.game->state().game_finished);
        QCOMPARE(f.game->state().last_game_result, QStringLiteral("0-1"));
        // No ratings part is attached: nothing was recorded.
        QVERIFY(!f.game->state().game_recorded);

        GameFixture g;
        g.game->on_mode_changed("human_vs_human");
        g.game->on_rated_changed(true);
        // The answer of on_rated_changed() is not looked at here. What counts is that the state
        // stays unrated.
        QVERIFY(!g.game->state().rated_game);
    }

    // Scores are from the engine's side. At -350 the engine accepts in any position, and one point
    // above that it does not. A level score is enough only when the position is quiet, and a
    // better score is refused even then.
    void personsDrawOfferFollowsTheEnginesScore_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lost for the engine") << -350 << false << true;
        QTest::newRow("not lost enough") << -349 << false << false;
        QTest::newRow("level, not quiet") << 0 << false << false;
        QTest::newRow("level and quiet") << 0 << true << true;
        QTest::newRow("better for the engine") << 40 << true << false;
    }
    void personsDrawOfferFollowsTheEnginesScore()
    {
        QFETCH(int, score);
        QFETCH(bool, quiet);
        QFETCH(bool, accepted);
        GameFixture f;
        // The fake view says yes to what it is asked, so the outcome of a row depends on the score
        // and the position.
        f.view.answerYes = true;
        // Quiet: equal material with few pieces; otherwise the full start set.
        if (quiet)
            QVERIFY(f.game->activate_setup_position("4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1"));
        // The reply has to be legal in the position chosen above: a king move in the pawn ending,
        // e7e5 from the start position.
        f.engine->setResponder(always(quiet ? "e8d8" : "e7e5", cp(score)));
        if (!quiet)
            f.game->start_new_game();
        // Offering a draw needs a score from the engine to judge it by, so it becomes possible
        // only after the first engine move has arrived.
        QVERIFY(!f.game->draw_offer_enabled());  // no engine score yet
        QVERIFY(f.play(quiet ? "e1d1" : "e2e4"));
        f.clock.run_due();
        QVERIFY(f.game->draw_offer_enabled());
        f.game->offer_draw();
        QCOMPARE(f.game->state().game_finished, accepted);
        if (accepted)
            QCOMPARE(f.archived, QStringList{"1/2-1/2 draw agreement"});
    }

    void engineOffersADrawAfterThreeLevelMovesFromPly25()
    {
        GameFixture f;
        // The fake view will decline the engine's offer, so the game goes on and the waiting time
        // before the next offer can be checked.
        f.view.answerYes = false;
        f.game->on_mode_changed("human_vs_human");
        f.game->start_new_game();
        // 24 plies of pawn moves.
        const QStringList walk{"a2a3", "a7a6", "b2b3", "b7b6", "c2c3", "c7c6", "d2d3", "d7d6", "e2e3", "e7e6", "f2f3", "f7f6",
                               "g2g3", "g7g6", "h2h3", "h7h6", "a3a4", "a6a5", "b3b4", "b6b5", "c3c4", "c6c5", "d3d4", "d6d5"};
        for (const QString &m : walk)
            QVERIFY2(f.play(m), qPrintable(m));
        f.game->on_mode_changed("human_vs_zel");  // refused while the game runs
        QCOMPARE(f.game->state().game_mode, QStringLiteral("human_vs_human"));
        // Continue as a game against the engine from here.
        f.game->set_game_mode(QStringLiteral("human_vs_zel"));
        f.game->set_human_side(QStringLiteral("white"));
        // Three replies, each with a level score, fall on plies 26, 28 and 30.
        f.engine->setResponder(sequence({"g8e7", "b8c6", "e7f5"}, cp(0)));
        QVERIFY(f.play("g1e2"));  // ply 25
        f.clock.run_due();        // engine's ply 26: level once
        QVERIFY(f.view.questions.isEmpty());
        QVERIFY(f.play("b1c3"));
        f.clock.run_due();  // twice
        QVERIFY(f.view.questions.isEmpty());
        QVERIFY(f.play("e2f4"));
        f.clock.run_due();  // three times: the offer comes, declined
        QCOMPARE(f.game->state().move_history.size(), 30);
        QCOMPARE(f.view.questions.size(), 1);
        // The offer came at ply 30, so the next one is put off by 10 to 25 plies: 30 + 10 = 40 and
        // 30 + 25 = 55.
        QVERIFY(f.game->state().draw_offer_next_ply >= 40 && f.game->state().draw_offer_next_ply <= 55);
        QVERIFY(!f.game->state().game_finished);
    }

    void personalityResignsAfterItsStreakAndOnlyWithLuck()
    {
        QTemporaryDir personalities;
        QFile file(personalities.path() + "/Quitter.epr");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[INFO]\nName = \"Quitter\"\nElo = 1500\nResign = -5\n");
        // Closed before the fixture is built, so that the text is on disk when the personalities
        // are read from this directory.
        file.close();
        GameFixture f(personalities.path());
        f.game->on_personality_changed("Quitter");
        f.engine->setResponder(always("", cp(-520)));  // never plays; only the resign check matters
        f.game->start_new_game();
        // Index 0 is White and 1 is Black, the engine's side here. A known length of 7 lets the
        // loops below stop just short of the limit or exactly on it.
        f.game->set_personality_resign_required_moves({7, 7});
        f.nextRandom = 0.2;  // below 0.65: the personality plays on once
        int answers = 0;
        // Hands the controller one engine score under a fresh job number that it has just been
        // told to await. No move comes with it, so Black stays to move and each call adds one more
        // step to the resign check.
        auto answer = [&](int score) {
            f.game->await_engine_move(1000 + answers);
            // Black (the engine) to move: make it so by a legal null-ish position change.
            f.game->on_engine_move_ready(1000 + answers, std::nullopt, cp(score));
            ++answers;
        };
        f.play("e2e4");
        for (int i = 0; i < 6; ++i)
            answer(-520);
        // Six scores in a row are one short of the seven required, so no random draw has been made
        // yet.
        QCOMPARE(f.game->state().resign_streaks[1], 6);
        answer(-300);  // above the threshold: the streak starts again
        QCOMPARE(f.game->state().resign_streaks[1], 0);
        // Seven scores of exactly -500 complete the streak, so the threshold itself still counts.
        // The draw of 0.2 then lets the personality play on, and the required length goes up to at
        // least 8.
        for (int i = 0; i < 7; ++i)
            answer(-500);
        QVERIFY(!f.game->state().game_finished);  // unlucky draw: chooses to continue
        QVERIFY(f.game->state().personality_resign_required_moves[1] >= 8);
        f.nextRandom = 0.9;
        // With 0.9 the next draw leads to resignation once the longer streak is complete. The
        // limit on answers only keeps a failing test from looping for ever: 14 have been used so
        // far, which leaves 26.
        while (!f.game->state().game_finished && answers < 40)
            answer(-600);
        QVERIFY(f.game->state().game_finished);
        QCOMPARE(f.game->state().last_game_result, QStringLiteral("1-0"));
        QCOMPARE(f.game->state().last_game_termination, QStringLiteral("resignation"));
        QCOMPARE(f.archived, QStringList{"1-0 resignation"});

        // A lone king resigns at once.
        GameFixture g(personalities.path());
        g.game->on_personality_changed("Quitter");
        QVERIFY(g.game->activate_setup_position("4k3/8/8/8/8/8/3QP3/4K3 w - - 0 1"));
        g.play("e2e3");
        // Black has nothing but its king, so a single bad score is enough: neither a streak nor
        // the required number of moves is waited for. The job number is read from the state, as
        // this is the one being awaited.
        g.game->on_engine_move_ready(g.game->state().engine_request_id, QStringLiteral("e8d8"), cp(-900));
        QVERIFY(g.game->state().game_finished);
        QCOMPARE(g.game->state().last_game_result, QStringLiteral("1-0"));
    }

    void lossOnTimeAndTheContinuation()
    {
        GameFixture f;
        f.session->settings().continue_after_time = false;
        f.game->on_mode_changed("human_vs_human");
        f.game->clock().set_simple_time_control(1, 0);
        f.game->start_new_game();
        f.play("e2e4");  // Black's clock runs now
        // Black has 60000 ms and no increment, so 61000 ms takes its clock past zero. With
        // continuation off the game ends there.
        f.clock.advance(61000);
        QVERIFY(f.game->state().game_finished);
        QCOMPARE(f.game->state().last_game_result, QStringLiteral("1-0"));
        QCOMPARE(f.game->state().last_game_termination, QStringLiteral("time forfeit"));
        QCOMPARE(f.archived, QStringList{"1-0 time forfeit"});

        // Against the engine, with continuation: the person plays on, the result stays.
        GameFixture g;
        g.game->set_continue_after_time(true);
        g.engine->setResponder(always("", {}));
        // Replays the requested moves on a fresh board and answers with the first legal move, so
        // the engine has a reply to whatever the person plays. This works only for games from the
        // normal start position that are not over.
        g.engine->setResponder([](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
            ChessBoard b;
            for (const QString &m : r.moves)
                b.pushUci(m);
            return ScriptedEngineClient::Reply{b.uci(b.legalMoves().front()), {}, 0, {}};
        });
        g.game->clock().set_simple_time_control(1, 0);
        g.game->start_new_game();
        g.play("e2e4");
        g.clock.run_due();
        // The engine has answered, so it is White's clock that runs: 62000 ms against one minute.
        g.clock.advance(62000);  // the person (White) runs out
        QVERIFY(g.game->state().informal_time_continuation);
        // The result is fixed the moment the time runs out, while the game itself stays active and
        // the person may go on moving with a clock at or below zero.
        QCOMPARE(g.game->state().official_result, QStringLiteral("0-1"));
        QVERIFY(g.game->state().game_active);
        QVERIFY(g.game->clock().time_ms(Side::White) <= 0);
        QVERIFY(g.play(g.game->board().uci(g.game->board().legalMoves().front())));
        g.clock.run_due();
        g.game->resign_game();  // ends the continuation with the official result
        QVERIFY(g.game->state().game_finished);
        QVERIFY(!g.game->state().informal_time_continuation);
        QCOMPARE(g.game->state().last_game_result, QStringLiteral("0-1"));
        // The reason stays the loss on time and does not turn into "resignation", although
        // resigning is what closed the game.
        QCOMPARE(g.game->state().last_game_termination, QStringLiteral("time forfeit"));

        // An engine that runs out always loses at once.
        GameFixture h;
        // Continuation is switched on here as well, to show that it helps only the person: when
        // the engine's time runs out the game is over.
        h.game->set_continue_after_time(true);
        h.game->clock().set_simple_time_control(1, 0);
        h.game->start_new_game();
        h.play("e2e4");  // the engine never answers
        h.clock.advance(61000);
        QVERIFY(h.game->state().game_finished);
        QVERIFY(!h.game->state().informal_time_continuation);
        QCOMPARE(h.game->state().last_game_result, QStringLiteral("1-0"));
    }

    void illegalMatchMoveForfeitsTheGame()
    {
        GameFixture f;
        f.engine->setResponder(sequence({"e2e4"}));
        // Only e7e6 is used in the first game. The list is shared and not rewound, so e6e4 is left
        // over for the second game, where e6 is empty at Black's first turn.
        f.second->setResponder(sequence({"e7e6", "e6e4"}));  // second answer is illegal
        f.game->start_match_game("Velmar", "Pip");
        QCOMPARE(f.engine->optionValue("Personality"), QStringLiteral("Velmar"));
        QCOMPARE(f.second->optionValue("Personality"), QStringLiteral("Pip"));
        // One run_due() carries both engines along, since it also delivers replies that were asked
        // for while it runs. The game then stops at two plies because the first engine's list is
        // empty.
        f.clock.run_due();
        QCOMPARE(f.game->state().move_history, (QStringList{"e2e4", "e7e6"}));
        f.engine->setResponder(sequence({"d2d4"}));
        f.game->start_match_game("Velmar", "Pip");
        f.clock.run_due();
        QVERIFY(f.game->state().game_finished);
        QCOMPARE(f.game->state().last_game_result, QStringLiteral("1-0"));
        // The archive and the view get different reasons for the same ending: "engine failure" is
        // recorded, while the result shown carries "resignation".
        QCOMPARE(f.archived.last(), QStringLiteral("1-0 engine failure"));
        QCOMPARE(f.view.results.back().termination, QStringLiteral("resignation"));
    }

    void aDeadEngineFailsItsJobAndCanBeRestarted()
    {
        GameFixture f;
        f.game->start_new_game();
        f.play("e2e4");
        QVERIFY(f.game->state().is_engine_thinking);
        // The failure takes effect at once, without moving the fake clock: the pending job is
        // dropped and the person is told.
        f.engine->crash();
        QVERIFY(!f.game->state().is_engine_thinking);
        QCOMPARE(f.view.failures.size(), 1);
        QCOMPARE(f.game->state().move_history.size(), 1);  // the game is kept
        // Set before the restart, because restart_engine() asks again for the move that was
        // pending, and that request needs a reply.
        f.engine->setResponder(sequence({"c7c5"}));
        QVERIFY(f.game->restart_engine(f.engine));
        f.clock.run_due();
        QCOMPARE(f.game->state().move_history, (QStringList{"e2e4", "c7c5"}));
    }

    // A move the board refuses is not silent: the game waits with the clocks stopped, the
    // person is told at once and offered a restart, as after a crash.
    void anIllegalEngineMoveIsToldAndOffersARestart_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("illegal") << "e7e4";
        QTest::newRow("unreadable") << "zz99";
        QTest::newRow("the person's piece") << "d2d4";
    }
    void anIllegalEngineMoveIsToldAndOffersARestart()
    {
        QFETCH(QString, answer);
        GameFixture f;
        f.game->start_new_game();
        f.engine->setResponder(sequence({answer}));
        f.play("e2e4");
        f.clock.run_due();
        QCOMPARE(f.game->state().move_history, QStringList{"e2e4"});
        QCOMPARE(f.view.failures.size(), 1);
        // The message is two catalogue keys joined by a line break: what happened, then the offer
        // to restart.
        QCOMPARE(f.view.failures.first(), QStringLiteral("engine_illegal_move_notice\nengine_restart_offer"));
        QVERIFY(!f.game->clock().running());
        QVERIFY(f.game->state().game_active && !f.game->state().game_finished);  // the game waits
        f.engine->setResponder(sequence({"c7c5"}));
        // The restart asks for the same turn again, so c7c5 lands as ply 2 and nothing of the
        // refused answer stays in the history.
        QVERIFY(f.game->restart_engine(f.engine));
        f.clock.run_due();
        QCOMPARE(f.game->state().move_history, (QStringList{"e2e4", "c7c5"}));
    }

    void promotionAsksForThePieceAndPausesTheClock()
    {
        GameFixture f;
        f.game->on_mode_changed("human_vs_human");
        QVERIFY(f.game->activate_setup_position("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1"));
        f.view.promotionPiece = 2;  // knight
        // Squares are numbered by rank times 8 plus file, from zero: e7 is 6 * 8 + 4 = 52 and e8
        // is 7 * 8 + 4 = 60. The chosen piece ends up as the last letter of the move, "e7e8n".
        f.game->request_promotion(zel::make_move(zel::Square(52), zel::Square(60)), false);
        QCOMPARE(f.view.promotionsAsked, 1);
        QCOMPARE(f.game->state().move_history, QStringList{"e7e8n"});
    }

    void chess960StartsAreClampedAndConfigured()
    {
        GameFixture f;
        // The engine has to list OwnBook, here with "true" as its default, before the game starts,
        // so that the test can see it being switched off.
        f.engine->setOptions({UciOption{"OwnBook", "check", "true", {}, {}, {}}});
        QVERIFY(f.game->on_chess960_changed(true));
        f.game->start_new_game();
        QVERIFY(f.game->state().current_chess960_active);
        // The 960 start positions are numbered from 0 to 959. The index is optional, so it is
        // tested before it is read.
        QVERIFY(f.game->state().current_chess960_index && *f.game->state().current_chess960_index <= 959);
        QVERIFY(f.engine->chess960());
        QCOMPARE(f.engine->optionValue("Book"), QStringLiteral("false"));
        QCOMPARE(f.engine->optionValue("OwnBook"), QStringLiteral("false"));
        QCOMPARE(f.game->board().fen(), f.game->state().chess960_starting_fen);
    }

    void setupPositionRules()
    {
        // The error is a catalogue text, and a valid position replaces it (the texts of
        // both languages: tst_gameflowguard, which loads the catalogues).
        {
            GameFixture g;
            const QString language = g.session->settings().language;
            QVERIFY(!g.game->load_fen_from_entry("not a fen"));
            // The expected text is looked up the same way as the controller's own, so the test
            // does not depend on the wording.
            QCOMPARE(g.view.talk.last(), LanguageCatalog::instance().tr(language, "invalid_fen_position"));
            QVERIFY(g.game->load_fen_from_entry("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
            QCOMPARE(g.view.talk.last(), LanguageCatalog::instance().tr(language, "fen_position_loaded"));
        }
        GameFixture f;
        QVERIFY(!f.game->load_fen_from_entry("8/8/8/8/8/8/8/8 w - - 0 1"));  // no kings
        QVERIFY(f.game->load_fen_from_entry("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
        QVERIFY(f.game->state().setup_position_active);
        f.game->start_new_game();
        // The same FEN was accepted three lines earlier, so the running game is the only reason
        // for refusing it now.
        QVERIFY(!f.game->load_fen_from_entry("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));  // a game runs
    }

    void delayControlsFromTheTimeTabChargeSaveAndRestore()
    {
        struct Row {
            const char *kind;
            qint64 blackAfter;  // Black moves after 3 s: what its clock shows after the move
            QString text;
        };
        // Black has 60000 ms and thinks for 3000. Under delay the first 2000 are free, so 59000 is
        // left. Bronstein takes off 3000 and gives 2000 back, also 59000. The hourglass returns
        // nothing to the side that moved: 57000. Its description leaves out the increment,
        // although the form holds "2" in every row.
        const Row rows[] = {{"delay", 59000, "1+0 delay 2"}, {"bronstein", 59000, "1+0 Bronstein 2"},
                            {"hourglass", 57000, "1 hourglass"}};
        for (const Row &row : rows) {
            GameFixture f;
            TimeControlFields fields = TimeControlForm::from_clock(f.game->clock(), false);
            fields.phases = false;
            fields.simpleKind = row.kind;
            fields.minutes = "1";
            fields.increment = "2";
            fields.tolerance = "0";
            QVERIFY(f.game->apply_time_control(fields));
            QCOMPARE(f.game->clock().time_control_mode(), QString::fromLatin1(row.kind));
            QCOMPARE(f.session->settings().time_control_mode, QString::fromLatin1(row.kind));
            QVERIFY2(f.game->describe_time_control().endsWith(row.text), qPrintable(f.game->describe_time_control()));
            // Filling the form from the clock again must give the same kind, so that opening the
            // time settings and confirming them does not change the control.
            QCOMPARE(TimeControlForm::from_clock(f.game->clock(), false).simpleKind, QString::fromLatin1(row.kind));
            f.game->on_mode_changed("human_vs_human");
            f.game->start_new_game();
            QVERIFY(f.play("e2e4"));
            f.clock.advance(3000);
            QVERIFY(f.play("e7e5"));
            QCOMPARE(f.game->state().move_clock_history.value(2), row.blackAfter);

            // A saved game keeps the control.
            QString why;
            // The state goes through real JSON bytes and the checker for saved games, as a file
            // would, so a field lost on the way out or in shows up here.
            const QJsonObject doc = savedgame::makeDocument("default", f.game->saved_game_state(), {}, {}, {}, {}, QDateTime::currentDateTime());
            const auto content = savedgame::check(QJsonDocument(doc).toJson(), "default", nullptr);
            QVERIFY(content);
            GameFixture g;
            QVERIFY2(g.game->restore_saved_game(*content, &why), qPrintable(why));
            QCOMPARE(g.game->clock().time_control(), f.game->clock().time_control());
            // A fresh fixture restores Black's clock as it stood after its move, not the full
            // minute of the control.
            QCOMPARE(g.game->clock().time_ms(Side::Black), row.blackAfter);
        }
    }

    void contextControlsFollowTheGameState()
    {
        // Lists the names of the controls that are on, so a failing row can show both sets in
        // readable form.
        const auto text = [](const ContextControls &c) {
            QStringList on;
            const std::pair<const char *, bool> fields[] = {
                {"pgn_load", c.pgn_load}, {"pgn_save", c.pgn_save},     {"comment", c.comment},
                {"unlock", c.unlock},     {"review", c.review},         {"study", c.study},
                {"tournament", c.tournament}, {"load_game", c.load_game}, {"save_game", c.save_game},
                {"analysis", c.analysis}};
            for (const auto &[name, value] : fields)
                if (value)
                    on << QString::fromLatin1(name);
            return on.join(QLatin1Char(' '));
        };
        // With no game running everything is open except saving, as there is no game to save.
        const ContextControls idle{.pgn_load = true, .pgn_save = true, .comment = true, .unlock = true, .review = true,
                                   .study = true, .tournament = true, .load_game = true, .save_game = false,
                                   .analysis = true};
        const ContextControls locked{};
        const ContextControls savable{.save_game = true};
        const ContextControls engineMatch{.analysis = true};
        // Copied from the idle set so that only the differences are spelled out: a running review
        // blocks loading, the study board and tournaments, but not comments, saving a PGN or
        // analysis.
        ContextControls reviewing = idle;
        reviewing.pgn_load = reviewing.load_game = reviewing.study = reviewing.tournament = false;
        ContextControls studying = idle;
        studying.tournament = false;
        struct Row {
            const char *state;
            // Brings a fresh fixture into the state of the row. Whether a review runs is passed
            // separately, because the controller is told this by its caller.
            std::function<void(GameFixture &)> reach;
            bool reviewRunning;
            ContextControls expected;
        };
        const Row rows[] = {
            {"before the first game", [](GameFixture &) {}, false, idle},
            {"person to move against the engine", [](GameFixture &f) { f.game->start_new_game(); }, false, savable},
            {"engine to move",
             [](GameFixture &f) {
                 f.engine->setResponder(sequence({}));  // never answers
                 f.game->start_new_game();
                 f.play("e2e4");
             },
             false, locked},
            {"two people, Black to move",
             [](GameFixture &f) {
                 f.game->on_mode_changed("human_vs_human");
                 f.game->start_new_game();
                 // It is Black's turn as in the engine row above, but no engine is being waited
                 // for, so the game can be saved.
                 f.play("e2e4");
             },
             false, savable},
            {"after a resignation",
             [](GameFixture &f) {
                 f.game->start_new_game();
                 f.game->resign_game();
             },
             false, idle},
            {"a tournament holds the controls", [](GameFixture &f) { f.game->set_tournament_controls_locked(true); }, false,
             locked},
            {"a tournament game is pending", [](GameFixture &f) { f.game->set_tournament_game(false, true); }, false, locked},
            {"a review runs", [](GameFixture &) {}, true, reviewing},
            {"engines play each other", [](GameFixture &f) { f.game->start_match_game("Velmar", "Pip"); }, false,
             engineMatch},
            {"engines play, analysis beside them off",
             [](GameFixture &f) {
                 // The only difference from the row before: with this setting off, a match between
                 // engines leaves analysis closed too.
                 f.session->settings().enable_nonhuman_match_live_analysis = false;
                 f.game->start_match_game("Velmar", "Pip");
             },
             false, locked},
            {"the study board",
             [](GameFixture &f) {
                 // The second argument is what makes this the study board and not an ordinary
                 // setup position. The tournament control is then the only one that differs from
                 // the idle set.
                 QVERIFY(f.game->activate_setup_position("4k3/8/8/8/8/8/8/4K2R w K - 0 1", true));
             },
             false, studying},
        };
        for (const Row &row : rows) {
            GameFixture f;
            row.reach(f);
            const ContextControls got = f.game->context_controls(row.reviewRunning);
            QVERIFY2(got == row.expected, qPrintable(QStringLiteral("%1: got [%2], expected [%3]")
                                                         .arg(QString::fromLatin1(row.state), text(got), text(row.expected))));
        }
    }

    void windowTitleAndPrimaryAction()
    {
        GameFixture f;
        // One button serves both purposes: it starts a game when none runs and resigns the running
        // one.
        QCOMPARE(f.game->primary_action(), GameController::PrimaryAction::NewGame);
        QCOMPARE(f.game->window_title("1.0"), QStringLiteral("ZEL Tavrel Chess 1.0"));
        f.game->start_new_game();
        QCOMPARE(f.game->primary_action(), GameController::PrimaryAction::Resign);
        // The players are added to the title only while a game runs. Their names are not fixed
        // here, so just the separators are checked.
        QVERIFY(f.game->window_title("1.0").startsWith("ZEL Tavrel Chess 1.0 - "));
        QVERIFY(f.game->window_title("1.0").contains(" vs "));
    }
};

// Runs with a core application only, so nothing in these tests may need a window. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGameController)
#include "tst_gamecontroller.moc"
