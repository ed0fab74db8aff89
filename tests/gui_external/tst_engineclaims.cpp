// What the game does with an engine's words besides its moves (resignation, draw offers,
// result claims, refused and unreadable moves), in a game against a person and in an
// automatic match; and the same path end to end with a scripted WinBoard engine.

#include "../gui_game/gametestsupport.h"

#include "engines/winboardenginemanager.h"

#include <QFile>
#include <QTest>

namespace {

// An empty optional means that no reply is given, so the engine stays in its thinking state and
// the test alone decides what it says, by emitting engineClaim.
ScriptedEngineClient::Responder silent()
{
    return [](const ScriptedEngineClient::Request &) { return std::optional<ScriptedEngineClient::Reply>(); };
}

// The file is closed by the destructor when the function returns, so the text is on disk before
// anyone else opens it. Handing the path back lets the call stand inside a larger expression.
QString writeText(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

}  // namespace

// Most tests here emit engineClaim on a scripted client and check the controller straight after,
// without running the event loop, so the claim has to be dealt with within the emit. The last test
// uses a separate process and has to wait instead.
class TestEngineClaims : public QObject {
    Q_OBJECT
private slots:
    void claimsAgainstAPerson_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QString>("archived");  // empty: the game goes on
        QTest::addColumn<QString>("talkKey");   // what the talk panel says when it goes on
        // The person plays White; the engine (Black) is thinking.
        QTest::newRow("resign") << "resign" << "" << false << "1-0 resignation" << "";
        // A result claim is judged by whom it favours: one that gives the person the win is taken
        // as a resignation and archived as such.
        QTest::newRow("result conceding") << "result" << "1-0 {Black resigns}" << false << "1-0 resignation" << "";
        // A claim of a win or a draw that the position does not bear out, here after the single
        // move e2e4, is turned down and play goes on.
        QTest::newRow("false win claim") << "result" << "0-1 {Black mates}" << false << "" << "engine_claim_rejected";
        QTest::newRow("false draw claim") << "result" << "1/2-1/2 {Draw by repetition}" << false << ""
                                          << "engine_claim_rejected";
        QTest::newRow("draw offer accepted") << "offer_draw" << "" << true << "1/2-1/2 draw agreement" << "";
        QTest::newRow("draw offer declined") << "offer_draw" << "" << false << "" << "draw_offer_rejected";
        QTest::newRow("refused move") << "refused" << "e2e4" << false << "" << "engine_move_problem";
        QTest::newRow("unreadable move") << "bad_move" << "Zz9" << false << "" << "engine_move_problem";
    }
    void claimsAgainstAPerson()
    {
        QFETCH(QString, kind);
        QFETCH(QString, detail);
        QFETCH(bool, answerYes);
        QFETCH(QString, archived);
        QFETCH(QString, talkKey);
        GameFixture f;
        f.engine->setResponder(silent());
        // The answer must be set before the claim is emitted, because the question is asked and
        // answered during that emit.
        f.view.answerYes = answerYes;
        f.game->start_new_game();
        QVERIFY(f.play("e2e4"));
        // Guards the set-up: the claims are meant to arrive while the engine is on move.
        QVERIFY(f.game->state().is_engine_thinking);
        emit f.engine->engineClaim(kind, detail);
        if (archived.isEmpty()) {
            QVERIFY(f.game->state().game_active);
            QVERIFY(!f.game->state().game_finished);
            QVERIFY(f.archived.isEmpty());
            // The catalogue text may contain placeholders in braces, which are filled in before it
            // is shown. Only the part before the first brace, at most twelve characters, is
            // therefore compared with the last talk line.
            const QString expected = LanguageCatalog::instance().tr("en", talkKey).section('{', 0, 0).left(12);
            QVERIFY2(!f.view.talk.isEmpty() && f.view.talk.last().startsWith(expected), qPrintable(f.view.talk.join('|')));
        } else {
            QVERIFY(f.game->state().game_finished);
            QCOMPARE(f.archived, QStringList{archived});
            // The archived string is result, space, reason; the first word, such as 1-0, has to
            // match the result held in the state.
            QCOMPARE(f.game->state().last_game_result, archived.section(' ', 0, 0));
            QCOMPARE(f.view.results.size(), size_t(1));
        }
        // Only a draw offer may bother the person with a question; the other claims are settled
        // without asking.
        QCOMPARE(f.view.questions.size(), kind == "offer_draw" ? 1 : 0);
    }

    // One game is carried through all the steps, so their order matters: the offers and the
    // analysis engine's claim must leave it running for the resignation to end it, and the claims
    // after that must add neither a second archive entry nor a second result.
    void repeatedOffersAndLateOrForeignClaimsChangeNothing()
    {
        GameFixture f;
        f.engine->setResponder(silent());
        f.game->start_new_game();
        f.play("e2e4");
        emit f.engine->engineClaim("offer_draw", {});
        emit f.engine->engineClaim("offer_draw", {});  // engines repeat their offer: asked once
        QCOMPARE(f.view.questions.size(), 1);
        emit f.analysis->engineClaim("resign", {});  // the analysis engine plays nobody
        QVERIFY(!f.game->state().game_finished);
        emit f.engine->engineClaim("resign", {});
        QCOMPARE(f.archived, QStringList{"1-0 resignation"});
        emit f.engine->engineClaim("result", "0-1 {Black mates}");  // after the end: nothing
        emit f.engine->engineClaim("resign", {});
        QCOMPARE(f.archived.size(), 1);
        QCOMPARE(f.view.results.size(), size_t(1));
    }

    // With no person to carry on against, a false claim or an unreadable move costs the engine the
    // game, while the same claim in a game against a person only produces a message. The side that
    // sent the claim loses: a bad move from White gives 0-1, a refusal from Black gives 1-0.
    void claimsInAnAutomaticMatch_data()
    {
        QTest::addColumn<bool>("fromBlack");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("archived");
        QTest::newRow("black resigns") << true << "resign" << "" << "1-0 resignation";
        QTest::newRow("white's unreadable move") << false << "bad_move" << "Qx" << "0-1 engine failure";
        QTest::newRow("black refuses a legal move") << true << "refused" << "e2e4" << "1-0 engine failure";
        QTest::newRow("white's false claim") << false << "result" << "1-0 {White mates}" << "0-1 engine failure";
        QTest::newRow("white concedes") << false << "result" << "0-1 {White resigns}" << "0-1 resignation";
        // The offer is dropped without a question and the match game continues.
        QTest::newRow("draw offer: nobody to answer") << true << "offer_draw" << "" << "";
    }
    void claimsInAnAutomaticMatch()
    {
        QFETCH(bool, fromBlack);
        QFETCH(QString, kind);
        QFETCH(QString, detail);
        QFETCH(QString, archived);
        GameFixture f;
        // Both engines need their responder before the match starts, since White is asked for a
        // move at once.
        f.engine->setResponder(silent());
        f.second->setResponder(silent());
        f.game->start_match_game("ZEL_26.7_Tavrel", "ext:ext_1");
        QVERIFY(f.game->state().game_active);
        // The first engine plays White and the second Black, so the flag picks the sender and with
        // it the side that pays for the claim.
        emit (fromBlack ? f.second : f.engine)->engineClaim(kind, detail);
        if (archived.isEmpty()) {
            QVERIFY(!f.game->state().game_finished);
            QCOMPARE(f.view.questions.size(), 0);
        } else {
            QVERIFY(f.game->state().game_finished);
            QCOMPARE(f.archived, QStringList{archived});
            // Ending the game by a claim must also clear the running flag of the match.
            QVERIFY(!f.game->state().automatic_match_running);
        }
    }

    // A real WinBoard client: its move and then its resignation reach the controller in
    // the order the engine wrote them.
    void winBoardEngineResignsThroughTheController()
    {
        GameFixture f;
        // The script has two turns. After the first go it sends e7e5; after the second it sends
        // the draw offer and the resignation back to back, which is what puts their order to the
        // test.
        const QString script = writeText(f.dir.filePath("wb.txt"),
                                         "expect xboard\nexpect protover 2\n"
                                         "send feature myname=\"Fake WB\" setboard=1 usermove=1 done=1\n"
                                         "skip-until go\nsend move e7e5\n"
                                         "skip-until go\nsend offer draw\nsend resign\nskip-until quit\n");
        auto wb = std::make_unique<WinBoardEngineManager>(
            QStringLiteral(FAKE_WINBOARD_PATH), nullptr, EngineClient::GuiCallback(), nullptr,
            EngineClient::AnalysisCallback(), WinBoardEngineManager::DebugCallback(), QStringLiteral("Game UCI"),
            script + ' ' + f.dir.filePath("report.txt"));
        GameController *game = f.game.get();
        // The callback keeps a plain pointer to the controller, so the controller must outlive its
        // use. It is set before the engine starts and before wb is moved into the session, after
        // which wb is null.
        wb->setGuiCallback([game](int job, std::optional<QString> move, AnalysisInfo snap) {
            game->on_engine_move_ready(job, std::move(move), snap);
        });
        // The session is given an engine that has already finished its start-up, with up to five
        // seconds allowed for it.
        QVERIFY(wb->start(5.0));
        f.session->setPlaying(std::move(wb));
        f.view.answerYes = false;
        f.game->start_new_game();
        QVERIFY(f.play("e2e4"));
        // The reply comes from another process, so the check is repeated while events are
        // processed, for up to 5000 ms. The second move may only be played once e7e5 is in the
        // history.
        QTRY_COMPARE_WITH_TIMEOUT(f.game->state().move_history, (QStringList{"e2e4", "e7e5"}), 5000);
        QVERIFY(f.play("g1f3"));
        QTRY_VERIFY_WITH_TIMEOUT(f.game->state().game_finished, 5000);
        QCOMPARE(f.view.questions.size(), 1);  // the offer came first and was declined
        QCOMPARE(f.archived, QStringList{"1-0 resignation"});
        QCOMPARE(f.game->state().last_game_termination, QStringLiteral("resignation"));
        // Stops the engine while the fixture, and with it the controller the callback points to,
        // still exists.
        f.session->stop_engines();
    }
};

QTEST_GUILESS_MAIN(TestEngineClaims)
#include "tst_engineclaims.moc"
