// Play from here: a new game from the position the board shows (a set-up position, the FEN
// field's, a move of a loaded game), with the person on the side to move and the engine
// answering from that position; the next ordinary new game starts from the start again.
#include "gametestsupport.h"

#include "persistence/languagecatalog.h"
#include "persistence/pgnreader.h"

#include <QtTest>

namespace {
// The scripted engine plays the first legal move of the position it was sent.
ScriptedEngineClient::Responder firstLegalMove()
{
    return [](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ChessBoard b = r.fen.isEmpty() ? ChessBoard() : ChessBoard::fromFen(r.fen).value_or(ChessBoard());
        for (const QString &m : r.moves)
            if (!b.pushUci(m))
                return std::nullopt;
        const auto moves = b.legalMoves();
        if (moves.empty())
            return std::nullopt;
        ScriptedEngineClient::Reply reply;
        reply.move = b.uci(moves.front());
        reply.delayMs = 10;
        return reply;
    };
}
}  // namespace

class TestPlayFromHere : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages"); }

    // A set-up position with Black to move: the person takes Black, the engine hears the
    // position and answers from it; archive, captured material and the next new game follow.
    void fromASetUpPosition()
    {
        GameFixture g;
        g.engine->setResponder(firstLegalMove());
        QVector<FinishedGame> games;
        g.game->hooks().archive_game.listen([&](const FinishedGame &f) { games << f; });
        const QString fen = QStringLiteral("r3k3/8/8/8/8/8/1p6/R3K2R b KQq - 0 1");
        QVERIFY(g.game->activate_setup_position(fen));
        QVERIFY(g.game->play_from_here_allowed());
        QVERIFY(g.game->play_from_here());
        QVERIFY(g.game->game_running());
        QCOMPARE(g.game->state().human_side, QStringLiteral("black"));
        QCOMPARE(g.game->state().start_fen, fen);
        QCOMPARE(g.game->board().fen(), fen);
        QVERIFY(g.game->board_flipped());
        QVERIFY(!g.game->state().rated_game);
        QCOMPARE(g.engine->startFen(), fen);
        QVERIFY(!g.engine->lastMoveRequest());  // the person moves first
        QCOMPARE(g.view.talk.last(), QStringLiteral("New game from this position. Black to move."));

        QVERIFY(g.play("b2a1q"));  // takes the rook and promotes
        QCOMPARE(g.model.capturedBy(zel::BLACK), QStringLiteral("♖"));
        const auto request = g.engine->lastMoveRequest();
        QVERIFY(request);
        QCOMPARE(request->fen, fen);
        QCOMPARE(request->moves, QStringList{QStringLiteral("b2a1q")});
        g.clock.advance(20);
        QCOMPARE(g.game->state().move_history.size(), 2);
        QString why;
        QVERIFY(!g.game->save_game_allowed(&why));
        QCOMPARE(why, QStringLiteral("save_game_from_position"));

        g.game->resign_game();
        QCOMPARE(games.size(), 1);
        QCOMPARE(games.first().startFen, fen);
        QCOMPARE(games.first().moves.first(), QStringLiteral("b2a1q"));

        // An ordinary new game starts from the start, and the engines hear that.
        g.game->on_color_changed(QStringLiteral("white"));
        g.game->start_new_game();
        QVERIFY(g.game->state().start_fen.isEmpty());
        QCOMPARE(g.game->board().fen(), ChessBoard::StartFen);
        QVERIFY(g.engine->startFen().isEmpty());
        QVERIFY(g.game->save_game_allowed(&why));
    }

    // Move 20 of a loaded game: the shown position is the start, White (to move) is the
    // person, the engine answers Black's move from it; undo keeps the start position.
    void fromMoveTwentyOfALoadedGame()
    {
        PgnReadResult read;
        QString error;
        QVERIFY(pgn::readFile(ZEL_SOURCE_DIR "/tests/data/pgn/lichess_broadcast-sample.pgn", &read, &error));
        QVERIFY(!read.games.empty());
        const QStringList line = read.games.front().mainLineUci();
        QVERIFY(line.size() > 40);
        GameFixture g;
        g.engine->setResponder(firstLegalMove());
        g.game->enter_pgn_review_mode();
        const QStringList shown = line.mid(0, 40);  // after Black's 20th move
        g.game->show_pgn_position(read.games.front().startBoard(), shown, std::nullopt, std::nullopt);
        ChessBoard expected = read.games.front().startBoard();
        for (const QString &m : shown)
            QVERIFY(expected.pushUci(m));
        QCOMPARE(g.model.board().fen(), expected.fen());
        QVERIFY(g.game->play_from_here());
        QVERIFY(!g.game->state().pgn_game_shown);
        QCOMPARE(g.game->state().human_side, QStringLiteral("white"));
        QCOMPARE(g.game->board().fen(), expected.fen());
        QVERIFY(g.game->state().move_history.isEmpty());
        // The person plays the game's own 21st move; the engine answers from the position.
        QVERIFY(g.play(line.at(40)));
        g.clock.advance(20);
        QCOMPARE(g.game->state().move_history.size(), 2);
        QCOMPARE(g.engine->lastMoveRequest()->fen, expected.fen());
        QCOMPARE(g.engine->lastMoveRequest()->moves, QStringList{line.at(40)});
        g.game->takeback_move();
        QCOMPARE(g.game->board().fen(), expected.fen());
        QVERIFY(g.game->state().move_history.isEmpty());
    }

    // From the initial position it is an ordinary start (no start of its own), also with
    // the Chess960 choice on: that position, not a drawn one.
    void fromTheInitialPosition()
    {
        for (bool chess960 : {false, true}) {
            GameFixture g;
            g.game->set_chess960(chess960);
            QVERIFY(g.game->play_from_here());
            QCOMPARE(g.game->board().fen(), ChessBoard::StartFen);
            QVERIFY(!g.game->state().current_chess960_active);
            QCOMPARE(g.game->state().start_fen.isEmpty(), !chess960);
        }
    }

    // Between two people the mode stays and nobody waits for an engine.
    void betweenTwoPeople()
    {
        GameFixture g;
        g.game->on_mode_changed(QStringLiteral("human_vs_human"));
        QVERIFY(g.game->activate_setup_position(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1")));
        QVERIFY(g.game->play_from_here());
        QCOMPARE(g.game->state().game_mode, QStringLiteral("human_vs_human"));
        QVERIFY(g.play("e8d7"));
        QVERIFY(g.play("e2e4"));
        QVERIFY(!g.engine->lastMoveRequest());
    }

    // Refused: a running game, a tournament's board, the study board, a position that is over.
    void refusals()
    {
        const struct {
            const char *name;
            std::function<void(GameFixture &)> setUp;
        } cases[] = {
            {"a game runs", [](GameFixture &g) { g.game->start_new_game(); }},
            {"tournament game pending", [](GameFixture &g) { g.game->set_tournament_game(false, true); }},
            {"tournament holds the board", [](GameFixture &g) { g.game->set_tournament_controls_locked(true); }},
            {"study board", [](GameFixture &g) {
                 g.game->activate_setup_position(ChessBoard::StartFen, true);
             }},
            {"checkmate shown", [](GameFixture &g) {
                 g.game->activate_setup_position(QStringLiteral("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"));
             }},
        };
        for (const auto &c : cases) {
            GameFixture g;
            c.setUp(g);
            const QString before = g.game->board().fen();
            const bool running = g.game->game_running();
            QVERIFY2(!g.game->play_from_here_allowed(), c.name);
            QVERIFY2(!g.game->play_from_here(), c.name);
            QCOMPARE(g.view.talk.last(), QStringLiteral("Play from here is not possible now: a game is running, a tournament holds the board or the position is already over."));
            QCOMPARE(g.game->board().fen(), before);
            QCOMPARE(g.game->game_running(), running);
            QVERIFY(g.game->state().start_fen.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestPlayFromHere)
#include "tst_playfromhere.moc"
