// A whole game against the real engine at a short time control, run to its end: the
// person's side plays quick legal moves, the engine answers through the real client,
// the clocks run and switch, and the result dialog shows the game's result.

#include "gametestsupport.h"

#include "engines/enginemanager.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestRealGame : public QObject {
    Q_OBJECT
private slots:
    void fullGameAgainstTheEngine()
    {
        const QString stage = QString::fromUtf8(ZEL_STAGE_DIR);
        const QString enginePath = stage + "/engines/ZEL_26.7/ZEL_26.7";
        QTemporaryDir dir;
        SystemClockSource clock;
        GameSession session(dir.path(), dir.path() + "/zel_settings.json", clock);
        session.settings().clock_turn_tolerance_ms = 0;
        session.settings().current_personality = QStringLiteral("Viktor");
        auto engine = std::make_unique<EngineManager>(enginePath, stage + "/engines/ZEL_26.7/personality", nullptr);
        EngineManager *e = engine.get();
        session.setPlaying(std::move(engine));
        QVERIFY2(e->start(), "the engine did not start");
        session.apply_engine_settings(e);
        BoardModel model;
        RecordingView view;
        GameController game(session, model, view, stage + "/engines/ZEL_26.7/personality");
        QStringList archived;
        game.hooks().archive_game.listen([&](const FinishedGame &g) { archived << g.result + ' ' + g.termination; });
        game.clock().choose_simple_control(20000, 100);  // 20 s + 0.1 s a side
        game.clock().reset_for_new_game();
        game.start_new_game();

        // The person (White) always plays the first legal move in the engine's order of
        // generation, which loses quickly against a real engine.
        int personMoves = 0;
        QElapsedTimer wall;
        wall.start();
        while (!game.state().game_finished && wall.elapsed() < 120000) {
            if (game.state().game_active && game.is_person_turn() && !game.state().move_transition_pending) {
                const auto moves = game.board().legalMoves();
                QVERIFY(!moves.empty());
                const ChessMove m = moves[std::size_t(personMoves * 7) % moves.size()];
                if (zel::kind_of(m) == zel::PROMOTION)
                    game.request_promotion(m, false);
                else
                    QVERIFY(game.execute_move(m, false));
                ++personMoves;
                QTest::qWait(30);  // the person thinks a little: White's clock runs too
            }
            QTest::qWait(5);
        }
        QVERIFY2(game.state().game_finished, "the game did not end in time");
        QVERIFY(game.state().move_history.size() >= 4);
        // Both clocks ran and were stored per move.
        QVERIFY(game.clock().time_ms(Side::Black) < 20000 + 100 * game.state().move_history.size());
        QVERIFY(game.clock().time_ms(Side::White) < 20000 + 100 * game.state().move_history.size());
        QCOMPARE(game.state().move_clock_history.size(), game.state().move_history.size());
        QVERIFY(game.state().move_uci_info.size() >= 1);  // the engine's snapshots came with its moves
        // The dialog shows the result the game ended with.
        QCOMPARE(view.results.size(), size_t(1));
        QCOMPARE(view.results.back().result, game.state().last_game_result);
        QCOMPARE(archived.size(), 1);
        QVERIFY(archived.first().startsWith(game.state().last_game_result));
        if (game.state().last_game_termination == "checkmate")
            QVERIFY(view.results.back().title.size() > 0);
        qInfo("game over after %lld plies: %s %s", qlonglong(game.state().move_history.size()), qPrintable(game.state().last_game_result),
              qPrintable(game.state().last_game_termination));
        e->stop();
    }
};

QTEST_GUILESS_MAIN(TestRealGame)
#include "tst_realgame.moc"
